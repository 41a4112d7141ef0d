// The cost of animation: a frame of 500 traps, each playing a looping swing on a child through its
// Animation component, against 500 hand-written script components that swing their child by a
// formula (what a trap would cost without clips: the same calls and transform writes).

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "ratio_reporter.h"

namespace engine {

class SwingScript final : public Component {
    ENGINE_COMPONENT(SwingScript)
public:
    Transform* blade = nullptr;
    float t = 0;
    void update() override {
        t += Engine::current().delta_time();
        blade->set_local_euler_angles({0, 0, 70 * std::cos(t * 3.9f)});
    }
};
ENGINE_REGISTER_COMPONENT(SwingScript) {}

}  // namespace engine

namespace {

constexpr int kTraps = 500;

std::shared_ptr<engine::AnimationClip> swing() {
    auto file = std::filesystem::temp_directory_path() / "motocourse-bench-swing.json";
    std::ofstream(file) << R"({"name": "swing", "length": 1.6, "wrap": "loop", "curves": [
        {"path": "Blade", "property": "rotation", "interpolation": "smooth",
         "keys": [[0, 0, 0, 70], [0.8, 0, 0, -70], [1.6, 0, 0, 70]]}]})";
    return engine::AnimationClip::load(file);
}

void BM_AnimatedTraps(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    auto clip = swing();
    for (int i = 0; i < kTraps; ++i) {
        auto& trap = e.create_object(std::to_string(i));
        e.create_object("Blade", &trap.transform());
        auto& anim = trap.add_component<engine::Animation>();
        anim.AddClip(clip);
        anim.Play("swing");
    }
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_AnimatedTraps)->Unit(benchmark::kMicrosecond);

void BM_ScriptedSwings(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    for (int i = 0; i < kTraps; ++i) {
        auto& trap = e.create_object(std::to_string(i));
        auto& blade = e.create_object("Blade", &trap.transform());
        trap.add_component<engine::SwingScript>().blade = &blade.transform();
    }
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_ScriptedSwings)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv, {{"frame of 500 animated traps vs 500 scripted swings", "BM_AnimatedTraps",
                      "BM_ScriptedSwings", 2.5}});
}
