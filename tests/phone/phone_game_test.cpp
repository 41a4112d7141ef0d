// The game as the activity drives it, in this process: start and its refusals, pause and resume,
// touches on the phone's own screen, stop and start again. (The same through a JVM and the
// stand-in activity: standin_test.cpp.)
#include "phone/phone_game.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/core/input.h"
#include "screen_points.h"

using testing_support::phone_data;
using testing_support::phone_without_jvm;

namespace {

// With --fps the frame time is fixed; the test of measured time below leaves it out.
const std::vector<std::string> kMenu = {"--headless", "--scene", "Menu", "--fps", "60"};

}  // namespace

TEST(PhoneGame, StartsOnceOnADataFolderAndSaysWhyItWillNot) {
    engine::log::set_stderr_enabled(false);
    auto game = phone_without_jvm();
    // Each case spoils one argument of the good start further down; `said` is text the error log
    // must hold.
    struct Case {
        std::string folder;
        int width, height;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {"", 1280, 720, kMenu, "no data folder"},
        {phone_data(), 0, 720, kMenu, "0x720 pixels"},
        {phone_data(), 1280, 720, {"--bogus"}, "unknown option --bogus"},
        {phone_data(), 1280, 720, {"--headless", "--scene", "Nowhere"}, "scene 'Nowhere' not found"},
        {"/nonexistent", 1280, 720, kMenu, "no game data (a folder with scenes/) in /nonexistent"},
    };
    for (auto& c : cases) {
        // A new capture for each case, so an earlier case's error cannot pass for this one's.
        engine::LogCapture log;
        EXPECT_FALSE(game->start(c.folder, c.width, c.height, c.args)) << c.said;
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, c.said)) << c.said;
        EXPECT_FALSE(game->running());
        EXPECT_FALSE(game->frame(0));
    }

    // The same object that refused five times must still start.
    ASSERT_TRUE(game->start(phone_data(), 1280, 720, kMenu));
    {
        engine::LogCapture log;
        EXPECT_FALSE(game->start(phone_data(), 1280, 720, kMenu));
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "running already"));
    }
    // The refused second start must leave the first game going, still in its scene.
    EXPECT_TRUE(game->frame(0));
    EXPECT_EQ(engine::Engine::current().active_scene_name(), "Menu");
    EXPECT_EQ(game->stop(), 0);
    EXPECT_FALSE(game->running());
}

TEST(PhoneGame, WhilePausedNothingRunsAndWhatWasHeldLetsGo) {
    engine::log::set_stderr_enabled(false);
    auto game = phone_without_jvm();
    ASSERT_TRUE(game->start(phone_data(), 1280, 720, kMenu));
    // Engine::current() is taken after start, when this game's engine is there, and not used after
    // stop.
    engine::Engine& e = engine::Engine::current();
    game->key(phone::keycode::kDpadUp, true);
    game->frame(0);
    ASSERT_TRUE(e.input().get_key(engine::Key::Up));

    game->pause();
    const long long frames = e.frame_count();
    // False from frame means the game is over, so a paused game must return true while the frame
    // count stands still.
    EXPECT_TRUE(game->frame(0)) << "a paused game is still running";
    EXPECT_EQ(e.frame_count(), frames);

    game->resume();
    // Queued after the pause, so the focus loss that lets go of Up must not drop it; both edges
    // arrive in the one frame that follows.
    game->key(phone::keycode::kSpace, true);
    game->frame(0);
    EXPECT_EQ(e.frame_count(), frames + 1);
    EXPECT_TRUE(e.input().get_key_up(engine::Key::Up)) << "as when the desktop's window loses focus";
    EXPECT_TRUE(e.input().get_key_down(engine::Key::Space)) << "what comes after the pause is not lost";
    game->stop();
}

TEST(PhoneGame, MeasuredFrameTimeLeavesOutTheTimeSpentPaused) {
    engine::log::set_stderr_enabled(false);
    auto game = phone_without_jvm();
    ASSERT_TRUE(game->start(phone_data(), 1280, 720, {"--headless", "--scene", "Menu"}));
    engine::Engine& e = engine::Engine::current();
    // This frame gives the next one an earlier moment to measure from.
    game->frame(0);
    game->pause();
    // 250 ms is more than the 0.2 s limit below, so counting the pause would fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    game->resume();
    game->frame(0);
    EXPECT_LT(e.unscaled_delta_time(), 0.2f);
    // sleep_for waits at least the time given, so 0.03 s is a sure lower bound; it also shows that
    // the small value above was not just a clock standing still.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    game->frame(0);
    EXPECT_GE(e.unscaled_delta_time(), 0.03f) << "a frame's own time is measured";
    game->stop();
}

TEST(PhoneGame, TouchesLandOnTheScreenTheGameWasStartedWith) {
    engine::log::set_stderr_enabled(false);
    // The free-cash button sits at the top right: on a wide phone, well right of a 1280 screen.
    const engine::Vec2 at = testing_support::widget_centre("Store", "Canvas/CashBar/FreeCash", 2400, 1080);
    // Past 1280 the touch would miss a screen of the usual width, so only a game using its real
    // 2400 can pass. It also catches the (-1, -1) of a failed lookup.
    ASSERT_GT(at.x, 1280) << at.x;
    ASSERT_LT(at.y, 200) << at.y;

    auto game = phone_without_jvm();
    ASSERT_TRUE(game->start(phone_data(), 2400, 1080, {"--headless", "--scene", "Store", "--fps", "60"}));
    engine::LogCapture log;
    // widget_centre found the button after the scene's first frame, so the touch waits for that
    // frame as well.
    game->frame(0);
    game->touch(static_cast<int>(phone::TouchAction::Down), 0, at.x, at.y);
    // Both events are queued at once, but the release waits a frame behind its press: the next
    // frame sees the press, and the one after it the release, which makes the click.
    game->touch(static_cast<int>(phone::TouchAction::Up), 0, at.x, at.y);
    game->frame(0);
    EXPECT_FALSE(log.contains("GameVideo1")) << "the press alone asks for nothing";
    game->frame(0);
    EXPECT_TRUE(log.contains("no host: GameVideo1(1) ignored"));
    game->stop();
}

TEST(PhoneGame, AGameStoppedByItsPlayerStartsAgainClean) {
    engine::log::set_stderr_enabled(false);
    auto game = phone_without_jvm();
    // Both runs use one PhoneGame, so whatever the first leaves behind would meet the second.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(game->start(phone_data(), 1280, 720, kMenu)) << run;
        game->frame(0);
        engine::Application::quit();  // the menu's quit does this
        EXPECT_FALSE(game->frame(0)) << "over: the activity finishes";
        // stop is still called after frame has returned false, and comes before the next start,
        // which refuses a running game.
        EXPECT_EQ(game->stop(), 0);
    }
}
