// The drive step: coasting, torque limits and the limiter, brakes and slip, the boost cycle, the
// wheelie and ground contact, down-force in the air, the roll correction, steering at speed, and the
// per-frame pose.
#include <gtest/gtest.h>

#include <cmath>

#include "bike_rig.h"
#include "game/common/mathf.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

Rig manual_bike(testing_support::TestEngine& e, int gear, RigOptions o = {}) {
    o.automatic = false;
    Rig r = make_bike(*e, o);
    r.bike->NeutralGear = false;
    r.bike->currentGear = gear;
    return r;
}

TEST(DriveStep, WithoutControlTheBikeCoastsOnBothBrakes) {
    testing_support::TestEngine e;
    add_ground(*e);
    Rig r = make_bike(*e);
    r.bike->activeControl = false;
    r.bike->accelFwd = 1;
    r.bike->steerAmount = 1;
    r.set_speed(30);
    step(*e);
    EXPECT_FLOAT_EQ(r.bike->accel, 0);
    EXPECT_FLOAT_EQ(r.bike->steer, 0);
    for (auto* w : {&r.front(), &r.rear()}) {
        EXPECT_FLOAT_EQ(w->brakeTorque, 3000);
        EXPECT_FLOAT_EQ(w->motorTorque, 0);
    }
}

TEST(DriveStep, DriveTorqueStopsAtTheSpeedLimitsWithABrakeOnTheRear) {
    struct Case {
        int gear;
        float speed;
        bool driven;
    } cases[] = {{0, 59, true}, {0, 61, false}, {1, 219, true}, {3, 221, false}, {5, 230, false}, {5, 100, true}};
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        Rig r = manual_bike(e, c.gear);
        r.bike->accelFwd = 1;
        r.set_speed(c.speed);
        step(*e);
        const char* what = c.driven ? "driven" : "limited";
        if (c.driven) {
            EXPECT_NE(r.rear().motorTorque, 0) << "gear " << c.gear << " speed " << c.speed << " " << what;
            EXPECT_FLOAT_EQ(r.rear().brakeTorque, 0) << "gear " << c.gear << " speed " << c.speed;
        } else {
            EXPECT_FLOAT_EQ(r.rear().motorTorque, 0) << "gear " << c.gear << " speed " << c.speed;
            EXPECT_FLOAT_EQ(r.rear().brakeTorque, 2000) << "gear " << c.gear << " speed " << c.speed;
        }
        EXPECT_FLOAT_EQ(r.front().motorTorque, 0);
    }
}

TEST(DriveStep, AnEfficiencyStepOfZeroUsesTheTopBand) {
    testing_support::TestEngine e;
    Rig r = manual_bike(e, 0);
    r.bike->efficiencyTableStep = 0;  // every rpm divides to infinity (0/0 at rest)
    r.bike->accelFwd = 1;
    step(*e, 5);
    r.set_speed(30);
    step(*e);
    EXPECT_TRUE(std::isfinite(r.rear().motorTorque));
}

TEST(DriveStep, LimiterDropsTheEngineBackAndTheTopBandHolds) {
    struct Case {
        float rpm_before;
        float step_size;
        float rpm_after;
        float efficiency;
    } cases[] = {
        {5800, 250, 5200, 0.1f},      // 5510 computed: dropped to 5200 (band 20)
        {5700, 250, 5415, 0.05f},     // 5415 is kept (band 21, the last one)
        {3000, 100, 2850, 0.05f},     // band 28: past the table, its last entry
        {3000, 250, 2850, 0.7f},      // band 11
    };
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        Rig r = manual_bike(e, 1);
        r.bike->efficiencyTableStep = c.step_size;
        r.bike->motorRPM = c.rpm_before;
        r.bike->accelFwd = 1;
        step(*e);  // in the air, the rear wheel still: rpm 0 adds nothing
        EXPECT_NEAR(r.bike->motorRPM, c.rpm_after, 0.5f) << c.rpm_before;
        // First driven step: no torque to carry over, so the motor torque is the base value.
        EXPECT_NEAR(r.rear().motorTorque, 120 * 9 * c.efficiency, 0.01f) << c.rpm_before;
    }
}

