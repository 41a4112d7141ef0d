// Input from scripts: keys, axes, widget events and host messages; invalid scripts.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/platform/input_script.h"
#include "probe.h"
#include "support/test_engine.h"

namespace {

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
    ASSERT_TRUE(script);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(e.get(), std::move(*script)));
    auto& in = e->input();
    e.frames(1);
    EXPECT_FALSE(in.get_key(engine::Key::PageUp));
    e.frames(1);
    EXPECT_TRUE(in.get_key_down(engine::Key::PageUp));
    EXPECT_FLOAT_EQ(in.get_axis("Vertical"), 1.0f);
    e.frames(1);
    EXPECT_TRUE(in.get_key_up(engine::Key::PageUp));
    EXPECT_FALSE(in.get_key_down(engine::Key::PageUp));
    e.frames(1);
    auto widgets = in.take_widget_events();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].path, "Canvas/Pause");
    EXPECT_EQ(p.calls.back(), "Say:1");
}

TEST(InputScript, InvalidScriptsAreRefusedWithTheEventNamed) {
    engine::LogCapture log;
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
    };
    for (const std::string& text : bad) {
        log.clear();
        EXPECT_FALSE(engine::InputScript::parse(text, "s.json")) << text.substr(0, 80);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "input script 's.json'")) << text;
    }
}

TEST(Input, KeyboardAxesSmoothTowardsTheirTarget) {
    engine::Input in;
    in.set_key(engine::Key::Right, true);
    in.update_axes(0.1f);
    EXPECT_NEAR(in.get_axis("Horizontal"), 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(in.get_axis_raw("Horizontal"), 1.0f);
    in.update_axes(1.0f);
    EXPECT_FLOAT_EQ(in.get_axis("Horizontal"), 1.0f);
    in.set_key(engine::Key::Right, false);
    in.set_key(engine::Key::A, true);
    in.update_axes(0.1f);  // turning to the other side starts from the middle
    EXPECT_NEAR(in.get_axis("Horizontal"), -0.3f, 1e-6);
    in.set_key(engine::Key::Space, true);
    EXPECT_TRUE(in.get_button("Jump"));
}

}  // namespace
