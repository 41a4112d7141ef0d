// Start-up set-up of the bike: wheel colliders made at run time, their values, the current bike, and
// what a bike missing a required reference does.
#include <gtest/gtest.h>

#include "bike_rig.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "game/vehicle/smooth_follow.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

// Builds bikes through make_bike and checks what set-up leaves behind: collider placement and
// friction, wheel roles, gearbox state, the shared BikeControl::instance and drivable(). Some
// tests read the result straight after set-up, while others step the engine to see the state hold
// or the bike move. The missing-reference tests start a LogCapture before the bike exists, since
// the error is logged while it is being set up; the last one loads a whole scene instead of a rig.
TEST(BikeSetup, WheelCollidersAreNamedCentredAndGivenTheBikesValues) {
    testing_support::TestEngine e;
    RigOptions o;
    o.front_name = "A";
    o.back_name = "B";
    o.wheel_side_offset = 0.25f;
    Rig r = make_bike(*e, o);
    ASSERT_TRUE(r.bike->drivable());

    engine::Transform* a = r.root->transform().find("AWheelCollider");
    engine::Transform* b = r.root->transform().find("BWheelCollider");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(&r.front().transform(), a);
    EXPECT_EQ(&r.rear().transform(), b);
    // On the centre plane even though the wheel meshes sit to the side; height and length kept.
    EXPECT_FLOAT_EQ(a->local_position().x, 0);
    EXPECT_NEAR(a->local_position().z, 0.7f, 1e-5);
    EXPECT_NEAR(b->local_position().z, -0.7f, 1e-5);

    // One loop covers both wheels, so front and rear must share every value here. targetPosition
    // and extremumValue are compared with default-constructed structs, so they follow the engine's
    // defaults instead of a fixed number.
    for (engine::WheelCollider* c : {&r.front(), &r.rear()}) {
        EXPECT_FLOAT_EQ(c->suspensionDistance, 0.2f);
        EXPECT_FLOAT_EQ(c->suspensionSpring.spring, 35000);
        EXPECT_FLOAT_EQ(c->suspensionSpring.damper, 4000);
        EXPECT_FLOAT_EQ(c->suspensionSpring.targetPosition, engine::JointSpring{}.targetPosition);
        EXPECT_FLOAT_EQ(c->radius, 0.3f);
        EXPECT_FLOAT_EQ(c->mass, 1000);
        EXPECT_FLOAT_EQ(c->forwardFriction.asymptoteValue, 0.5f);
        EXPECT_FLOAT_EQ(c->forwardFriction.extremumSlip, 0.4f);
        EXPECT_FLOAT_EQ(c->forwardFriction.asymptoteSlip, 0.8f);
        EXPECT_FLOAT_EQ(c->forwardFriction.extremumValue, engine::WheelFrictionCurve{}.extremumValue);
        EXPECT_FLOAT_EQ(c->sidewaysFriction.asymptoteValue, 0.75f);
        EXPECT_FLOAT_EQ(c->sidewaysFriction.extremumSlip, 0.2f);
        EXPECT_FLOAT_EQ(c->sidewaysFriction.asymptoteSlip, 0.5f);
    }
    // Wheel 0 is the front, which has a steering limit of 30 and is not driven; wheel 1 is the
    // rear, which drives and has no steering range.
    EXPECT_FLOAT_EQ(r.bike->wheels[0].maxSteer, 30);
    EXPECT_FALSE(r.bike->wheels[0].drive);
    EXPECT_FLOAT_EQ(r.bike->wheels[1].maxSteer, 0);
    EXPECT_TRUE(r.bike->wheels[1].drive);
    EXPECT_EQ(r.bike->SteerRotation, r.handlebar->local_rotation());
}

// Both gearboxes report gear 0 at the start, so the gear number alone does not tell neutral;
// NeutralGear does.
TEST(BikeSetup, GearboxStartsInNeutralOnlyWhenManual) {
    struct Case {
        bool automatic;
        bool neutral;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        RigOptions o;
        o.automatic = c.automatic;
        Rig r = make_bike(*e, o);
        EXPECT_EQ(r.bike->NeutralGear, c.neutral) << "automatic " << c.automatic;
        EXPECT_EQ(r.bike->currentGear, 0);
    }
}

