#pragma once
// Frame times of a run, kept per scene, for --stats: how long the frames of each scene took (mean,
// median, 99th percentile, worst), the frame that loaded it, the 3D pass's mean render scale, and the
// process's peak memory when the scene ended. A frame that changed the scene counts as the new
// scene's load, not as one of its frames.

#include <filesystem>
#include <string>
#include <vector>

namespace app {

class FrameStats {
public:
    // One frame of `seconds`, begun in scene `before` and ended in scene `after`.
    void frame(const std::string& before, const std::string& after, double seconds, float render_scale);
    // The report as JSON: {"scenes": [{"scene": ..., "frames": ..., "mean_ms": ..., ...}, ...]}.
    std::string report() const;
    bool write(const std::filesystem::path& file, std::string* error) const;

private:
    struct Scene {
        std::string name;
        std::vector<double> ms;
        double load_ms = -1;
        double scale_sum = 0;
        double peak_rss_mb = 0;
    };
    Scene& scene(const std::string& name);
    std::vector<Scene> scenes_;
};

// The process's peak resident memory so far, in MB (0 where it cannot be read).
double peak_rss_mb();

}  // namespace app
