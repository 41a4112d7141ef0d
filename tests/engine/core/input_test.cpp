// Input from scripts: keys, axes, widget events and host messages; invalid scripts.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/platform/input_script.h"
#include "probe.h"
#include "support/test_engine.h"

namespace {

// Each e.frames(1) is one script frame, counted from 1. The events are not listed in frame order:
// the release on frame 3 stands before the axis on frame 2, and each must still land on its own
// frame.
TEST(InputScript, DrivesKeysAxesWidgetsAndMessagesOnTheirFrames) {
    testing_support::TestEngine e;
    auto& p = e->create_object("AndroidObj").add_component<core_test::Probe>();
    auto script = engine::InputScript::parse(R"({"events": [
        {"frame": 2, "key": "PageUp", "state": "down"},
        {"frame": 3, "key": "PageUp", "state": "up"},
        {"frame": 2, "axis": "Vertical", "value": 1.0},
        {"frame": 4, "click": "Canvas/Pause"},
        {"frame": 4, "message": {"object": "AndroidObj", "method": "Say", "arg": "1"}}]})",
                                             "inline");
    // An ASSERT, because the script is dereferenced and moved from just below.
    ASSERT_TRUE(script);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(e.get(), std::move(*script)));
    auto& in = e->input();
    e.frames(1);
    EXPECT_FALSE(in.get_key(engine::Key::PageUp));
    e.frames(1);
    EXPECT_TRUE(in.get_key_down(engine::Key::PageUp));
    // A scripted axis has its full value on its frame, without the smoothing that keys get.
    EXPECT_FLOAT_EQ(in.get_axis("Vertical"), 1.0f);
    e.frames(1);
    EXPECT_TRUE(in.get_key_up(engine::Key::PageUp));
    EXPECT_FALSE(in.get_key_down(engine::Key::PageUp));
    e.frames(1);
    auto widgets = in.take_widget_events();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].path, "Canvas/Pause");
    // The message is delivered within the frame it is scripted for, not on the one after.
    EXPECT_EQ(p.calls.back(), "Say:1");
}

TEST(InputScript, InvalidScriptsAreRefusedWithTheEventNamed) {
    engine::LogCapture log;
    // Each text breaks a rule of the format: bad JSON or 20000 nested lists, a missing frame or
    // method, an unknown name, a value of the wrong type or out of range. Touch positions are
    // fractions of the screen, so 1.5 lies outside it.
    const std::string bad[] = {
        "not json",
        R"({"events": )" + std::string(20000, '[') + std::string(20000, ']') + "}",
        R"({"evts": []})",
        R"({"events": [{"key": "K", "state": "down"}]})",
        R"({"events": [{"frame": 1, "key": "Hyper", "state": "down"}]})",
        R"({"events": [{"frame": 1, "key": "K", "state": "sideways"}]})",
        R"({"events": [{"frame": 1, "axis": "Diagonal", "value": 1}]})",
        R"({"events": [{"frame": 1}, {"frame": 2, "click": ""}]})",
        R"({"events": [{"frame": 1, "message": {"object": "AndroidObj"}}]})",
        R"({"events": [{"frame": 1, "pad": "Z", "state": "down"}]})",
        R"({"events": [{"frame": 1, "padAxis": "LeftTrigger", "value": -0.5}]})",
        R"({"events": [{"frame": 1, "tilt": [0, 9.81, 0]}]})",
        R"({"events": [{"frame": 1, "touch": "down", "finger": 0, "at": [1.5, 0.5]}]})",
        R"({"events": [{"frame": 1, "touch": "tap", "finger": 0, "at": [0.5, 0.5]}]})",
        R"({"events": [{"frame": 1, "touch": "down", "finger": 12, "at": [0.5, 0.5]}]})",
        R"({"events": [{"frame": 1, "scroll": "up"}]})",
    };
    for (const std::string& text : bad) {
        // Without this, the error logged for an earlier text would satisfy the check for the next
        // one.
        log.clear();
        // Refusal takes both an empty result and a logged error naming the file. Only the start of
        // the text is printed here, as one of them is over 40000 characters long.
        EXPECT_FALSE(engine::InputScript::parse(text, "s.json")) << text.substr(0, 80);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "input script 's.json'")) << text;
    }
}