TEST(DriveStep, BrakesAndSlip) {
    testing_support::TestEngine e;
    Rig r = manual_bike(e, 1);
    game::BikeControl& b = *r.bike;
    r.set_speed(30);
    b.brake = true;  // hand brake alone: rear only, the front keeps what it had
    r.front().brakeTorque = 1234;
    step(*e);
    EXPECT_FLOAT_EQ(r.rear().brakeTorque, 8000);
    EXPECT_FLOAT_EQ(r.front().brakeTorque, 1234);
    EXPECT_FLOAT_EQ(b.wantedRPM, 0);

    b.brake = false;
    b.accelBack = -1;  // the back input brakes both wheels
    r.set_speed(30);
    step(*e);
    EXPECT_FLOAT_EQ(r.rear().brakeTorque, 8000);
    EXPECT_FLOAT_EQ(r.front().brakeTorque, 8000);

    // Braking with throttle slides the rear: slip heads for slipBrake and the grip drops with it.
    b.accelBack = 0;
    b.accelFwd = 1;
    b.brake = true;
    b.slip = 1;
    r.set_speed(30);
    step(*e);
    EXPECT_NEAR(b.slip, 1.02f, 1e-4);
    for (int i = 0; i < 700; ++i) {
        r.set_speed(30);
        step(*e);
    }
    EXPECT_NEAR(b.slip, 3, 0.01f);
    EXPECT_NEAR(r.rear().forwardFriction.stiffness, 1.0f / 3, 0.002f);
    EXPECT_NEAR(r.rear().sidewaysFriction.stiffness, 1.0f / 3, 0.002f);
    EXPECT_FLOAT_EQ(r.front().forwardFriction.stiffness, 1);
}

TEST(DriveStep, SlipStartsHighGripAndSettlesTowardsOne) {
    testing_support::TestEngine e;
    Rig r = make_bike(*e);
    step(*e);
    EXPECT_NEAR(r.bike->slip, 0.0396f, 1e-4);  // two passes of 2 % towards 1
    EXPECT_NEAR(r.rear().forwardFriction.stiffness, 1 / 0.0396f, 0.01f);
    step(*e, 150);
    EXPECT_NEAR(r.bike->slip, 1, 0.01f);
}

TEST(DriveStep, BoostLastsFiveSecondsRefillsAndReArmsAboveTwenty) {
    testing_support::TestEngine e;
    Rig r = manual_bike(e, 3);
    game::BikeControl& b = *r.bike;
    b.accelFwd = 1;
    auto ride = [&] {
        r.set_speed(80);
        step(*e);
    };
    ride();  // the first step without boost arms it
    EXPECT_TRUE(b.shifmotor);
    b.shift = true;
    int boosted = 0, at_shift_power = 0;
    for (;;) {
        ride();
        if (!b.shifting || boosted > 1000) break;
        ++boosted;
        if (b.curTorque == 150.0f) ++at_shift_power;
        else EXPECT_FLOAT_EQ(b.curTorque, 120.0f) << "the shift power or the bike's own";
        if (boosted == 10) {
            EXPECT_TRUE(r.sound("Nitro").isPlaying());
            EXPECT_GT(r.exhaust1->emissionRate, 10);
            EXPECT_FLOAT_EQ(r.exhaust1->emissionRate, r.exhaust2->emissionRate);
        }
    }
    EXPECT_NEAR(boosted * 0.02f, 5.0f, 0.05f);
    EXPECT_GE(at_shift_power, boosted - 1) << "the shift power for the whole boost but its last step";
    EXPECT_FALSE(b.shifmotor);
    EXPECT_FLOAT_EQ(b.curTorque, 120);

    int waiting = 0;
    while (!b.shifting && waiting < 1000) {
        ride();
        ++waiting;
    }
    EXPECT_NEAR(waiting * 0.02f, 2.0f, 0.05f) << "re-armed once the reserve passes 20 at 10 a second";

    // Below speed 50 or below third gear the boost does not run.
    b.shift = true;
    r.set_speed(40);
    step(*e);
    EXPECT_FALSE(b.shifting);
}

TEST(DriveStep, WheelieMakesTheFrontContactNotCountWithoutDownForce) {
    testing_support::TestEngine e;
    add_ground(*e);
    RigOptions o;
    o.dust_template = true;
    Rig r = make_bike(*e, o);
    game::BikeControl& b = *r.bike;
    step(*e, 50);  // settle on the ground
    ASSERT_TRUE(r.front().isGrounded());
    ASSERT_NE(b.Particle[0].get(), nullptr);
    auto* dust = b.Particle[0]->get_component<engine::ParticleSystem>();
    dust->emit = true;

    b.Wheelie = 10;
    step(*e);
    const game::WheelComponent& f = b.wheels[0];
    EXPECT_NEAR(f.axle->local_position().y, f.startPos.y - 0.2f, 1e-5) << "front axle fully extended";
    EXPECT_FALSE(dust->emit);
    EXPECT_TRUE(r.front().isGrounded());
    EXPECT_TRUE(b.grounded) << "the rear wheel's contact still counts";
    EXPECT_EQ(r.rb->center_of_mass(), b.bikeSetting.shiftCentre) << "no in-air centre of mass";
    EXPECT_FLOAT_EQ(r.rb->angular_drag, 10);
}

