// The bike's own work per fixed step (drive step with its effects, and the pose) against the physics
// step of the same world: the BikeTest course with the bike riding under throttle. Both benchmarks
// run the same ride and each times its own half of the step.

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "game/vehicle/bike_control.h"
#include "ratio_reporter.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Course {
    engine::Engine e;
    engine::PhysicsWorld* world = nullptr;
    game::BikeControl* bike = nullptr;
    engine::RigidBody* body = nullptr;
    int steps = 0;

    Course() {
        engine::log::set_stderr_enabled(false);
        e.set_content_roots({MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});
        world = static_cast<engine::PhysicsWorld*>(&e.add_subsystem(std::make_unique<engine::PhysicsWorld>(e)));
        e.load_scene_now("BikeTest");
        if (auto* o = e.find("Bike")) {
            bike = o->get_component<game::BikeControl>();
            body = o->get_component<engine::RigidBody>();
        }
        e.input().set_axis_override("Vertical", 1);
        e.input().set_axis_override("Horizontal", 0.2f);
        e.run_frames(60, 0.02f);
    }

    // One fixed step: the bike's work, then the world's; returns the two times.
    std::pair<double, double> step() {
        auto t0 = clock_type::now();
        bike->fixed_update();
        bike->update();
        auto t1 = clock_type::now();
        world->fixed_step(engine::Time::kFixedDeltaTime);
        auto t2 = clock_type::now();
        // Back to the start every few seconds, so that any number of steps rides the same stretch
        // of open ground.
        if (++steps % 250 == 0) {
            bike->transform().set_position_and_rotation({0, 0.85f, 0}, engine::quat_identity());
            body->set_velocity({0, 0, 0});
            body->set_angular_velocity({0, 0, 0});
        }
        return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
    }
};

void BM_BikeWork(benchmark::State& state) {
    Course c;
    if (!c.bike) return state.SkipWithError("no bike on BikeTest");
    for (auto _ : state) state.SetIterationTime(c.step().first);
}
BENCHMARK(BM_BikeWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
    Course c;
    if (!c.bike) return state.SkipWithError("no bike on BikeTest");
    for (auto _ : state) state.SetIterationTime(c.step().second);
}
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(argc, argv,
                                          {{"bike's work per fixed step vs the physics step", "BM_BikeWork/manual_time",
                                            "BM_PhysicsStep/manual_time", 0.1}});
}
