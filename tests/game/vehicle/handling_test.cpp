// How the bike rides on a flat track with the real physics: the launch, the brakes against
// coasting, the boost, a straight line with the steering centred and the pitch under braking.
#include <gtest/gtest.h>

#include <string>

#include "support/handling_track.h"

namespace {

const char* const kBike = "bike";

TEST(Handling, FullThrottleFromRestReaches50WithinAFewSecondsAndTheRearStopsSpinningWithin2) {
    const handling::Launch l = handling::launch(kBike);
    EXPECT_GT(l.to50, 0);
    EXPECT_LT(l.to50, 3.5f);
    EXPECT_GE(l.slip_settled, 0);
    EXPECT_LT(l.slip_settled, 2.0f) << "peak slip " << l.peak_slip;
}

TEST(Handling, EitherBrakeStopsShorterThanCoasting) {
    const auto coast = handling::stop_from(kBike, 80, handling::Stop::Coast);
    const auto hand = handling::stop_from(kBike, 80, handling::Stop::HandBrake);
    const auto back = handling::stop_from(kBike, 80, handling::Stop::BackInput);
    ASSERT_GT(coast.distance, 0);
    ASSERT_GT(hand.distance, 0);
    ASSERT_GT(back.distance, 0);
    EXPECT_LT(hand.distance, coast.distance);
    EXPECT_LT(back.distance, hand.distance) << "both wheels brake harder than the rear alone";
}

TEST(Handling, BoostShortensFiftyToHundred) {
    const float plain = handling::fifty_to_hundred(kBike, false);
    const float boosted = handling::fifty_to_hundred(kBike, true);
    ASSERT_GT(plain, 0);
    ASSERT_GT(boosted, 0);
    EXPECT_LT(boosted, 0.95f * plain);
}

TEST(Handling, CentredSteeringHoldsTheLineAt60For10Seconds) {
    EXPECT_LT(handling::straight_line_drift(kBike, 60, 10), 0.5f);
}

TEST(Handling, ThrottleLiftsTheNoseAndAHardBrakeDipsIt) {
    handling::Track t(kBike);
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