TEST(BikeSetup, RearWheelNeverSteersWhateverTheSteeringAngle) {
    testing_support::TestEngine e;
    Rig r = make_bike(*e);
    // Full steering and a limit of 45 are set after set-up; the front angle above 0 proves the
    // steps applied the steering, so the rear's 0 is not just an idle bike.
    r.bike->bikeSetting.maxSteerAngle = 45;
    r.bike->steer = 1;
    r.bike->steerAmount = 1;
    step(*e, 3);
    EXPECT_GT(r.front().steerAngle, 0);
    EXPECT_FLOAT_EQ(r.rear().steerAngle, 0);
}

TEST(BikeSetup, FirstBikeIsCurrentUntilItIsDestroyed) {
    testing_support::TestEngine e;
    Rig first = make_bike(*e);
    EXPECT_EQ(game::BikeControl::instance.get(), first.bike);
    Rig second = make_bike(*e);
    EXPECT_EQ(game::BikeControl::instance.get(), first.bike);
    e->destroy(*first.root);
    step(*e);
    // The second bike is still alive here, yet the instance is null: it is not handed on, and the
    // next bike made takes it.
    EXPECT_EQ(game::BikeControl::instance.get(), nullptr);
    Rig third = make_bike(*e);
    EXPECT_EQ(game::BikeControl::instance.get(), third.bike);
    (void)second;
}

TEST(BikeSetup, MissingRequiredReferenceIsNamedAndLeavesTheBikeParked) {
    struct Case {
        const char* label;  // the missing reference; "" for the whole bike, which rides off
        RigOptions options;
    };
    std::vector<Case> cases;
    cases.push_back({"", RigOptions{}});
    // Each lambda turns off one option, so one reference is missing per case and the log must name
    // that one.
    cases.push_back({"BikeControl.bikeSteer", [] { RigOptions o; o.steer = false; return o; }()});
    cases.push_back({"BikeControl.wheelFront", [] { RigOptions o; o.front_wheel = false; return o; }()});
    cases.push_back({"BikeControl.AxleBack", [] { RigOptions o; o.back_axle = false; return o; }()});
    cases.push_back({"BikeControl.myRigidbody", [] { RigOptions o; o.rigidbody = false; return o; }()});
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.label ? c.label : "the whole bike");
        const bool whole = !*c.label;
        testing_support::TestEngine e;
        add_ground(*e);
        engine::LogCapture log;
        Rig r = make_bike(*e, c.options);
        if (!whole) EXPECT_TRUE(log.contains(engine::LogLevel::Error, std::string("missing reference: ") + c.label));
        EXPECT_EQ(r.bike->drivable(), whole);
        // The scene goes on: frames run, the bike stays where it is on the ground with the throttle
        // held, and says nothing more.
        r.bike->accelFwd = 1;
        const engine::Vec3 parked = r.root->transform().position();
        step(*e, 60);
        const engine::Vec3 now = r.root->transform().position();
        // Only movement across the ground counts; height is left out, so settling on the
        // suspension cannot pass for riding off.
        const float along = glm::length(engine::Vec2(now.x - parked.x, now.z - parked.z));
        if (whole) EXPECT_GT(along, 1.0f);
        else EXPECT_LT(along, 0.05f) << "moved to " << now.x << ", " << now.y << ", " << now.z;
        // One error in total, the one from set-up: a parked bike that logged another in any of the
        // 60 frames would raise the count.
        EXPECT_EQ(log.count_level(engine::LogLevel::Error), whole ? 0 : 1);
        if (!whole) EXPECT_EQ(r.bike->currentGear, 0);
        EXPECT_EQ(e->frame_count(), 60);
    }
}

}  // namespace

namespace {

TEST(BikeSetup, PrefabWithoutHandlebarIsReportedAndTheSceneRunsOn) {
    testing_support::TestEngine e;
    bike_test::install_physics(*e);
    engine::LogCapture log;
    ASSERT_TRUE(e->load_scene_now("BikeWithoutHandlebar"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "missing reference: BikeControl.bikeSteer"));
    auto* bike = e->find("Bike")->get_component<game::BikeControl>();
    ASSERT_NE(bike, nullptr);
    EXPECT_FALSE(bike->drivable());
    // The throttle goes through the input here, not straight into accelFwd as in the rig cases,
    // and is held for 180 frames.
    e->input().set_axis_override("Vertical", 1);
    e.frames(180);
    EXPECT_EQ(bike->currentGear, 0) << "not drivable";
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 1);
    // The rest of the scene goes on: the camera has found the bike and follows it.
    auto* cam = e->find("MainCamera")->get_component<game::SmoothFollow>();
    EXPECT_EQ(cam->target.get(), &bike->transform());
}

}  // namespace
