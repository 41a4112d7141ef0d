// Every shipped level's load, as the game loads it (its base, every prefab it places, the bodies,
// sounds and widgets made), against the bare JSON parse of the same files, each read once from disk.
// The level is loaded into an engine with the game's subsystems, headless, and unloaded again between
// iterations (the unload is not timed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/log.h"
#include "ratio_reporter.h"
#include "support/shipped_levels.h"

namespace {

const std::filesystem::path kContent = MOTO_GENERATED_CONTENT;

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The files a scene's load reads: the scene, its bases, and every prefab placed, however deep.
void gather(const engine::Json& j, std::set<std::filesystem::path>& files);
void gather_file(const std::filesystem::path& file, std::set<std::filesystem::path>& files) {
    if (!files.insert(file).second || !std::filesystem::exists(file)) return;
    gather(engine::Json::parse(read(file)), files);
}
void gather(const engine::Json& j, std::set<std::filesystem::path>& files) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "prefab" && it->is_string())
                gather_file(kContent / "prefabs" / (it->get<std::string>() + ".json"), files);
            else if (it.key() == "base" && it->is_string())
                gather_file(kContent / "scenes" / (it->get<std::string>() + ".json"), files);
            else
                gather(*it, files);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) gather(v, files);
    }
}

void BM_ParseJsonOnly(benchmark::State& state, const std::string& scene) {
    std::set<std::filesystem::path> files;
    gather_file(kContent / "scenes" / (scene + ".json"), files);
    for (auto _ : state) {
        for (const auto& f : files) {
            auto doc = engine::Json::parse(read(f));
            benchmark::DoNotOptimize(doc);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}

void BM_LoadLevel(benchmark::State& state, const std::string& scene) {
    engine::log::set_stderr_enabled(false);
    setenv("ALSOFT_DRIVERS", "null", 0);
    engine::Engine e;
    app::Options options;
    options.headless = true;
    options.host = "none";
    options.frames = 1;
    options.data = kContent.string();
    app::Running running;
    options.scene = scene;
    if (app::start_game(e, options, running)) {
        state.SkipWithError("the level did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        e.reset_scene("Empty");
        state.ResumeTiming();
        if (!e.load_scene_now(scene)) state.SkipWithError("the level did not load");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench_support::Ratio> ratios;
    for (const std::string& level : testing_support::shipped_levels()) {
        benchmark::RegisterBenchmark(("BM_LoadLevel/" + level).c_str(), [level](benchmark::State& s) { BM_LoadLevel(s, level); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ParseJsonOnly/" + level).c_str(),
                                     [level](benchmark::State& s) { BM_ParseJsonOnly(s, level); })
            ->Unit(benchmark::kMillisecond);
        ratios.push_back({level + " load vs the bare JSON parse of its files", "BM_LoadLevel/" + level,
                          "BM_ParseJsonOnly/" + level, 3.0});
    }
    return bench_support::run_with_ratios(argc, argv, ratios);
}
