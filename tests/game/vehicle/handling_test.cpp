// How the bikes ride on a flat track with the real physics: the launch, the brakes against
// coasting on the flat and downhill, the boost, a straight line with the steering centred, the pitch
// under braking, the engine heard in a known gear, and the ten store bikes ordered as the store rates
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frontend/store_manager.h"
#include "support/handling_track.h"

namespace {

// The store's vehicles in store order.
const std::vector<std::string> kStoreBikes = {"bike_red",    "bike_yellow", "bike_green",   "bike_blue",
                                              "bike_hammer_grey", "bike_hammer_green", "bike_golden",
                                              "bike_white",  "bike_red_new", "bike_blue_new"};

class EveryBike : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryBike, LaunchesTo50WithinAFewSecondsAndTheRearStopsSpinningWithin2) {
    const handling::Launch l = handling::launch(GetParam());
    EXPECT_GT(l.to50, 0);
    EXPECT_LT(l.to50, 3.5f);
    EXPECT_GE(l.slip_settled, 0);
    EXPECT_LT(l.slip_settled, 2.0f) << "peak slip " << l.peak_slip;
}

TEST_P(EveryBike, EitherBrakeStopsShorterThanCoasting) {
    const auto coast = handling::stop_from(GetParam(), 80, handling::Stop::Coast);
    const auto hand = handling::stop_from(GetParam(), 80, handling::Stop::HandBrake);
    const auto back = handling::stop_from(GetParam(), 80, handling::Stop::BackInput);
    ASSERT_GT(coast.distance, 0);
    ASSERT_GT(hand.distance, 0);
    ASSERT_GT(back.distance, 0);
    EXPECT_LT(hand.distance, coast.distance);
    EXPECT_LT(back.distance, hand.distance) << "both wheels brake harder than the rear alone";
}

TEST_P(EveryBike, BoostShortensFiftyToHundred) {
    const float plain = handling::fifty_to_hundred(GetParam(), false);
    const float boosted = handling::fifty_to_hundred(GetParam(), true);
    ASSERT_GT(plain, 0);
    ASSERT_GT(boosted, 0);
    EXPECT_LT(boosted, 0.95f * plain);
}