TEST(DriveStep, BothWheelsInTheAirPullTheBikeDown) {
    for (bool crashed : {false, true}) {
        testing_support::TestEngine e;
        Rig r = make_bike(*e, [] { RigOptions o; o.position = {0, 50, 0}; return o; }());
        r.bike->crash = crashed;
        r.rb->set_velocity({0, 0, 0});
        step(*e);
        EXPECT_EQ(r.rb->center_of_mass(), Vec3(0, 0.2f, 0)) << crashed;
        EXPECT_FLOAT_EQ(r.rb->angular_drag, 1) << crashed;
        EXPECT_FALSE(r.bike->grounded);
        // Gravity plus two pulls of 10000 N over one step.
        EXPECT_NEAR(r.rb->velocity().y, -(9.81f + 20000 / r.rb->mass) * 0.02f, 0.02f) << crashed;
        EXPECT_EQ(r.front().enabled(), !crashed);
    }
}

TEST(DriveStep, RollIsTakenOutUprightOrUpsideDown) {
    struct Case {
        float roll;
        float flip;
    } cases[] = {{80, 0}, {100, 180}, {-30, 0}, {250, 180}};
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        RigOptions o;
        o.position = {0, 50, 0};
        o.euler = {0, 30, c.roll};
        Rig r = make_bike(*e, o);
        step(*e);  // the pose asks for the correction
        EXPECT_FLOAT_EQ(r.bike->flipRotate, c.flip) << c.roll;
        step(*e);  // the body takes it on its next step
        float z = r.root->transform().euler_angles().z;
        float off = std::abs(game::Wrap(z - c.flip + 180, 360) - 180);
        EXPECT_LT(off, 0.5f) << c.roll << " ended at " << z;
        EXPECT_NEAR(game::Wrap(r.root->transform().euler_angles().y - 30 + 180, 360) - 180, 0, 1.0f) << "heading kept";
    }
}

TEST(DriveStep, SteeringAngleShrinksWithSpeed) {
    struct Case {
        float speed;
        float angle;
    } cases[] = {{0, 30}, {30, 30}, {60, 15}, {220, 900.0f / 220}, {600, 1.5f}, {2000, 1}};
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        Rig r = manual_bike(e, 1);
        r.bike->steer = 1;
        r.bike->steerAmount = 1;
        r.set_speed(c.speed);
        step(*e);
        EXPECT_NEAR(r.front().steerAngle, c.angle, 1e-3) << c.speed;
    }
}

TEST(Pose, LeanHandlebarAndWheelieFollowTheDriveState) {
    testing_support::TestEngine e;
    Rig r = manual_bike(e, 3, [] { RigOptions o; o.position = {0, 50, 0}; return o; }());
    game::BikeControl& b = *r.bike;
    b.steer = 0.5f;
    b.steerAmount = 0.5f;
    b.speed = 100;
    r.set_speed(100);
    const engine::Quat rest = r.handlebar->local_rotation();
    step(*e);
    const float dt = 0.02f;
    // Half lock at 100: the wheel turns 4.5 degrees (9 at full lock), and in one 0.02 s step the
    // visible steering goes a fifth of the way to -15 degrees (half of 30) and the lean a tenth of the
    // way to 1.5 times that.
    EXPECT_NEAR(r.front().steerAngle, 4.5f, 1e-3);
    EXPECT_NEAR(b.steer2, -3.0f, 1e-3);
    EXPECT_NEAR(b.MotorRotation, -0.45f, 1e-3);
    // What the rider sees: the handlebar turned 4.5 degrees about its own raked axis, the body rolled
    // 0.45 degrees to the side of the lean.
    const engine::Quat bar = glm::inverse(rest) * r.handlebar->local_rotation();
    EXPECT_NEAR(glm::degrees(glm::angle(bar)), 4.5f, 1e-2);
    EXPECT_NEAR(std::abs(glm::axis(bar).y), 1, 1e-3);
    const engine::Quat body = r.body->local_rotation();
    EXPECT_NEAR(glm::degrees(glm::angle(body)), 0.45f, 1e-2);
    EXPECT_NEAR(glm::axis(body).z, -1, 1e-2);

    // A wheelie climbs at speedWheelie / (speed / 50) while boosting and sinks faster without.
    b.shifting = true;
    b.Wheelie = 0;
    b.update();  // pose alone, at the frame's time step
    EXPECT_GT(b.Wheelie, 0);
    // Right after a placement the speed reads 0: the angle stays finite.
    b.speed = 0;
    b.shifting = true;
    b.update();
    EXPECT_TRUE(std::isfinite(b.Wheelie));
    EXPECT_LE(b.Wheelie, 40 + 30 * dt + 1e-4);

    b.crash = true;
    b.Wheelie = 12;
    b.update();
    EXPECT_FLOAT_EQ(b.Wheelie, 0);
    EXPECT_EQ(r.body->local_rotation(), engine::quat_identity());
}

