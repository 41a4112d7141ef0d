/*
 * Collects frame times while the game runs and turns them into a JSON report at its end. Each call
 * of frame either opens a scene's entry with its load time or adds a sample to the current entry.
 * Entries stay in the order the scenes were entered, and the last one is the scene still running,
 * which report relies on for its memory figure.
 */
#include "app/frame_stats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "engine/core/output_file.h"

namespace app {

double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // VmHWM is the kernel's high-water mark of resident memory; it does not fall when memory is
    // freed, so a later scene's figure includes earlier peaks.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // kB
    return 0;
}

FrameStats::Scene& FrameStats::scene(const std::string& name) {
    // A scene entered again (the menu after a level) goes on in its own entry.
    if (scenes_.empty() || scenes_.back().name != name) scenes_.push_back({name});
    return scenes_.back();
}

void FrameStats::frame(const std::string& before, const std::string& after, double seconds, float render_scale) {
    if (before != after) {
        // Read on leaving, before the new entry is added and back() becomes another scene.
        if (!scenes_.empty() && scenes_.back().name == before) scenes_.back().peak_rss_mb = peak_rss_mb();
        scene(after).load_ms = seconds * 1000;
        return;
    }
    Scene& s = scene(after);
    s.ms.push_back(seconds * 1000);
    s.scale_sum += render_scale;
}

std::string FrameStats::report() const {
    nlohmann::json out = {{"scenes", nlohmann::json::array()}};
    const double rss_now = peak_rss_mb();
    for (size_t i = 0; i < scenes_.size(); ++i) {
        const Scene& s = scenes_[i];
        nlohmann::json j = {{"scene", s.name}, {"frames", s.ms.size()}};
        // A scene left right after its load has no samples, and the percentiles and mean would
        // have nothing to work on.
        if (!s.ms.empty()) {
            std::vector<double> sorted = s.ms;
            std::sort(sorted.begin(), sorted.end());
            auto at = [&](double share) {
                // Nearest rank: with 10 frames p50 is index 5 - 1 = 4 and p99 is ceil(9.9) - 1 =
                // 9, the slowest frame.
                size_t k = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1;
                return sorted[std::min(k, sorted.size() - 1)];
            };
            auto round = [](double v) { return std::round(v * 100) / 100; };
            const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
            j["mean_ms"] = round(mean);
            j["p50_ms"] = round(at(0.5));
            j["p99_ms"] = round(at(0.99));
            j["worst_ms"] = round(sorted.back());
            j["fps"] = round(mean > 0 ? 1000 / mean : 0);
            j["render_scale"] = round(s.scale_sum / static_cast<double>(sorted.size()));
        }
        // Still -1 when no scene change led to this entry, as for the scene a run starts in; the
        // key is then left out.
        if (s.load_ms >= 0) j["load_ms"] = std::round(s.load_ms * 100) / 100;
        // The last scene has not been left, so its stored peak was not filled in.
        const double rss = i + 1 == scenes_.size() ? rss_now : s.peak_rss_mb;
        if (rss > 0) j["peak_rss_mb"] = std::round(rss * 10) / 10;
        out["scenes"].push_back(std::move(j));
    }
    return out.dump(2) + "\n";
}

bool FrameStats::write(const std::filesystem::path& file, std::string* error) const {
    return engine::write_file_atomic(file, report(), error);
}

}  // namespace app
