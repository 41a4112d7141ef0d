// The player's settings that are not progress: the gearbox, the touch controls and the key mapping,
// kept in the desktop settings file between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/platform/desktop_config.h"
#include "game/common/play_settings.h"
#include "support/test_engine.h"

namespace {

namespace settings = game::settings;

// Clears the shared attachment when a test's scope ends, including an early exit, so the next test
// does not start on a config that was local to this one.
struct Detach {
    ~Detach() { settings::attach(nullptr); }
};

TEST(PlaySettings, ChoicesAndRebindingsLastIntoTheNextRun) {
    Detach detach;
    const std::filesystem::path file = testing_support::temp_path("play_settings/settings.json");
    // A file left by an earlier run would already hold the manual gearbox and fail the first
    // check; removing a missing file is harmless.
    std::filesystem::remove(file);
    {
        // The block ends this config's life before the same file is opened again, so the values
        // checked afterwards must have come from disk.
        engine::DesktopConfig config(file);
        settings::attach(&config);
        EXPECT_FALSE(settings::play().manual_gearbox);
        settings::set_play({true, settings::TouchControls::Always});
        engine::Input in;
        in.map().set("Camera", {{engine::Key::V}, {}});
        settings::save_controls(in);
    }
    engine::DesktopConfig next_run(file);
    settings::attach(&next_run);
    EXPECT_TRUE(settings::play().manual_gearbox);
    EXPECT_EQ(settings::play().touch_controls, settings::TouchControls::Always);
    engine::Input in;
    settings::load_controls(in);
    EXPECT_EQ(in.map().find("Camera")->keys, std::vector<engine::Key>{engine::Key::V});
    // Boost was not rebound, so loading must leave it at its default binding.
    EXPECT_EQ(*in.map().find("Boost"), *engine::InputMap::defaults().find("Boost"));

    // Without a settings file the choices are the run's alone.
    settings::attach(nullptr);
    EXPECT_FALSE(settings::play().manual_gearbox);
    settings::set_play({true, settings::TouchControls::Never});
    // A fresh read of the file still gives "always" from the first run, so the Never set while
    // detached stayed in memory.
    engine::DesktopConfig untouched(file);
    EXPECT_EQ(untouched.section("play")["touchControls"], "always");
}

TEST(PlaySettings, ValuesThatMeanNothingAreReportedAndLeaveTheDefaults) {
    Detach detach;
    const std::filesystem::path file = testing_support::temp_path("play_settings_bad/settings.json");
    std::filesystem::create_directories(file.parent_path());
    // Four different mistakes: an unknown word, a number where a word belongs, an unknown key name
    // and a control that does not exist.
    std::ofstream(file) << R"({"play": {"gearbox": "sequential", "touchControls": 3},
                               "controls": {"Camera": {"keys": ["Hyper"]}, "Warp": {}}})";
    // Capturing starts before the config is opened, so warnings from opening, attaching or loading
    // all count.
    engine::LogCapture log;
    engine::DesktopConfig config(file);
    settings::attach(&config);
    EXPECT_FALSE(settings::play().manual_gearbox);
    EXPECT_EQ(settings::play().touch_controls, settings::TouchControls::Auto);
    engine::Input in;
    settings::load_controls(in);
    // Camera's only listed key is rejected; applying the empty remainder would leave it without a
    // key.
    EXPECT_EQ(*in.map().find("Camera"), *engine::InputMap::defaults().find("Camera"));  // not left dead
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "gearbox \"sequential\""));
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "touchControls 3"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "unknown key \"Hyper\""));
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "unknown control 'Warp'"));
}

}  // namespace