TEST(Pose, WheelieRateAndCeiling) {
    testing_support::TestEngine e;
    Rig r = manual_bike(e, 3, [] { RigOptions o; o.position = {0, 50, 0}; return o; }());
    game::BikeControl& b = *r.bike;
    step(*e);
    const float dt = 0.02f;  // the last frame's time step, which update() reads
    struct Case {
        float speed;
        float from;
        bool shifting;
        float to;
    } cases[] = {
        {100, 0, true, 30 * dt / 2},       // half rate at speed 100
        {50, 0, true, 30 * dt},            // full rate at speed 50
        {0, 0, true, 30 * dt},             // a placed bike: held at the full rate, no division by 0
        {100, 45, true, 40 + 30 * dt / 2}, // clamped first, then raised: one frame past the ceiling
        {100, 10, false, 10 - 30 * 2 * dt * 1.3f},
        {100, -5, false, 0},
    };
    for (const Case& c : cases) {
        b.speed = c.speed;
        b.Wheelie = c.from;
        b.shifting = c.shifting;
        b.crash = false;
        b.update();
        EXPECT_NEAR(b.Wheelie, c.to, 1e-4) << c.speed << " " << c.from;
    }
}

TEST(Effects, BrakeLightsFadeTowardsEightWhenStoppedOrBraking) {
    struct Case {
        float speed;
        float back;
        float intensity;
    } cases[] = {{0, 0, 0.8f}, {20, 0, 0}, {20, -1, 0.8f}};
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        Rig r = manual_bike(e, 1);
        r.bike->accelBack = c.back;
        r.set_speed(c.speed);
        step(*e);
        EXPECT_NEAR(r.light->intensity, c.intensity, 1e-5) << c.speed << " " << c.back;
    }
}

TEST(Effects, EngineMixFollowsPitchGearAndShifts) {
    struct Case {
        int gear;
        float rpm;
        float shift_time;
        float idle, low, high;
    } cases[] = {
        // gear 0: the idle mix whatever the revs
        {0, 4000, 0, 0.1f, 0.05f, 0},
        // revving in gear: high layer leads, idle heads for 1.8 - pitch (below 0 here)
        {2, 4000, 0, 0, 0, 0.2f},
        // a gear change under way: low layer leads
        {2, 4000, 1, 0, 0.2f, 0},
    };
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        Rig r = manual_bike(e, c.gear);
        game::BikeControl& b = *r.bike;
        b.motorRPM = c.rpm;
        b.shiftTime = c.shift_time;
        b.accelFwd = 1;
        step(*e);
        // In the air the wheel is still: the engine falls 5 % to 3800 rpm in the step, which is heard
        // 3100 rpm above the 700 rpm idle over the 3300 rpm range, at 1.2 + 0.94.
        const float pitch = 2.139f;
        EXPECT_NEAR(b.motorRPM, 3800, 0.5f);
        EXPECT_NEAR(r.sound("IdleEngine").volume(), c.idle, 1e-4) << c.gear << " " << c.shift_time;
        EXPECT_NEAR(r.sound("LowEngine").volume(), c.low, 1e-4) << c.gear << " " << c.shift_time;
        EXPECT_NEAR(r.sound("HighEngine").volume(), c.high, 1e-4) << c.gear << " " << c.shift_time;
        if (c.gear != 0) {
            EXPECT_NEAR(r.sound("HighEngine").pitch(), pitch, 1e-3);
            EXPECT_NEAR(r.sound("LowEngine").pitch(), pitch, 1e-3);
            EXPECT_FLOAT_EQ(b.PitchDelay, b.Pitch);
            EXPECT_FLOAT_EQ(r.sound("IdleEngine").pitch(), 1);
        } else {
            EXPECT_FLOAT_EQ(b.PitchDelay, 0);
        }
        EXPECT_NEAR(b.shiftTime, std::max(0.0f, c.shift_time - 0.1f), 1e-5);
    }
}

}  // namespace
