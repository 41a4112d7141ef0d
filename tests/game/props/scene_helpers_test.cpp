// Scenery activation, hit effects, the boost switch and the vehicle camera cycle.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "game/props/boost_effect.h"
#include "game/props/scene_helpers.h"
#include "game/props/vehicle_camera_config.h"
#include "support/test_engine.h"

namespace {

// Counts the live objects that bear exactly this name. An object already destroyed but still in
// the engine's list is left out, so a falling count means the effects really ended.
int count_named(engine::Engine& e, const std::string& name) {
    int n = 0;
    for (auto& o : e.objects())
        if (!o->destroyed() && o->name() == name) ++n;
    return n;
}

}  // namespace

// The trigger is called directly, so no physics step is needed. Both colliders reach the same
// gate, and the tag on the collider's object decides between them.
TEST(EnvironmentActivator, OnlyThePlayerSwitchesTheSceneryOn) {
    testing_support::TestEngine e;
    auto& scenery = e->create_object("Stretch2");
    scenery.set_active(false);
    auto& gate = e->create_object("Gate").add_component<game::environment_activator>();
    gate.upcoming_objects = &scenery;
    auto& rock = e->create_object("Rock").add_component<engine::BoxCollider>();
    gate.on_trigger_enter(rock);
    EXPECT_FALSE(scenery.active_self());
    auto& player = e->create_object("Bike");
    player.set_tag("Player");
    gate.on_trigger_enter(player.add_component<engine::BoxCollider>());
    EXPECT_TRUE(scenery.active_self());
}

// At 60 frames a second the contacts come at 0, 0.6, 0.9, 1.2 and 1.5 s. Only the one at 0.6 s
// spawns anything, one effect for each of its three contact points.
TEST(CarRayControl, SpawnsEffectsAtContactsHalfASecondApartAndNotAtTheFinish) {
    testing_support::TestEngine e;
    auto& car = e->create_object("Car").add_component<game::CarRayControl>();
    car.hitEffectTemplate = "hit_spark";
    auto& wall = e->create_object("Wall");
    auto& finish = e->create_object("LevelFinishGate");
    engine::Collision hit;
    hit.other = &wall;
    hit.contacts = {{{0, 0, 0}, {0, 1, 0}, 0}, {{1, 0, 0}, {0, 1, 0}, 0}, {{2, 0, 0}, {0, 1, 0}, 0}};

    car.on_collision_enter(hit);  // within the first half second of the level: nothing
    EXPECT_EQ(count_named(*e, "HitSpark"), 0);
    e.frames(36);  // 0.6 s
    car.on_collision_enter(hit);
    EXPECT_EQ(count_named(*e, "HitSpark"), 3);
    e.frames(18);  // 0.3 s later
    car.on_collision_enter(hit);
    EXPECT_EQ(count_named(*e, "HitSpark"), 3);
    e.frames(18);
    hit.other = &finish;
    car.on_collision_enter(hit);  // the finish spawns nothing but holds the gate
    EXPECT_EQ(count_named(*e, "HitSpark"), 3);
    hit.other = &wall;
    e.frames(18);
    // This is 0.9 s after the last effects but only 0.3 s after the touch of the finish. That
    // nothing spawns shows that the finish restarted the half second.
    car.on_collision_enter(hit);
    EXPECT_EQ(count_named(*e, "HitSpark"), 3);
    // 121 frames are just over 2 s, so even an effect from the contact just before would be gone
    // by now.
    e.frames(121);  // each effect is gone 2 s after it came
    EXPECT_EQ(count_named(*e, "HitSpark"), 0);
}

TEST(BoostEffect, ShowsAndHidesItsParticles) {
    testing_support::TestEngine e;
    auto& particles = e->create_object("Nitro");
    auto& boost = e->create_object("Car").add_component<game::boost_effect>();
    boost.boost_enable(true);  // nothing set yet: nothing happens
    boost.boost_particles = &particles;
    // Hiding comes first, so that the later call with true has something to change.
    boost.boost_enable(false);
    EXPECT_FALSE(particles.active_self());
    boost.boost_enable(true);
    EXPECT_TRUE(particles.active_self());
}

TEST(VehicleCameraConfig, CyclesTheFirstFourViewsAndKeepsTheRestOff) {
    testing_support::TestEngine e;
    auto& car = e->create_object("Car");
    auto& config = car.add_component<game::VehicleCameraConfig>();
    // Five views are one more than the cycle uses, so the last one can show that it stays off.
    for (int i = 0; i < 5; ++i)
        config.all_cameras.emplace_back(&e->create_object("View" + std::to_string(i), &car.transform())
                                             .add_component<engine::Camera>());
    // The first switch already gives view 1, so the cycle starts out from view 0. After view 3 it
    // wraps to 0 and never reaches view 4.
    for (int expected : {1, 2, 3, 0, 1}) {
        config.switch_current_camera();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(config.all_cameras[i]->enabled(), i == expected);
    }
}
