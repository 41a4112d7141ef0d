// The level clock and the loading screen.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"
#include "game/level/game_manager.h"
#include "game/level/load_level.h"
#include "game/level/timer.h"
#include "support/level_fixture.h"

using engine::LogCapture;
using game::GameStatus;
using level_testing::Level;
using level_testing::LevelOptions;

namespace {

Level timed(float minutes, float seconds) {
    LevelOptions o;
    o.timed = true;
    o.minutes = minutes;
    o.seconds = seconds;
    return Level(o);
}

// Frames from level start until the clock runs.
void until_clock_runs(Level& level) {
    // The limit of 400 frames turns a clock that never starts into a failed test instead of an
    // endless loop.
    for (int i = 0; i < 400 && !level.gm().isCount_Down; ++i) level.frames(1);
    // A fatal assertion needs a void function and leaves only this helper; the calling test
    // carries on after it.
    ASSERT_TRUE(level.gm().isCount_Down);
}

// The source is not handed to the clock. It only stands in the scene on an object tagged
// MainCamera, and the pitch test reads the clock's effect from it.
engine::AudioSource& camera_source(Level& level) {
    auto& cam = level.e().create_object("Camera");
    cam.set_tag("MainCamera");
    return cam.add_component<engine::AudioSource>();
}

}  // namespace

TEST(Clock, FailsTheLevelMinutesTimes60PlusSecondsAfterItStarts) {
    Level level = timed(1, 0);
    level.frames(1);
    EXPECT_TRUE(level.gm().isTimeBased);
    until_clock_runs(level);
    // It started at the end of a frame's updates: the first running frame counts a second at once.
    level.frames(1);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:59");
    int frames = 0;
    // From 0:59 the label needs 59 s to reach 0:00 and the level fails one second after that,
    // which makes 60 * 60 frames. The limit of 5000 ends the loop if the clock never stops.
    while (level.gm().isCount_Down && frames < 5000) {
        level.frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 60 * 60);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Failed);
    level.frames(1);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_FALSE(level.gm().isCount_Down);
}

// The pause menu's RESTART before the clock has begun to count (the intro's first seconds) puts it
// back to the level's time; it never fails the level at once.
TEST(Clock, ARestartBeforeTheCountBeginsGivesTheWholeClock) {
    Level level = timed(1, 30);
    level.begin();
    // Makes sure the restart below really happens before the count; otherwise this would repeat
    // the ordinary restart case.
    ASSERT_FALSE(level.gm().isCount_Down);
    level.gm().onPauseClick();
    level.gm().onRestartClick();
    level.frames(2);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    // The whole 1:30 less the second that the first running frame takes at once.
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "1:29");
    EXPECT_FALSE(level.shown("Canvas/Failed"));
}

TEST(Clock, ShowsTheLastFortySecondsInThePitch) {
    {
        Level level = timed(0, 42);
        auto& source = camera_source(level);
        until_clock_runs(level);
        level.frames(60);  // the first running frame counts 0:41 at once
        EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:41");
        EXPECT_EQ(source.pitch(), 1);
        level.frames(1);
        EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:40");
        EXPECT_EQ(source.pitch(), 1.5f);
        // From 0:40 it takes 40 s to reach 0:00 and one more to fail, 41 * 60 frames. The two
        // extra frames let the status move on from Game_Failed to Halt.
        level.frames(41 * 60 + 2);
        EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
        EXPECT_EQ(source.pitch(), 1);
    }
    {
        // This clock starts below 0:40 and its pitch stays at 1, so the change comes from reaching
        // 0:40 and not from being under it. After 29 * 60 frames the label is at 0:01, so the
        // clock is still running when the pitch is read.
        Level level = timed(0, 30);
        auto& source = camera_source(level);
        until_clock_runs(level);
        level.frames(29 * 60);
        EXPECT_EQ(source.pitch(), 1);
    }
}

TEST(Clock, PausedTimeDoesNotCountAndRestartRestoresTheStartValues) {
    Level level = timed(5, 0);
    until_clock_runs(level);
    // Seconds are taken on running frames 1, 61 and 121, which gives 4:59, 4:58 and 4:57.
    level.frames(121);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "4:57");
    level.gm().onPauseClick();
    level.frames(600);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "4:57");
    level.gm().onResumeClick();
    level.gm().onRestartClick();
    level.frames(1);
    // One frame after the restart the label still shows the full start value; the count has not
    // yet taken its first second.
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "5:00");
}

TEST(Clock, WithoutItsLabelStopsAfterOneStep) {
    Level level = timed(5, 0);
    level.e().destroy_immediate(level.object("Canvas/HUD/timer_text"));
    LogCapture log;
    until_clock_runs(level);
    // The first step finds no label, logs the message and ends the count. The further frames show
    // that it is not logged again.
    level.frames(3);
    EXPECT_EQ(log.count("timer_text not Found!"), 1);
    EXPECT_FALSE(level.gm().isCount_Down);
}

TEST(Clock, LabelShowsTheSecondsInTwoDigits) {
    EXPECT_EQ(game::clock_label(4, 5), "4:05");
    EXPECT_EQ(game::clock_label(0, 0), "0:00");
    EXPECT_EQ(game::clock_label(1, 6), "1:06");
    EXPECT_EQ(game::clock_label(12, 59), "12:59");
    // Minutes are printed as the number they are, with no fraction carried into the seconds: 1.5
    // gives "1.5:00" and not "1:30".
    EXPECT_EQ(game::clock_label(1.5f, 0), "1.5:00");
}

TEST(LoadingScreen, FillsItsSliderIn101FramesThenLoads) {
    for (bool with_slider : {true, false}) {
        Level level;
        auto& obj = level.e().create_object("Loading", &level.object("Canvas").transform());
        obj.set_active(false);
        auto& slider = obj.add_component<engine::Slider>();
        auto& loader = obj.add_component<game::Load_level>();
        // A scene that does not exist makes the load request visible as a log entry while the
        // test's level stays in place.
        loader.level_name = "NoSuchScene";
        if (with_slider) loader.loading_slider = &slider;
        LogCapture log;
        obj.set_active(true);
        level.frames(100);
        EXPECT_FALSE(log.contains("NoSuchScene"));
        // The tolerance is a little over one hundredth, so a bar one step short of full still
        // passes. Without a slider assigned the widget stays at 0, yet the load comes on the same
        // frame.
        EXPECT_NEAR(slider.value(), with_slider ? 1.0f : 0.0f, 0.011f);
        level.frames(1);
        EXPECT_TRUE(log.contains("NoSuchScene"));  // the load was asked for (and refused: no such file)
    }
}

TEST(LoadingScreen, WithoutALevelNameLoadsNothing) {
    Level level;
    auto& obj = level.e().create_object("Loading");
    obj.set_active(false);
    obj.add_component<game::Load_level>();
    LogCapture log;
    obj.set_active(true);
    // Well past the 101 frames after which a named level would be loaded.
    level.frames(150);
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}
