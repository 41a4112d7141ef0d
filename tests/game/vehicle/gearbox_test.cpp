// Gear changes: the manual gearbox's positions, the delays after a change, silent refusals, the
// automatic rules and the reverse latch.
#include <gtest/gtest.h>

#include "bike_rig.h"
#include "engine/core/input.h"
#include "engine/platform/input_script.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

// Reverse and neutral both have gear number 0 and differ only in the flag, so a position needs
// both values.
struct Position {
    int gear;
    bool neutral;
    bool operator==(const Position&) const = default;
};
// Tests neutral before the gear, since the number alone would print neutral as reverse.
std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << (p.neutral ? "neutral" : p.gear == 0 ? "reverse" : "gear " + std::to_string(p.gear));
}
Position at(const game::BikeControl& b) { return {b.currentGear, b.NeutralGear}; }

TEST(Gearbox, ManualPositionsMoveAsTheGearKeysAsk) {
    const Position R{0, false}, N{0, true};
    struct Case {
        Position from;
        bool up;
        Position to;  // equal to `from` when refused
    } cases[] = {
        {R, true, N},           {R, false, R},          {N, true, {1, false}},  {N, false, R},
        {{1, false}, true, {2, false}}, {{1, false}, false, N}, {{3, false}, true, {4, false}},
        {{3, false}, false, {2, false}}, {{5, false}, true, {5, false}}, {{5, false}, false, {4, false}},
    };
    for (const Case& c : cases) {
        testing_support::TestEngine e;
        RigOptions o;
        o.automatic = false;
        Rig r = make_bike(*e, o);
        game::BikeControl& b = *r.bike;
        b.currentGear = c.from.gear;
        b.NeutralGear = c.from.neutral;
        step(*e);  // some level time, so that a delay would show
        float delay_before = b.shiftDelay;
        c.up ? b.ShiftUp() : b.ShiftDown();
        EXPECT_EQ(at(b), c.to) << c.from << (c.up ? " up" : " down");
        const bool accepted = !(c.to == c.from);
        EXPECT_EQ(r.sound("Gear").isPlaying(), accepted) << c.from << (c.up ? " up" : " down");
        if (accepted) {
            EXPECT_FLOAT_EQ(b.shiftTime, c.up ? 1.0f : 2.0f);
            // An up-shift blocks the next change for 1 s and a down-shift for 0.1 s, counted from
            // the level time of the change. shiftTime is a separate countdown that a step lowers
            // by 0.1.
            EXPECT_NEAR(b.shiftDelay, engine::Time::time_since_level_load() + (c.up ? 1.0f : 0.1f), 1e-4);
        } else {
            EXPECT_FLOAT_EQ(b.shiftTime, 0);
            EXPECT_FLOAT_EQ(b.shiftDelay, delay_before);
        }
    }
}

// An accepted change sets the moment from which the next is allowed. Frame 1 (0.02 s) blocks until
// 1.02, so frame 26 at 0.52 is refused and frame 56 at 1.12 passes. The down-shift at frame 120
// (2.40) blocks only until 2.50, so 126 at 2.52 and 133 at 2.66 pass. Frame 140 at 2.80 is past
// the delay of 2.76 as well, so that refusal comes from the position alone.
TEST(Gearbox, ChangesInsideTheDelayAreRefused) {
    testing_support::TestEngine e;
    RigOptions o;
    o.automatic = false;
    Rig r = make_bike(*e, o);
    game::BikeControl& b = *r.bike;
    // Key presses at 50 frames a second: frame n ends at level time n / 50.
    auto script = engine::InputScript::parse(R"({"events": [
        {"frame": 1, "key": "PageUp", "state": "down"},   {"frame": 2, "key": "PageUp", "state": "up"},
        {"frame": 26, "key": "PageUp", "state": "down"},  {"frame": 27, "key": "PageUp", "state": "up"},
        {"frame": 56, "key": "PageUp", "state": "down"},  {"frame": 57, "key": "PageUp", "state": "up"},
        {"frame": 120, "key": "PageDown", "state": "down"}, {"frame": 121, "key": "PageDown", "state": "up"},
        {"frame": 126, "key": "PageDown", "state": "down"}, {"frame": 127, "key": "PageDown", "state": "up"},
        {"frame": 133, "key": "PageDown", "state": "down"}, {"frame": 134, "key": "PageDown", "state": "up"},
        {"frame": 140, "key": "PageDown", "state": "down"}, {"frame": 141, "key": "PageDown", "state": "up"}
    ]})", "gear keys");
    ASSERT_TRUE(script);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(*e, std::move(*script)));
    struct Check {
        int frame;
        Position expected;
        const char* why;
    } checks[] = {
        {1, {1, false}, "neutral to first"},
        {26, {1, false}, "0.5 s after an up-shift: refused"},
        {56, {2, false}, "past the second after the first"},
        {120, {1, false}, "down to first"},
        {126, {0, true}, "0.12 s after a down-shift: accepted, neutral"},
        {133, {0, false}, "neutral to reverse"},
        {140, {0, false}, "below reverse: refused"},
    };
    // The checks must stay in rising frame order, because the loop only runs forward to the frame
    // asked for.
    for (const Check& c : checks) {
        while (e->frame_count() < c.frame) step(*e);
        EXPECT_EQ(at(b), c.expected) << c.why;
    }
    // A refused change that touched the delay would leave 2.8 + 0.1 = 2.9 here instead of 2.76.
    EXPECT_NEAR(b.shiftDelay, 133 * 0.02f + 0.1f, 1e-3) << "the refused change left the delay alone";
}

