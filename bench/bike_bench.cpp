// The whole bike's work per fixed step against the physics step of the same world: Level1 as the
// game starts it (headless, with its subsystems), the level's bike ridden under throttle. The bike's
// work is every hook of every component on the bike and below it (the drive, the rider and its ground
// casts, the wheels' models, effects and sounds); the physics step is the world's (the wheel colliders'
// casts run inside it). Both benchmarks run the same ride and each times its own half of the step.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/vehicle/bike_control.h"
#include "headless_level.h"
#include "ratio_reporter.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Course {
    engine::Engine e;
    app::Running running;
    engine::PhysicsWorld* world = nullptr;
    game::BikeControl* bike = nullptr;
    engine::RigidBody* body = nullptr;
    std::vector<engine::Component*> parts;  // the bike's components, its own and its children's
    // Those of them that do each hook's work, as the engine calls them.
    std::vector<engine::Component*> fixed_parts, update_parts, late_parts;
    engine::Vec3 start{0};
    engine::Quat start_rotation{1, 0, 0, 0};
    int steps = 0;

    Course() {
        if (!bench_support::start_headless_level(e, running, "Level1")) return;
        world = e.subsystem<engine::PhysicsWorld>();
        e.input().set_axis_override("Vertical", 1);
        e.run_frames(30, engine::Time::kFixedDeltaTime);
        bike = e.find_object_of_type<game::BikeControl>();
        if (!bike || !world) return;
        body = bike->object().get_component<engine::RigidBody>();
        start = bike->transform().position();
        start_rotation = bike->transform().rotation();
        std::vector<engine::Transform*> open{&bike->transform()};
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            for (auto& c : t->object().components())
                if (c->is_active_and_enabled() && c.get() != &t->object().transform()) parts.push_back(c.get());
            for (auto* child : t->children()) open.push_back(child);
        }
        for (auto* c : parts) {
            if (c->uses_hook(engine::Component::kFixedUpdateHook)) fixed_parts.push_back(c);
            if (c->uses_hook(engine::Component::kUpdateHook)) update_parts.push_back(c);
            if (c->uses_hook(engine::Component::kLateUpdateHook)) late_parts.push_back(c);
        }
    }

    // One fixed step: the bike's work, then the world's; returns the two times.
    std::pair<double, double> step() {
        auto t0 = clock_type::now();
        for (auto* c : fixed_parts) c->fixed_update();
        for (auto* c : update_parts) c->update();
        for (auto* c : late_parts) c->late_update();
        auto t1 = clock_type::now();
        world->fixed_step(engine::Time::kFixedDeltaTime);
        auto t2 = clock_type::now();
        // Back to the start line every few seconds, so that any number of steps rides the same stretch.
        if (++steps % 200 == 0 && body) {
            bike->transform().set_position_and_rotation(start, start_rotation);
            body->set_velocity({0, 0, 0});
            body->set_angular_velocity({0, 0, 0});
        }
        return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
    }
};

void BM_BikeWork(benchmark::State& state) {
    Course c;
    if (!c.bike) return state.SkipWithError("no bike in Level1");
    for (auto _ : state) state.SetIterationTime(c.step().first);
    state.counters["components"] = static_cast<double>(c.parts.size());
    state.counters["with_work"] = static_cast<double>(c.fixed_parts.size() + c.update_parts.size() + c.late_parts.size());
}
BENCHMARK(BM_BikeWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
    Course c;
    if (!c.bike) return state.SkipWithError("no bike in Level1");
    for (auto _ : state) state.SetIterationTime(c.step().second);
}
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(argc, argv,
                                          {{"whole bike's work per fixed step vs the physics step", "BM_BikeWork/manual_time",
                                            "BM_PhysicsStep/manual_time", 0.1}});
}
