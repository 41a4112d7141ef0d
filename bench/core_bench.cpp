// The core's costs: the per-frame overhead of 10,000 components with empty hooks against a plain loop
// of virtual calls over the same components, and loading a 5,000-object scene file against parsing it.

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "ratio_reporter.h"

namespace engine {

// Its four hooks are overridden with empty bodies, so running them costs the calls and nothing
// else. The scene benchmark creates the same type by name from JSON, where the registered speed
// field gives each component a value to read.
class EmptyHooks final : public Component {
    ENGINE_COMPONENT(EmptyHooks)
public:
    float speed = 1;
    void fixed_update() override {}
    void update() override {}
    void late_update() override {}
    void on_gui() override {}
};
ENGINE_REGISTER_COMPONENT(EmptyHooks) { type.field("speed", &EmptyHooks::speed); }

}  // namespace engine

namespace {

// Both frame benchmarks use this count, so their ratio compares equal work; the label in main
// spells the number out separately.
constexpr int kObjects = 10000;

void BM_EngineFrame(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    for (int i = 0; i < kObjects; ++i) e.create_object("o" + std::to_string(i)).add_component<engine::EmptyHooks>();
    // One frame runs before the timing, keeping what only a first frame does out of the
    // measurement.
    e.frame(0.02f);
    // 0.02 s a frame: one fixed step, so every hook runs once a frame.
    for (auto _ : state) e.frame(0.02f);
}
BENCHMARK(BM_EngineFrame);

// The baseline never calls the engine's frame: it makes four passes over the components, one per
// hook, which is 40,000 virtual calls an iteration.
void BM_PlainVirtualLoop(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    std::vector<engine::Component*> cs;
    for (int i = 0; i < kObjects; ++i)
        cs.push_back(&e.create_object("o" + std::to_string(i)).add_component<engine::EmptyHooks>());
    for (auto _ : state) {
        for (auto* c : cs) c->fixed_update();
        for (auto* c : cs) c->update();
        for (auto* c : cs) c->late_update();
        for (auto* c : cs) c->on_gui();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoop);

// Values vary with the index: object 10 gets position (5, 0, 3), a turn of 10 about y and speed
// 2.5. The extra braces around the component make a one-element array rather than a bare object.
std::string scene_text() {
    engine::Json objects = engine::Json::array();
    for (int i = 0; i < 5000; ++i)
        objects.push_back({{"name", "Box" + std::to_string(i)},
                           {"tag", "street"},
                           {"transform", {{"position", {i * 0.5, 0, i % 7}}, {"rotation", {0, i % 360, 0}}}},
                           {"components", {{{"type", "EmptyHooks"}, {"speed", i * 0.25}}}}});
    return engine::Json{{"objects", objects}}.dump();
}

void BM_LoadScene(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    auto dir = std::filesystem::temp_directory_path() / "motocourse-bench";
    std::filesystem::create_directories(dir / "scenes");
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before it is loaded.
    std::ofstream(dir / "scenes" / "Big.json") << scene_text();
    engine::Engine e;
    e.set_content_roots({dir});
    for (auto _ : state) {
        e.load_scene_now("Big");
        // Clearing the loaded objects is left untimed, and each load starts from an empty scene.
        state.PauseTiming();
        e.reset_scene("Empty");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// Writes the scene file itself, so it can run without the load benchmark. Opening and reading the
// file are timed along with the parse.
void BM_ParseSceneJsonOnly(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "motocourse-bench";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Big.json") << scene_text();
    for (auto _ : state) {
        std::ifstream in(dir / "scenes" / "Big.json", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto doc = engine::Json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseSceneJsonOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // These strings must match the benchmark function names, which is what the macro registers
    // them under.
    return bench_support::run_with_ratios(
        argc, argv,
        {{"frame of 10,000 empty components vs plain virtual loop", "BM_EngineFrame", "BM_PlainVirtualLoop", 2.0},
         {"load 5,000-object scene vs JSON parse alone", "BM_LoadScene", "BM_ParseSceneJsonOnly", 3.0}});
}
