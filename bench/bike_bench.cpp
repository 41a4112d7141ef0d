// The bike's own work per fixed step (drive step with its effects, and the pose) against the physics
// step of the same world: the BikeTest course with the bike circling under throttle.

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/input.h"
#include "game/vehicle/bike_control.h"
#include "ratio_reporter.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Course {
    engine::Engine e;
    engine::PhysicsWorld* world = nullptr;
    game::BikeControl* bike = nullptr;

    Course() {
        engine::log::set_stderr_enabled(false);
        e.set_content_roots({MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});
        world = static_cast<engine::PhysicsWorld*>(&e.add_subsystem(std::make_unique<engine::PhysicsWorld>(e)));
        e.load_scene_now("BikeTest");
        if (auto* o = e.find("Bike")) bike = o->get_component<game::BikeControl>();
        // Round and round on the flat, so that any number of steps stays on the course.
        e.input().set_axis_override("Vertical", 1);
        e.input().set_axis_override("Horizontal", 0.6f);
        e.run_frames(200, 0.02f);
    }
};

double seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BikeWork(benchmark::State& state) {
    Course c;
    if (!c.bike) {
        state.SkipWithError("no bike on BikeTest");
        return;
    }
    for (auto _ : state) {
        auto t0 = clock_type::now();
        c.bike->fixed_update();
        c.bike->update();
        auto t1 = clock_type::now();
        c.world->fixed_step(engine::Time::kFixedDeltaTime);
        state.SetIterationTime(seconds(t1 - t0));
    }
}
BENCHMARK(BM_BikeWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
    Course c;
    if (!c.bike) {
        state.SkipWithError("no bike on BikeTest");
        return;
    }
    // The same world without the bike's components: its body and wheels stay, its code does not run.
    for (auto& comp : c.bike->object().components())
        if (!dynamic_cast<engine::Transform*>(comp.get()) && comp->type_name() != std::string("RigidBody") &&
            comp->type_name() != std::string("BoxCollider"))
            comp->set_enabled(false);
    for (auto _ : state) {
        auto t0 = clock_type::now();
        c.world->fixed_step(engine::Time::kFixedDeltaTime);
        state.SetIterationTime(seconds(clock_type::now() - t0));
    }
}
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv, {{"bike's work per fixed step vs the physics step", "BM_BikeWork", "BM_PhysicsStep", 0.1}});
}
