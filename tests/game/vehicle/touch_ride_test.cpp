// End to end: motocourse rides the levels with the on-screen controls, from input scripts of
// fingers, presses and tilt: in every level GAS speeds the bike up, BRAKE slows it, and tilt and the
// dragged wheel steer it; a thumb on a steering control does not stop another on the throttle.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace {

using testing_support::read_trace;
using testing_support::TraceLine;

constexpr const char* kSpeed = "RedBike:BikeControl.speed";
constexpr const char* kSteer = "RedBike:BikeControl.steer";
constexpr const char* kMode = "RedBike:BikeControl.controlMode";
constexpr const char* kShown = "Canvas:BikeTouchControls.shown";
constexpr const char* kLabel = "Canvas/HUD/Touch/ControlSwitch/Label:Text.text";
constexpr const char* kGas = "Canvas/HUD/Touch/Forward";
constexpr const char* kBrake = "Canvas/HUD/Touch/Back";

// The value a watched field held at the end of `frame` (its last change at or before it).
double value_at(const std::vector<TraceLine>& t, const std::string& path, long long frame, double none = 0) {
    double v = none;
    for (auto& l : t)
        if (l.kind() == "watch" && l.frame <= frame && l.j.value("path", "") == path)
            v = l.j["value"].is_boolean() ? l.j["value"].get<bool>() : l.j["value"].get<double>();
    return v;
}

// What the steering switch says at the end of the ride.
std::string last_text(const std::vector<TraceLine>& t) {
    std::string text;
    for (auto& l : t)
        if (l.kind() == "watch" && l.j.value("path", "") == kLabel) text = l.j["value"].get<std::string>();
    return text;
}

int errors(const std::vector<TraceLine>& t) {
    return static_cast<int>(std::count_if(t.begin(), t.end(), [](const TraceLine& l) {
        return l.kind() == "log" && (l.j.value("level", "") == "error" || l.j.value("level", "") == "warning");
    }));
}

struct Ride {
    std::vector<TraceLine> trace;
    std::string out;
};

// `events` are the script's events, comma separated. A finger touches the middle of the screen
// first, as a player picking up a touch screen does: the controls show.
Ride ride(const std::string& scene, const std::string& name, const std::string& events, int frames) {
    const std::string script = testing_support::temp_path("touch_" + name + ".json");
    const std::string trace = testing_support::temp_path("touch_" + name + ".jsonl");
    std::ofstream(script) << R"({"events": [
        {"frame": 15, "touch": "down", "finger": 0, "at": [0.5, 0.5]},
        {"frame": 16, "touch": "up", "finger": 0, "at": [0.5, 0.5]},
        )" << events << "]}";
    Ride r;
    std::ostringstream args;
    args << "--headless --fps 60 --vehicle 0 --scene " << scene << " --frames " << frames << " --input " << script
         << " --trace " << trace << " --watch " << kSpeed << " --watch " << kSteer << " --watch " << kMode
         << " --watch " << kShown << " --watch " << kLabel;
    EXPECT_EQ(testing_support::run_motocourse(args.str(), &r.out), 0) << r.out;
    r.trace = read_trace(trace);
    return r;
}

std::vector<std::string> levels() {
    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(std::string(MOTO_SOURCE_CONTENT) + "/scenes")) {
        const std::string stem = f.path().stem().string();
        if (stem.rfind("Level", 0) == 0 && stem.size() > 5 && std::isdigit(static_cast<unsigned char>(stem[5])))
            names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One ride a level: GAS, BRAKE, then the switch to tilt and a tilt to the right, then the switch to
// the wheel and a finger turning it a quarter round (as in the wheel's own test below).
TEST(TouchRide, GasSpeedsTheBikeUpBrakeSlowsItAndTiltAndTheWheelSteerItInEveryLevel) {
    const auto all = levels();
    ASSERT_FALSE(all.empty());
    for (const std::string& level : all) {
        SCOPED_TRACE(level);
        Ride r = ride(level, "gas_" + level, R"(
            {"frame": 40, "press": "Canvas/HUD/Touch/Forward"},
            {"frame": 160, "release": "Canvas/HUD/Touch/Forward"},
            {"frame": 160, "press": "Canvas/HUD/Touch/Back"},
            {"frame": 200, "release": "Canvas/HUD/Touch/Back"},
            {"frame": 205, "click": "Canvas/HUD/Touch/ControlSwitch"},
            {"frame": 210, "tilt": [0.3, 0, -0.95]},
            {"frame": 240, "tilt": [0.01, 0, -1]},
            {"frame": 245, "click": "Canvas/HUD/Touch/ControlSwitch"},
            {"frame": 260, "touch": "down", "finger": 1, "at": [0.1328, 0.625]},
            {"frame": 264, "touch": "move", "finger": 1, "at": [0.1936, 0.6697]},
            {"frame": 268, "touch": "move", "finger": 1, "at": [0.2188, 0.7778]},
            {"frame": 290, "touch": "up", "finger": 1, "at": [0.2188, 0.7778]})",
                      291);
        EXPECT_EQ(value_at(r.trace, kShown, 14, 1), 0) << "a desktop without a touch hides them";
        EXPECT_EQ(value_at(r.trace, kShown, 17), 1);
        EXPECT_EQ(value_at(r.trace, kMode, 45), 2) << "a press of GAS rides by touch";
        const double at_rest = value_at(r.trace, kSpeed, 40);
        const double full = value_at(r.trace, kSpeed, 160);
        const double braked = value_at(r.trace, kSpeed, 200);
        EXPECT_LT(at_rest, 1);
        EXPECT_GT(full, 15) << "GAS for two seconds";
        EXPECT_LT(braked, full * 0.6) << "BRAKE for two thirds of a second";
        EXPECT_NEAR(value_at(r.trace, kSteer, 240), 0.675, 1e-3) << "tilted right";
        EXPECT_NEAR(value_at(r.trace, kSteer, 259), 0, 1e-3) << "held level";
        EXPECT_GT(value_at(r.trace, kSteer, 290), 0.6) << "the wheel turned a quarter round";
        EXPECT_EQ(last_text(r.trace), "STEER: WHEEL");
        EXPECT_EQ(errors(r.trace), 0) << r.out;
    }
}