// Positions in the script run from 0 to 1 and come out in pixels: [0.25, 0.5] on 1280x720 is (320,
// 360), and the mouse at [1, 0] is (1280, 0).
TEST(InputScript, DrivesTheControllerTiltFingersAndTheMouseWheel) {
    testing_support::TestEngine e;
    auto script = engine::InputScript::parse(R"({"events": [
        {"frame": 1, "pad": "South", "state": "down"},
        {"frame": 1, "padAxis": "RightTrigger", "value": 0.8},
        {"frame": 1, "tilt": [0.25, 0, -0.97]},
        {"frame": 1, "touch": "down", "finger": 3, "at": [0.25, 0.5]},
        {"frame": 2, "touch": "move", "finger": 3, "at": [0.5, 1]},
        {"frame": 2, "mouse": [1, 0]},
        {"frame": 2, "scroll": -2},
        {"frame": 3, "touch": "up", "finger": 3, "at": [0.5, 1]}]})",
                                             "inline");
    ASSERT_TRUE(script);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(e.get(), std::move(*script)));
    auto& in = e->input();
    e.frames(1);
    EXPECT_TRUE(in.get_button_down("Jump"));
    EXPECT_NEAR(in.get_axis("Vertical"), 0.8f, 1e-6);
    EXPECT_TRUE(in.has_accelerometer());
    EXPECT_NEAR(in.acceleration().x, 0.25f, 1e-6);
    ASSERT_EQ(in.pointers().size(), 1u);
    EXPECT_EQ(in.pointers()[0].position, (engine::Vec2{320, 360}));  // the virtual 1280x720 screen
    // The touch is the last event of frame 1, after the pad's, so it decides the last device.
    EXPECT_EQ(in.last_device(), engine::InputDevice::Touch);
    e.frames(1);
    // South is never released in the script; only the edge has passed.
    EXPECT_FALSE(in.get_button_down("Jump"));
    EXPECT_EQ(in.scroll(), -2);
    ASSERT_EQ(in.pointers().size(), 2u);  // the finger and the mouse
    EXPECT_EQ(in.pointers()[0].position, (engine::Vec2{640, 720}));
    EXPECT_EQ(in.pointers()[1].position, (engine::Vec2{1280, 0}));
    e.frames(1);
    EXPECT_EQ(in.scroll(), 0);  // a frame's notches are that frame's
    // A lifted finger stays in the list, marked released, for the frame in which it goes up.
    EXPECT_TRUE(in.pointers()[0].released);
}

// Works on a bare Input with no engine, so begin_frame() is called by hand wherever a new frame
// has to start.
TEST(Input, TheControllerRidesWithTriggersAndStickAndItsButtonsHaveEdges) {
    engine::Input in;
    using engine::PadAxis;
    using engine::PadButton;
    struct Case {
        PadAxis axis;
        float value;
        const char* name;
        float expected;
    } cases[] = {
        {PadAxis::RightTrigger, 1, "Vertical", 1},   // throttle
        {PadAxis::LeftTrigger, 0.6f, "Vertical", -0.6f},  // brake
        {PadAxis::LeftY, 0.1f, "Vertical", 0},       // a stick resting a little off centre
        {PadAxis::LeftX, -0.7f, "Horizontal", -0.7f},
        {PadAxis::RightX, 1, "Horizontal", 0},       // the right stick steers nothing
    };
    for (auto& c : cases) {
        // Lets go of the axis set by the previous case, which could otherwise add to this one: the
        // throttle at 1 would hide the brake at -0.6.
        in.release_pad();
        in.set_pad_axis(c.axis, c.value);
        EXPECT_NEAR(in.get_axis(c.name), c.expected, 1e-6) << engine::pad_axis_name(c.axis);
        // update_axes() is never called here, so equal smoothed and raw values show that the pad
        // bypasses the smoothing.
        EXPECT_NEAR(in.get_axis_raw(c.name), c.expected, 1e-6) << engine::pad_axis_name(c.axis);
    }
    in.release_pad();
    in.begin_frame();
    // Set after begin_frame(), so the press counts as new until the next begin_frame() and merely
    // as held after that.
    in.set_pad_button(PadButton::West, true);
    EXPECT_TRUE(in.get_button_down("Boost"));
    EXPECT_TRUE(in.get_button_down("GearUp") == false);
    in.begin_frame();
    EXPECT_TRUE(in.get_button("Boost"));
    EXPECT_FALSE(in.get_button_down("Boost"));
    // The stick past half way is a menu step, once.
    in.set_pad_axis(PadAxis::LeftY, -0.9f);
    // Up is positive on the stick, so -0.9 is a step down.
    EXPECT_TRUE(in.get_button_down("NavDown"));
    in.begin_frame();
    EXPECT_FALSE(in.get_button_down("NavDown"));
    EXPECT_EQ(in.last_device(), engine::InputDevice::Controller);
}

