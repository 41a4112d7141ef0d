// What hazards cost as a level grows: Level1 started headless as the game starts it (physics, widgets,
// the silent audio device, the bike on its start line), with 0, 100 and 1,000 extra hazards from the
// shipped prefabs (turning blades and beams, swinging and crushing traps, bobbing, gliding and falling
// platforms, seesaws, turntables) placed on a grid beside the course. A frame of 1,000 should cost no
// more than ten frames' worth of the growth from 0 to 100: linear, not worse.

#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "headless_level.h"
#include "ratio_reporter.h"

namespace {

constexpr const char* kHazards[] = {"turning_blade", "turning_beam", "arm_trap",         "blade_trap",
                                    "hammer_trap",   "crusher_trap", "spike_trap",       "stake_trap",
                                    "bobbing_platform", "gliding_platform", "falling_platform", "seesaw",
                                    "turntable"};

void BM_LevelFrameWithHazards(benchmark::State& state) {
    engine::Engine e;
    app::Running running;
    if (!bench_support::start_headless_level(e, running, "Level1")) return state.SkipWithError("Level1 did not start");
    e.run_frames(2, 1.0f / 60);
    const int n = static_cast<int>(state.range(0));
    // Rows of 40, 40 m apart, 500 m to the side of the course and below it: none touches the course,
    // the bike or another hazard, as along a course.
    for (int i = 0; i < n; ++i) {
        const engine::Vec3 at{500.0f + 40.0f * static_cast<float>(i % 40), -40.0f, 40.0f * static_cast<float>(i / 40)};
        if (!e.instantiate(kHazards[i % std::size(kHazards)], at, engine::Quat{1, 0, 0, 0}))
            return state.SkipWithError("a hazard prefab did not load");
    }
    e.run_frames(30, 1.0f / 60);  // every hazard started and moving
    for (auto _ : state) e.frame(1.0f / 60);
    state.counters["objects"] = static_cast<double>(e.objects().size());
}
BENCHMARK(BM_LevelFrameWithHazards)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv,
        {{"frame growth from 0 to 1,000 hazards vs from 0 to 100", "BM_LevelFrameWithHazards/1000",
          "BM_LevelFrameWithHazards/100", 10.0, "BM_LevelFrameWithHazards/0"}});
}