TEST(Gearbox, KeysDoNothingWithoutControlOrInTheAutomatic) {
    for (bool automatic : {true, false}) {
        testing_support::TestEngine e;
        RigOptions o;
        o.automatic = automatic;
        Rig r = make_bike(*e, o);
        // One condition is broken per pass, so each is shown to block the key by itself.
        r.bike->activeControl = automatic;  // automatic with control, manual without
        e->input().set_key(engine::Key::PageUp, true);
        step(*e);
        EXPECT_EQ(r.bike->currentGear, 0) << automatic;
        // These are the starting states: the automatic is out of neutral and the manual in it,
        // where an accepted key would have moved the manual to first.
        EXPECT_EQ(r.bike->NeutralGear, !automatic) << automatic;
    }
}

TEST(Gearbox, AutomaticReverseLatchAndBackToFirst) {
    testing_support::TestEngine e;
    add_ground(*e);
    Rig r = make_bike(*e);
    game::BikeControl& b = *r.bike;
    b.currentGear = 1;
    b.accelBack = -1;
    r.set_speed(0.5f);
    step(*e);
    EXPECT_EQ(b.currentGear, 0);
    EXPECT_TRUE(b.Backward);
    EXPECT_FLOAT_EQ(b.accel, 1) << "in reverse the back input drives";
    EXPECT_LT(r.rear().motorTorque, 0) << "driven backwards through the reverse ratio";

    b.accelBack = 0;
    b.accelFwd = 1;
    // Six steps make 0.12 s; five would end right on the 0.1 s limit.
    step(*e, 6);  // the down-shift holds the next change for 0.1 s
    EXPECT_EQ(b.currentGear, 1);
    EXPECT_FALSE(b.Backward);
}

TEST(Gearbox, AutomaticShiftsUpOnRevsAndDownWhenTheyFall) {
    testing_support::TestEngine e;
    Rig r = make_bike(*e);
    game::BikeControl& b = *r.bike;
    b.currentGear = 2;
    b.accelFwd = 1;
    // The revs fall 5 % in the step, to 4180.
    b.motorRPM = 4400;  // stays above 4000 for this step
    r.set_speed(40);
    step(*e);
    EXPECT_EQ(b.currentGear, 3);
    b.brake = true;  // no up-shift while braking, even on high revs
    // 60 steps are 1.2 s, longer than the 1 s block after the up-shift, so only the brake can be
    // holding the gear. The wait also leaves the down-shift below free to happen in one step. The
    // revs are set again on each pass because they would otherwise fall below 4000.
    for (int i = 0; i < 60; ++i) {
        b.motorRPM = 4400;
        r.set_speed(40);
        step(*e);
    }
    EXPECT_EQ(b.currentGear, 3);
    b.brake = false;
    b.accelFwd = 0;
    b.motorRPM = 1000;
    step(*e);
    EXPECT_EQ(b.currentGear, 2);
}

}  // namespace
