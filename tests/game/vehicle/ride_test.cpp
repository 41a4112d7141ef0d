// The bike ridden on the BikeTest course with the real physics: full throttle from rest, a straight
// line, a full stop, and a manual bike left in neutral.
#include <gtest/gtest.h>

#include <cmath>

#include "bike_rig.h"
#include "engine/core/input.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

struct Course {
    testing_support::TestEngine e;
    game::BikeControl* bike = nullptr;
    engine::RigidBody* rb = nullptr;
    float min_up = 1;      // lowest dot of the bike's up with the world's up
    float max_side = 0;    // largest sideways drift from the start line, m
    Vec3 start{0, 0, 0};

    Course() {
        install_physics(*e);
        EXPECT_TRUE(e->load_scene_now("BikeTest"));
        engine::SceneObject* o = e->find("Bike");
        EXPECT_NE(o, nullptr);
        bike = o->get_component<game::BikeControl>();
        rb = o->get_component<engine::RigidBody>();
        e.frames(30);  // settle on the wheels
        start = bike->transform().position();
    }
    void ride(int frames) {
        for (int i = 0; i < frames; ++i) {
            e.frames(1);
            const engine::Transform& t = bike->transform();
            min_up = std::min(min_up, glm::dot(t.up(), engine::kUp));
            if (t.position().z - start.z < 100) max_side = std::max(max_side, std::abs(t.position().x - start.x));
        }
    }
    engine::Input& input() { return e->input(); }
};

TEST(Ride, FullThrottleAcceleratesThroughTheGearsInAStraightLineAndBrakesToAStop) {
    Course c;
    ASSERT_TRUE(c.bike && c.rb);
    ASSERT_TRUE(c.bike->drivable());
    c.input().set_axis_override("Vertical", 1);
    float top = 0;
    int frames = 0;
    while (frames < 600 && (c.bike->speed <= 60 || c.bike->currentGear < 3)) {
        c.ride(1);
        top = std::max(top, c.bike->speed);
        ++frames;
    }
    EXPECT_GT(top, 60) << "after " << frames / 60.0f << " s";
    EXPECT_GE(c.bike->currentGear, 3);
    EXPECT_LT(frames, 600);
    c.ride(240);  // on to well past 100 m
    EXPECT_GT(c.bike->transform().position().z - c.start.z, 100);
    EXPECT_GT(c.min_up, 0.9f) << "stays upright";
    EXPECT_LT(c.max_side, 1.0f) << "holds its line";

    // Full brake: hand brake and the back input.
    c.input().set_axis_override("Vertical", -1);
    c.input().set_key(engine::Key::Space, true);
    int stop = 0;
    while (stop < 900 && c.bike->speed > 0.5f) {
        c.ride(1);
        ++stop;
    }
    EXPECT_LE(c.bike->speed, 0.5f) << "stopped after " << stop / 60.0f << " s";
    c.input().set_key(engine::Key::Space, false);
    c.input().set_axis_override("Vertical", 0);
    EXPECT_GT(c.min_up, 0.9f);
}

TEST(Ride, ManualBikeInNeutralRollsOnWithoutDrive) {
    Course c;
    ASSERT_TRUE(c.bike && c.rb);
    game::BikeControl& b = *c.bike;
    b.bikeSetting.automaticGear = false;
    b.NeutralGear = false;
    b.currentGear = 1;
    c.input().set_axis_override("Vertical", 1);
    for (int i = 0; i < 900 && b.speed < 45; ++i) {
        if (b.motorRPM > 4000) b.ShiftUp();
        c.ride(1);
    }
    ASSERT_GE(b.speed, 45);
    // Into neutral with the throttle still held: no drive and no coasting brake, it rolls on.
    b.currentGear = 0;
    b.NeutralGear = true;
    const float rolling = b.speed;
    c.ride(60);
    EXPECT_FLOAT_EQ(b.wheels[1].collider->motorTorque, 0);
    EXPECT_FLOAT_EQ(b.wheels[1].collider->brakeTorque, 0);
    EXPECT_GT(b.speed, 0.9f * rolling);
    // Let go: the coasting drag slows it to a halt and it does not roll back.
    c.input().set_axis_override("Vertical", 0);
    float furthest = b.transform().position().z;
    int frames = 0;
    for (; frames < 900 && b.speed > 0.5f; ++frames) {
        c.ride(1);
        EXPECT_FLOAT_EQ(b.wheels[1].collider->motorTorque, 0);
        furthest = std::max(furthest, b.transform().position().z);
    }
    EXPECT_LE(b.speed, 0.5f) << "after " << frames / 60.0f << " s";
    c.ride(60);
    EXPECT_GT(b.transform().position().z, furthest - 0.05f);
    EXPECT_TRUE(b.NeutralGear);
    EXPECT_GT(c.min_up, 0.9f);
}

}  // namespace
