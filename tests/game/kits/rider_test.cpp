// The bike kit: the rider comes off after a hard knock or when the bike stays tipped over, tumbles,
// and is put back with the bike righted; skid marks are laid where a tyre slides.
#include <gtest/gtest.h>

#include "game/kits/bike_rider.h"
#include "game/kits/skidmarks.h"
#include "game/vehicle/bike_rig.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

struct RiderRig {
    testing_support::TestEngine e;
    Rig r;
    game::BikeRider* rider = nullptr;
    engine::Transform* torso = nullptr;
    engine::Transform* head = nullptr;

    explicit RiderRig(RigOptions o = {}) {
        add_ground(*e);
        r = make_bike(*e, o);
        engine::Transform& seat = child(*e, *r.body, "Rider", {0, 0.4f, 0});
        torso = &child(*e, seat, "Torso", {0, 0.3f, -0.1f});
        head = &child(*e, seat, "Head", {0, 0.7f, 0});
        rider = &r.root->add_component<game::BikeRider>();
        rider->riderPieces = {torso, head};
    }
};

TEST(BikeRider, ThrownRiderTumblesOffAndComesBackWithTheBikeRighted) {
    RiderRig k;
    step(*k.e, 30);
    const engine::Transform* seat = k.torso->parent();
    k.rider->throw_off();
    EXPECT_TRUE(k.r.bike->crash);
    EXPECT_EQ(k.torso->parent(), nullptr) << "off the bike, the pieces move on their own";
    step(*k.e, 50);  // a second later
    EXPECT_GT(glm::distance(k.torso->position(), seat->transform_point({0, 0.3f, -0.1f})), 0.5f);
    EXPECT_TRUE(k.r.bike->crash);
    EXPECT_FALSE(k.r.front().enabled()) << "the wheels are plain colliders while the rider is off";

    step(*k.e, 150);  // past 2.5 s off and 0.6 s back
    EXPECT_FALSE(k.r.bike->crash);
    EXPECT_EQ(k.torso->parent(), seat);
    EXPECT_NEAR(glm::distance(k.torso->local_position(), Vec3(0, 0.3f, -0.1f)), 0, 1e-4);
    EXPECT_EQ(k.head->parent(), seat);
    step(*k.e, 50);
    EXPECT_GT(glm::dot(k.r.root->transform().up(), engine::kUp), 0.98f) << "back upright";
    EXPECT_TRUE(k.r.front().enabled());
}

TEST(BikeRider, BikeLyingUpsideDownThrowsTheRider) {
    RigOptions o;
    o.euler = {0, 0, 180};
    o.position = {0, 1.2f, 0};
    RiderRig k(o);
    step(*k.e, 20);
    EXPECT_FALSE(k.r.bike->crash) << "not before it has lain there a moment";
    step(*k.e, 40);
    EXPECT_TRUE(k.r.bike->crash);
}

TEST(BikeRider, HardKnockThrowsTheRiderAndASoftOneDoesNot) {
    struct Case {
        float speed;
        bool thrown;
    } cases[] = {{8, false}, {60, true}};
    for (const Case& c : cases) {
        RiderRig k;
        engine::SceneObject& wall = k.e->create_object("Wall");
        wall.transform().set_position({0, 1, 6});
        wall.add_component<engine::BoxCollider>().size = {6, 2, 1};
        step(*k.e, 20);
        bool thrown = false;
        for (int i = 0; i < 100 && !thrown; ++i) {
            if (k.r.root->transform().position().z < 4) k.r.set_speed(c.speed);
            step(*k.e);
            thrown = k.r.bike->crash;
        }
        EXPECT_EQ(thrown, c.thrown) << c.speed;
    }
}

// A mark is laid where the tyre slides, not wherever it rolls: a ribbon behind every rolling wheel
// is a dark line from the bike to the camera in every follow shot.
TEST(Skidmarks, MarkOnlyWhereTheTyreSlidesOnTheGround) {
    struct Case {
        const char* what;
        bool moving;      // full throttle from a standstill for a second, which spins the rear tyre
        float throttle;   // then this for the rest of the ride
        bool hand_brake;  // pulled after the first second
        int settle;       // steps before the marks are looked at
        bool marks;
    } cases[] = {
        {"standing", false, 0, false, 10, false},
        {"rolling on a touch of throttle, the tyre back on the road", true, 0.05f, false, 100, false},
        {"rear wheel locked by the hand brake", true, 1, true, 10, true},
    };
    for (const Case& c : cases) {
        RiderRig k;
        k.r.root->add_component<game::SkidmarkFitter>();
        k.r.bike->accelFwd = c.moving ? 1.0f : 0.0f;
        step(*k.e, 50);
        auto* marks = k.r.rear().object().get_component<game::Skidmarks>();
        ASSERT_NE(marks, nullptr);
        ASSERT_NE(marks->trail(), nullptr);
        k.r.bike->accelFwd = c.throttle;
        k.r.bike->brake = c.hand_brake;
        step(*k.e, c.settle);
        marks->trail()->Clear();
        bool emitted = false;
        for (int i = 0; i < 10; ++i) {
            step(*k.e);
            emitted = emitted || marks->trail()->emitting;
        }
        EXPECT_TRUE(marks->enabled()) << c.what << ": switched on while the wheel touches the ground";
        EXPECT_EQ(emitted, c.marks) << c.what;
        EXPECT_EQ(!marks->trail()->points().empty(), c.marks) << c.what;
        if (c.marks)
            EXPECT_LT(marks->trail()->transform().position().y, 0.1f) << "on the ground, not at the hub";

        k.r.rb->set_velocity({0, 0, 0});
        k.r.root->transform().set_position({0, 30, 0});
        step(*k.e, 2);
        EXPECT_FALSE(marks->enabled()) << c.what;
        EXPECT_FALSE(marks->trail()->emitting) << c.what;
    }
}

}  // namespace