TEST_P(EveryBike, CentredSteeringHoldsTheLineAt60For10Seconds) {
    EXPECT_LT(handling::straight_line_drift(GetParam(), 60, 10), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Store, EveryBike, ::testing::ValuesIn(kStoreBikes),
                         [](const auto& info) { return info.param; });

TEST(Handling, TopSpeedLaunchAndHandBrakeFollowTheStoreRatings) {
    struct Bike {
        std::string name;
        game::Store_Manager::Ratings rating;
        float top, to50, stop;
    };
    std::vector<Bike> bikes;
    for (size_t i = 0; i < kStoreBikes.size(); ++i) {
        const std::string& n = kStoreBikes[i];
        Bike b{n, {}, handling::top_speed(n), handling::launch(n).to50,
               handling::stop_from(n, 80, handling::Stop::HandBrake).distance};
        ASSERT_TRUE(game::Store_Manager::ratings(int(i), b.rating));
        ASSERT_GT(b.to50, 0) << b.name;
        bikes.push_back(b);
    }
    for (size_t i = 1; i < bikes.size(); ++i) {
        const Bike &a = bikes[i - 1], &b = bikes[i];
        // The table rises from each vehicle to the next in speed and torque.
        ASSERT_GT(b.rating.speed, a.rating.speed);
        ASSERT_GT(b.rating.torque, a.rating.torque);
        EXPECT_GT(b.top, a.top) << a.name << " then " << b.name;
        EXPECT_LT(b.to50, a.to50) << a.name << " then " << b.name;
        // Brake ratings rise or stay: the stop shortens, or stays within a few per cent.
        ASSERT_GE(b.rating.brake, a.rating.brake);
        if (b.rating.brake > a.rating.brake)
            EXPECT_LT(b.stop, a.stop) << a.name << " then " << b.name;
        else
            EXPECT_NEAR(b.stop, a.stop, 0.03f * a.stop) << a.name << " and " << b.name;
    }
}

// Down a 15 degree slope, where the hill keeps pulling the bike on: from 56, a second of
// either brake, by keys or by the touch BRAKE, leaves the bike slower than a second of coasting, on
// the base bike and on the heaviest.
TEST(Handling, DownhillEveryBrakeSlowsTheBikeMoreThanCoasting) {
    enum class How { Coast, HandBrake, BackKey, TouchBrake };
    for (const char* bike : {"bike", "bike_golden"}) {
        auto after_a_second = [&](How how) {
            handling::Track t(bike, 15);
            if (!t.ok() || !t.reach(56)) return -1.0f;
            t.throttle(how == How::BackKey ? -1.0f : 0.0f);
            t.hand_brake(how == How::HandBrake);
            if (how == How::TouchBrake) {
                t.bike().controlMode = game::ControlMode::touch;
                t.bike().accelBack = -1;
            }
            t.step(50);
            return t.speed();
        };
        const float coast = after_a_second(How::Coast);
        ASSERT_GT(coast, 40) << bike << ": the hill keeps a coasting bike going";
        for (How how : {How::HandBrake, How::BackKey, How::TouchBrake}) {
            const float braked = after_a_second(how);
            ASSERT_GE(braked, 0) << bike;
            EXPECT_LT(braked, coast - 5) << bike << " brake " << int(how);
        }
    }
}

// What the rider hears in third gear: the engine turns 4.5 times the 0.3 m wheel, and the engine
// sound's pitch is 1.2 at the 700 rpm idle and rises by 1 over the 3300 rpm up to the 4000 rpm
// shift point. Held at two speeds on the flat, the high and low layers play at that pitch.
TEST(Handling, TheEngineIsHeardAtThePitchOfItsGearAndSpeed) {
    struct Case {
        float speed;
        float pitch;
    } cases[] = {
        {40, 1.631f},  // 14.8 m/s: the wheel at 472 rpm, the engine at 2122
        {80, 2.274f},  // 29.6 m/s: the wheel at 943 rpm, the engine at 4244
    };
    for (const Case& c : cases) {
        handling::Track t("bike");
        ASSERT_TRUE(t.ok());
        game::BikeControl& b = t.bike();
        b.bikeSetting.automaticGear = false;
        b.NeutralGear = false;
        b.currentGear = 3;
        // From rest on the throttle that holds the speed: the wheel never turns faster than it
        // rolls there.
        for (int i = 0; i < 750; ++i) {
            t.hold(c.speed);
            t.step();
        }
        ASSERT_NEAR(t.speed(), c.speed, 0.5f) << "held";
        EXPECT_NEAR(b.bikeSounds.HighEngine->pitch(), c.pitch, 0.03f) << c.speed;
        EXPECT_NEAR(b.bikeSounds.LowEngine->pitch(), c.pitch, 0.03f) << c.speed;
        EXPECT_GT(b.bikeSounds.HighEngine->volume(), 0.9f) << "on the throttle, the high layer leads";
    }
}

TEST(Handling, ThrottleLiftsTheNoseAndAHardBrakeDipsIt) {
    handling::Track t("bike");
    ASSERT_TRUE(t.ok());
    const float parked = t.pitch();
    ASSERT_TRUE(t.reach(60));
    const float under_throttle = t.pitch();
    t.throttle(-1);
    t.hand_brake(true);
    float braking = -90;
    for (int i = 0; i < 40; ++i) {
        t.step();
        braking = std::max(braking, t.pitch());
    }
    EXPECT_LT(under_throttle, parked - 0.3f) << "the tyre pushes below the centre of mass";
    EXPECT_GT(braking, parked + 0.5f);
}

}  // namespace
