// The cost of animation: a frame of 500 traps, each playing a looping swing on a child through its
// Animation component, against setting the same 500 rotations by hand (the floor: the transform
// writes themselves).

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "ratio_reporter.h"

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
        auto& trap = e.create_object("Trap" + std::to_string(i));
        e.create_object("Blade", &trap.transform());
        auto& anim = trap.add_component<engine::Animation>();
        anim.AddClip(clip);
        anim.Play("swing");
    }
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_AnimatedTraps)->Unit(benchmark::kMicrosecond);

void BM_HandSetRotations(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    std::vector<engine::Transform*> blades;
    for (int i = 0; i < kTraps; ++i) {
        auto& trap = e.create_object("Trap" + std::to_string(i));
        blades.push_back(&e.create_object("Blade", &trap.transform()).transform());
    }
    float t = 0;
    for (auto _ : state) {
        e.frame(1.0f / 60);
        t += 1.0f / 60;
        const float z = 70 * std::cos(t * 3.9f);
        for (auto* b : blades) b->set_local_euler_angles({0, 0, z});
    }
}
BENCHMARK(BM_HandSetRotations)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv, {{"frame of 500 animated traps vs setting their rotations by hand", "BM_AnimatedTraps",
                      "BM_HandSetRotations", 2.5}});
}