TEST(InputMap, RebindingsTravelAsTheirChangesAndUnknownNamesAreReported) {
    engine::InputMap map = engine::InputMap::defaults();
    EXPECT_TRUE(map.changes().empty());
    // Replaces the whole binding of Boost, keys and pad alike. An action that the map does not
    // know is refused and leaves no trace in changes().
    ASSERT_TRUE(map.set("Boost", {{engine::Key::B}, {engine::PadInput::of(engine::PadAxis::RightTrigger)}}));
    EXPECT_FALSE(map.set("Teleport", {}));
    // Holds only the actions that differ from the defaults, so a stored file leaves all others to
    // follow the defaults.
    const auto changes = map.changes();
    EXPECT_EQ(changes.dump(), R"({"Boost":{"keys":["B"],"pad":["RightTrigger"]}})");

    engine::InputMap again = engine::InputMap::defaults();
    std::vector<std::string> problems;
    auto stored = changes;
    // Three faulty entries beside the good one: an action that does not exist, a list with one
    // unknown key among valid inputs, and a value that is not an object.
    stored["Teleport"] = {{"keys", {"T"}}};
    stored["Camera"] = {{"keys", {"Hyper", "V"}}, {"pad", {"LeftY+"}}};
    stored["Pause"] = "P";
    again.apply(stored, &problems);
    EXPECT_EQ(*again.find("Boost"), *map.find("Boost"));
    // "Hyper" is dropped while V and the pad input stay. "LeftY+" reads as the plain axis, since
    // PadInput::of() takes the positive direction unless told otherwise.
    const engine::Binding camera{{engine::Key::V}, {engine::PadInput::of(engine::PadAxis::LeftY)}};
    EXPECT_EQ(*again.find("Camera"), camera);
    // An entry that cannot be read leaves the action at its default instead of unbinding it.
    EXPECT_EQ(*again.find("Pause"), *engine::InputMap::defaults().find("Pause"));
    // The problems come in order of action name, although Teleport was stored first.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("Camera"), std::string::npos);   // the unknown key, the rest applied
    EXPECT_NE(problems[1].find("Pause"), std::string::npos);
    EXPECT_NE(problems[2].find("Teleport"), std::string::npos);

    engine::Input in;
    in.map() = again;
    in.begin_frame();
    in.set_key(engine::Key::B, true);
    EXPECT_TRUE(in.get_button_down("Boost"));
    in.set_key(engine::Key::LeftShift, true);  // no longer bound
    // Shift is still held when B goes up, so Boost would stay on if the old key still counted.
    in.set_key(engine::Key::B, false);
    EXPECT_FALSE(in.get_button("Boost"));
}

// The smoothed value moves 3 units a second: 0.1 s gives 0.3, while the raw value is 1 at once.
TEST(Input, KeyboardAxesSmoothTowardsTheirTarget) {
    engine::Input in;
    in.set_key(engine::Key::Right, true);
    in.update_axes(0.1f);
    EXPECT_NEAR(in.get_axis("Horizontal"), 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(in.get_axis_raw("Horizontal"), 1.0f);
    // A full second would move it by 3, but it stops at the target of 1.
    in.update_axes(1.0f);
    EXPECT_FLOAT_EQ(in.get_axis("Horizontal"), 1.0f);
    in.set_key(engine::Key::Right, false);
    in.set_key(engine::Key::A, true);
    // Carrying on from 1 would give 0.7 here; starting again from 0 gives -0.3.
    in.update_axes(0.1f);  // turning to the other side starts from the middle
    EXPECT_NEAR(in.get_axis("Horizontal"), -0.3f, 1e-6);
    in.set_key(engine::Key::Space, true);
    EXPECT_TRUE(in.get_button("Jump"));
}

}  // namespace