TEST(TouchRide, SteeringAndThrottleTakeTwoFingersAtOnce) {
    Ride r = ride("Level1", "two_fingers", R"(
        {"frame": 40, "press": "Canvas/HUD/Touch/Forward"},
        {"frame": 100, "press": "Canvas/HUD/Touch/ButtonsBg/Right"},
        {"frame": 130, "release": "Canvas/HUD/Touch/ButtonsBg/Right"},
        {"frame": 130, "press": "Canvas/HUD/Touch/ButtonsBg/Left"},
        {"frame": 160, "release": "Canvas/HUD/Touch/ButtonsBg/Left"})",
                  170);
    EXPECT_GT(value_at(r.trace, kSteer, 130), 0.9);
    EXPECT_LT(value_at(r.trace, kSteer, 160), -0.5);
    EXPECT_GT(value_at(r.trace, kSpeed, 160), value_at(r.trace, kSpeed, 100)) << "the throttle stayed on";
    EXPECT_EQ(errors(r.trace), 0) << r.out;
}

TEST(TouchRide, TiltSteersInTiltModeAndTheSwitchSaysSo) {
    Ride r = ride("Level1", "tilt", R"(
        {"frame": 30, "click": "Canvas/HUD/Touch/ControlSwitch"},
        {"frame": 40, "press": "Canvas/HUD/Touch/Forward"},
        {"frame": 60, "tilt": [0.3, 0, -0.95]},
        {"frame": 110, "tilt": [-0.3, 0, -0.95]},
        {"frame": 160, "tilt": [0.01, 0, -1]})",
                  200);
    // 0.3 g past the 0.03 g dead zone at 2.5 a g.
    EXPECT_NEAR(value_at(r.trace, kSteer, 110), 0.675, 1e-3) << "tilted right";
    EXPECT_NEAR(value_at(r.trace, kSteer, 160), -0.675, 1e-3) << "tilted left";
    EXPECT_NEAR(value_at(r.trace, kSteer, 200), 0, 1e-3) << "held nearly level";
    EXPECT_GT(value_at(r.trace, kSpeed, 200), 15);
    EXPECT_EQ(last_text(r.trace), "STEER: TILT");
    EXPECT_EQ(errors(r.trace), 0) << r.out;
}

TEST(TouchRide, TheDraggedWheelSteersWhileAnotherFingerHoldsTheThrottle) {
    // The wheel is 260 across with its centre 170 from the left and 160 from the bottom of the
    // 1280x720 screen: the finger takes its top and goes round to its right side.
    Ride r = ride("Level1", "wheel", R"(
        {"frame": 30, "click": "Canvas/HUD/Touch/ControlSwitch"},
        {"frame": 32, "click": "Canvas/HUD/Touch/ControlSwitch"},
        {"frame": 40, "press": "Canvas/HUD/Touch/Forward"},
        {"frame": 60, "touch": "down", "finger": 1, "at": [0.1328, 0.625]},
        {"frame": 64, "touch": "move", "finger": 1, "at": [0.1936, 0.6697]},
        {"frame": 68, "touch": "move", "finger": 1, "at": [0.2188, 0.7778]},
        {"frame": 130, "touch": "up", "finger": 1, "at": [0.2188, 0.7778]})",
                  190);
    EXPECT_NEAR(value_at(r.trace, kSteer, 60), 0, 1e-3);
    EXPECT_GT(value_at(r.trace, kSteer, 130), 0.6) << "a quarter turn of a wheel that locks at 135 degrees";
    EXPECT_NEAR(value_at(r.trace, kSteer, 190), 0, 1e-3) << "let go, the wheel springs back";
    EXPECT_GT(value_at(r.trace, kSpeed, 130), value_at(r.trace, kSpeed, 60)) << "the throttle stayed on";
    EXPECT_EQ(last_text(r.trace), "STEER: WHEEL");
    EXPECT_EQ(errors(r.trace), 0) << r.out;
}

}  // namespace
