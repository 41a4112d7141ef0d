// The desktop program's window fitting, user folders and settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/desktop_config.h"
#include "engine/platform/user_folders.h"
#include "engine/platform/window.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;
using engine::ScreenArea;
using engine::WindowPlacement;

namespace {

// Sets an environment variable for as long as it lives.
struct Env {
    // A null value unsets the variable. The old value is copied before the change, since the
    // pointer from getenv may not outlast it. The name is kept as a bare pointer, so it has to
    // outlive the object; the callers pass literals.
    Env(const char* name, const char* value) : name(name) {
        if (const char* v = std::getenv(name)) was = v;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind empty.
    ~Env() { was ? setenv(name, was->c_str(), 1) : unsetenv(name); }
    const char* name;
    std::optional<std::string> was;
};

void expect_placement(const WindowPlacement& got, const WindowPlacement& want, const std::string& label) {
    EXPECT_EQ(got.x, want.x) << label;
    EXPECT_EQ(got.y, want.y) << label;
    EXPECT_EQ(got.width, want.width) << label;
    EXPECT_EQ(got.height, want.height) << label;
    EXPECT_EQ(got.fullscreen, want.fullscreen) << label;
}

}  // namespace

TEST(FitWindow, FirstStartTakesFourFifthsOfTheUsableAreaCentredAndARememberedPlaceIsKeptOnScreen) {
    struct Case {
        std::string label;
        ScreenArea usable;
        std::optional<WindowPlacement> remembered;
        WindowPlacement want;
    };
    // A first start fits a 16:9 window into four fifths of the area and rounds down. For the panel
    // case that is 1536 by 832: the height limits the width to 1479, which gives a height of 831,
    // and centring gives x = 220 and y = 40 + 104 = 144. A remembered window is first cut to the
    // area, then moved inside it: x 3000 becomes 1920 - 800 = 1120 and y -200 becomes 0.
    const Case cases[] = {
        {"small screen", {0, 0, 640, 360}, std::nullopt, {64, 36, 512, 288, false}},
        {"large screen", {0, 0, 2560, 1440}, std::nullopt, {256, 144, 2048, 1152, false}},
        {"panel at the top", {0, 40, 1920, 1040}, std::nullopt, {220, 144, 1479, 831, false}},
        {"tall screen", {0, 0, 1080, 1920}, std::nullopt, {108, 717, 864, 486, false}},
        {"second display", {1920, 0, 1280, 1024}, std::nullopt, {2048, 224, 1024, 576, false}},
        {"remembered", {0, 0, 1920, 1080}, WindowPlacement{100, 50, 800, 450, true}, {100, 50, 800, 450, true}},
        {"remembered off screen", {0, 0, 1920, 1080}, WindowPlacement{3000, -200, 800, 450, false}, {1120, 0, 800, 450, false}},
        {"remembered larger than the screen", {0, 0, 640, 360}, WindowPlacement{10, 10, 1280, 720, false}, {0, 0, 640, 360, false}},
    };
    for (const Case& c : cases) expect_placement(engine::fit_window(c.usable, c.remembered), c.want, c.label);
}

TEST(UserFolders, FollowXdgAndIgnoreRelativeSettings) {
    const fs::path home = testing_support::temp_path("home");
    fs::create_directories(home / ".config");
    Env h("HOME", home.c_str());
    // Unset for the test, so the answers come from HOME and not from the settings of whoever runs
    // it.
    Env config("XDG_CONFIG_HOME", nullptr), data("XDG_DATA_HOME", nullptr), pictures("XDG_PICTURES_DIR", nullptr);
    engine::user_folders::set_program_name("motocourse");
    EXPECT_EQ(engine::user_folders::config(), home / ".config" / "motocourse");
    EXPECT_EQ(engine::user_folders::data(), home / ".local" / "share" / "motocourse");
    EXPECT_EQ(engine::user_folders::pictures(), home / "Pictures");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The same call gave Pictures before the file existed, so the file is read at the time of the
    // call. $HOME inside the entry is expanded.
    EXPECT_EQ(engine::user_folders::pictures(), home / "Bilder");
    {
        // An absolute setting replaces the default folder, a relative one is ignored. Both are put
        // back at the end of the block.
        Env c("XDG_CONFIG_HOME", "/elsewhere/config"), d("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(engine::user_folders::config(), fs::path("/elsewhere/config/motocourse"));
        EXPECT_EQ(engine::user_folders::data(), home / ".local" / "share" / "motocourse") << "relative paths do not count";
    }
}

TEST(DesktopConfig, KeepsSectionsAcrossRunsAndReplacesTheFileWhole) {
    const fs::path dir = testing_support::temp_path("settings");
    // Clears what an earlier run left. The folder is not made again here, so the first save has to
    // create it.
    fs::remove_all(dir);
    const fs::path file = dir / "motocourse" / "settings.json";
    {
        engine::DesktopConfig config(file);  // no file yet: every section is empty
        EXPECT_TRUE(config.section("window").is_null());
        ASSERT_TRUE(config.set_section("window", {{"width", 800}}));
        ASSERT_TRUE(config.set_section("keys", {{"boost", "LeftShift"}}));
        // Saving a section a second time replaces that section and leaves the others in the file.
        ASSERT_TRUE(config.set_section("window", {{"width", 900}}));
    }
    // The first object is gone by now, so these values can only come from the file.
    engine::DesktopConfig again(file);
    EXPECT_EQ(again.section("window")["width"], 900);
    EXPECT_EQ(again.section("keys")["boost"], "LeftShift");
    for (auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "settings.json") << "no temporary file is left behind";
}

TEST(DesktopConfig, AnUnreadableFileIsReportedAndKeptAsideAndAFailedWriteIsAnError) {
    const fs::path dir = testing_support::temp_path("settings_broken");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    // Cut off in the middle of a number, so it does not parse as JSON.
    std::ofstream(file) << "{\"window\": {\"width\": 8";
    engine::LogCapture log;
    engine::DesktopConfig config(file);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "settings.json' are ignored"));
    EXPECT_TRUE(config.section("window").is_null());
    ASSERT_TRUE(config.set_section("window", {{"width", 640}}));
    // After a successful save the old text is still there, unchanged, under the added ending.
    EXPECT_EQ(testing_support::read_file(file.string() + ".broken"), "{\"window\": {\"width\": 8");
    EXPECT_EQ(engine::DesktopConfig(file).section("window")["width"], 640);

    // A folder that cannot be made: a file stands where it would go.
    std::ofstream(dir / "blocker") << "";
    // The parent of this path is a regular file, so no folder can be made there and the write has
    // to fail.
    engine::DesktopConfig blocked(dir / "blocker" / "settings.json");
    EXPECT_FALSE(blocked.set_section("window", {{"width", 700}}));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "not saved"));
    // A failed save still updates the value in memory, so only the next run loses it.
    EXPECT_EQ(blocked.section("window")["width"], 700) << "kept for the rest of the run";
}
