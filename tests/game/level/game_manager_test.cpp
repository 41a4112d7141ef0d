// The level controller: start-up, the back key, pause and resume, completion and its reward,
// failure, leaving the level, and the time-scale sequences, on a small level built in code.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "game/frontend/store_manager.h"
#include "game/level/game_manager.h"
#include "game/progress/data_utility.h"
#include "game/vehicle/bike_control.h"
#include "support/level_fixture.h"

using engine::AudioListener;
using engine::LogCapture;
using engine::Time;
using game::Game_Manager;
using game::GameStatus;
using level_testing::Level;
using level_testing::LevelOptions;

// Game_Manager's statics outlive a level, so they are set to non-default values before the level
// is built; finding them cleared after one frame shows that start-up did it. The manager's
// instance and chosen vehicle are already in place before any frame has run.
TEST(LevelStart, ResetsTheLevelAndActivatesTheChosenVehicleAtTheStart) {
    game::Store_Manager::isStoreVideo = true;
    Game_Manager::isLevelShow = true;
    Game_Manager::isLoadingADShow = true;
    Game_Manager::next_level = "Level4";
    Level level;
    EXPECT_EQ(&*Game_Manager::instance, &level.gm());
    EXPECT_EQ(level.gm().current_car.get(), level.vehicle);
    level.frames(1);
    EXPECT_FALSE(game::Store_Manager::isStoreVideo);
    EXPECT_FALSE(Game_Manager::isLevelShow);
    EXPECT_FALSE(Game_Manager::isLoadingADShow);
    EXPECT_EQ(Game_Manager::next_level, "");
    EXPECT_TRUE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Pause"));
    EXPECT_FALSE(level.shown("Canvas/Complete"));
    EXPECT_FALSE(level.shown("Canvas/Failed"));
    EXPECT_FALSE(level.vehicle->active_self());

    // The vehicle was still inactive after frame 1, so its activation, together with its spawn
    // point, comes within the next six frames rather than at load.
    level.frames(6);
    EXPECT_TRUE(level.vehicle->active_self());
    EXPECT_EQ(level.bike().spawn_point.get(), &level.start->transform());
    EXPECT_NE(level.vehicle->get_component<engine::Animator>(), nullptr);
    level.frames(150);  // 2.4 s after the activation the intro animator goes
    EXPECT_EQ(level.vehicle->get_component<engine::Animator>(), nullptr);
    EXPECT_FALSE(level.gm().isCount_Down);  // no clock in this level
}

TEST(LevelStart, AnEmptyVehicleSlotRidesThePlayerObject) {
    LevelOptions o;
    o.vehicle_in_slot = false;
    Level level(o);
    EXPECT_EQ(level.gm().current_car.get(), level.vehicle);
    // The list index is static and is read again by enable_car(), so one level covers both
    // fallbacks: first the empty slot, then an index beyond the list. Either way current_car ends
    // on the player object, not on null.
    game::Store_Manager::current_vehicle_no = 7;  // past the end of the list
    level.gm().enable_car();
    EXPECT_EQ(level.gm().current_car.get(), level.vehicle);
}

TEST(LevelStart, ALevelWithoutStartCheckPointLogsTheMissingReferenceAndGoesOn) {
    LevelOptions o;
    o.with_start = false;
    // Created before the level so that errors logged while it is built are captured as well as
    // those from the first frames.
    LogCapture log;
    Level level(o);
    level.begin();
    EXPECT_TRUE(level.vehicle->active_self());
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "StartCheckPoint"));
    level.frames(200);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
}

TEST(BackKey, PausesAndResumesWithoutTouchingTheListenerVolume) {
    Level level;
    level.begin();
    level.press_back();
    EXPECT_TRUE(Game_Manager::isPause);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Pause);
    EXPECT_EQ(Time::time_scale(), 0);
    EXPECT_TRUE(level.shown("Canvas/Pause"));
    EXPECT_FALSE(level.shown("Canvas/HUD"));
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
    level.frames(1);
    level.press_back();
    EXPECT_FALSE(Game_Manager::isPause);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_EQ(Time::time_scale(), 1);
    // Resuming switches isCount_Down on even here, although this level has no clock and leaves the
    // flag false at start-up.
    EXPECT_TRUE(level.gm().isCount_Down);
    EXPECT_TRUE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Pause"));
}

TEST(BackKey, OnTheFailureDialogReopensItInTheSameFrame) {
    Level level;
    level.begin();
    // Assigning the status is a request: the next frame opens the matching dialog and then parks
    // the status at Halt, so the dialog is not opened again on each frame after it.
    level.gm().current_Status = GameStatus::Game_Failed;
    LogCapture log;
    // The first of these frames opens the dialog and logs "sb"; the other 29 use up part of the 51
    // frames before the freeze, leaving 22. The 25 frames run after the key press are therefore
    // enough for the first sequence to stop time.
    level.frames(30);
    EXPECT_EQ(log.count("sb"), 1);
    EXPECT_EQ(Time::time_scale(), 0.2f);
    level.press_back();
    EXPECT_EQ(log.count("sb"), 2);
    EXPECT_EQ(level.host->count("chaping"), 2);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    // The first sequence freezes on its own count; the second one keeps running 30 frames longer.
    level.frames(25);
    EXPECT_EQ(Time::time_scale(), 0);
}

TEST(BackKey, WhileTheCompletionScreenIsUpDoesNothing) {
    Level level;
    level.begin();
    level.gm().current_Status = GameStatus::Game_Complete;
    level.frames(1);
    // Capturing starts after the completion frame, which logs a line of its own, so an empty log
    // means the key press itself triggered nothing.
    LogCapture log;
    level.press_back();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    EXPECT_TRUE(level.shown("Canvas/Complete"));
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST(PauseButton, MutesAndOnlyTheResumeButtonRestoresTheVolume) {
    Level level;
    level.begin();
    level.gm().onPauseClick();
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_EQ(Time::time_scale(), 0);
    EXPECT_TRUE(level.shown("Canvas/Pause"));
    level.press_back();  // resumes riding, still muted
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_EQ(AudioListener::volume(), 0);
    // The back key left the level riding but muted, so it is paused once more to give the resume
    // button a pause to end; that path is the one that brings the volume back to 1.
    level.gm().onPauseClick();
    level.gm().onResumeClick();
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(Time::time_scale(), 1);
    EXPECT_FALSE(Game_Manager::isPause);
    EXPECT_TRUE(level.shown("Canvas/HUD"));
}

TEST(PauseButton, PressedWhilePausedClearsThePauseAndChangesNoDialog) {
    Level level;
    level.begin();
    level.gm().onPauseClick();
    // Set by hand so that the second press can be seen clearing it. That press flips isPause but
    // leaves the status, the dialog and the time scale paused, so isPause alone does not tell
    // whether the level is standing still.
    level.gm().isCount_Down = true;
    level.gm().onPauseClick();
    EXPECT_FALSE(Game_Manager::isPause);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Pause);
    EXPECT_FALSE(level.gm().isCount_Down);
    EXPECT_TRUE(level.shown("Canvas/Pause"));
    EXPECT_EQ(Time::time_scale(), 0);
}

namespace {
// The window losing focus during the next frame, as the platform reports it.
struct FocusLoss final : engine::Subsystem {
    explicit FocusLoss(engine::Engine& e) : e(e) {}
    void begin_frame() override {
        // The exchange reads and clears the flag in one step, so each arming reports a single
        // focus loss, at the start of the next frame.
        if (std::exchange(armed, false)) e.input().lose_focus();
    }
    engine::Engine& e;
    bool armed = false;
};
}  // namespace

TEST(FocusLost, PausesARunningLevelAsThePauseButtonDoesAndNothingElse) {
    Level level;
    level.begin();
    // Ownership moves into the engine, so the test keeps a reference to arm the subsystem later.
    // The cast is valid because add_subsystem() hands back the object just added.
    auto& loss = static_cast<FocusLoss&>(level.e().add_subsystem(std::make_unique<FocusLoss>(level.e())));
    loss.armed = true;
    level.frames(1);
    EXPECT_TRUE(Game_Manager::isPause);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Pause);
    EXPECT_EQ(Time::time_scale(), 0);
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_TRUE(level.shown("Canvas/Pause"));
    loss.armed = true;  // lost again while paused: still paused
    level.frames(1);
    // A second onPauseClick() would have cleared isPause; a repeated focus loss must not, or the
    // flag would say the level is running while its pause dialog is up.
    EXPECT_TRUE(Game_Manager::isPause);

    level.gm().onResumeClick();
    level.gm().current_Status = GameStatus::Game_Complete;
    // This frame turns the completion request into Halt before focus is lost, so the loss meets an
    // open completion screen rather than a running level.
    level.frames(1);
    loss.armed = true;
    level.frames(1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt) << "the completion screen stays";
    EXPECT_FALSE(level.shown("Canvas/Pause"));
}

TEST(Failure, SlowsTheWorldAndFreezesItOnThe51stFrame) {
    Level level;
    level.begin();
    LogCapture log;
    level.gm().current_Status = GameStatus::Game_Failed;
    level.frames(1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    EXPECT_EQ(Time::time_scale(), 0.2f);
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_FALSE(level.shown("Canvas/HUD"));
    EXPECT_EQ(level.host->count("chaping"), 1);
    EXPECT_EQ(log.count("sb"), 1);
    // The frame that opened the dialog does not count towards the freeze: 50 more frames still run
    // at 0.2, and the 51st after it sets the scale to 0.
    level.frames(50);
    EXPECT_EQ(Time::time_scale(), 0.2f);
    level.frames(1);
    EXPECT_EQ(Time::time_scale(), 0);
}

struct RewardCase {
    // Also used as the test's name suffix, so it has to stay unique among the rows and free of
    // characters GoogleTest rejects in names, such as spaces or dashes.
    const char* scene;
    int cash;
    const char* next;
    int unlocks;  // the level it opens, 0 for none
};

class Completion : public ::testing::TestWithParam<RewardCase> {};

TEST_P(Completion, UnlocksTheNextLevelAndPaysItsCash) {
    const RewardCase& c = GetParam();
    LevelOptions o;
    o.scene = c.scene;
    Level level(o);
    level.begin();
    // A non-zero start shows that the reward is added rather than assigned: Level3 ends at 100 +
    // 12000 = 12100, and Level10, which pays nothing, stays at 100.
    level.store().total_cash = 100;
    // Every level still shut, so that the one opened shows.
    for (int n = 2; n <= 12; ++n) *level.store().level_flag(n) = 0;
    LogCapture log;
    level.gm().current_Status = GameStatus::Game_Complete;
    level.frames(1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    EXPECT_EQ(level.store().total_cash, 100 + c.cash);
    // Checks the whole range, not just the opened level: for Level9 flag 10 must be 1 and the
    // others 0, and for Level12 all of them stay 0.
    for (int n = 2; n <= 12; ++n) EXPECT_EQ(*level.store().level_flag(n), n == c.unlocks ? 1 : 0) << "level " << n;
    EXPECT_EQ(Game_Manager::next_level, c.next);
    EXPECT_TRUE(Game_Manager::isLoadingADShow);
    EXPECT_TRUE(level.shown("Canvas/Complete"));
    EXPECT_FALSE(level.shown("Canvas/HUD"));
    EXPECT_EQ(log.count("cg"), 1);
    EXPECT_EQ(level.host->count("chaping"), 1);
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_EQ(Time::time_scale(), 0.2f);
    level.frames(51);
    EXPECT_EQ(Time::time_scale(), 0);
}

// The rows cover three different rewards, the step from a one-digit to a two-digit level number, a
// level that unlocks without paying, and the last level, which does neither and leaves next_level
// empty.
INSTANTIATE_TEST_SUITE_P(Rewards, Completion,
                         ::testing::Values(RewardCase{"Level1", 5000, "Level2", 2}, RewardCase{"Level3", 12000, "Level4", 4},
                                           RewardCase{"Level9", 35000, "Level10", 10},
                                           RewardCase{"Level10", 0, "Level11", 11}, RewardCase{"Level12", 0, "", 0}),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(Completion, TheRewardStopsAtTheLargestBalance) {
    LevelOptions o;
    o.scene = "Level3";
    Level level(o);
    level.begin();
    // Level3 pays 12000 but there is room for 100, so a plain 32-bit addition would overflow; the
    // balance has to stop at 2147483647.
    level.store().total_cash = std::numeric_limits<int32_t>::max() - 100;
    level.gm().current_Status = GameStatus::Game_Complete;
    level.frames(1);
    EXPECT_EQ(level.store().total_cash, std::numeric_limits<int32_t>::max());
}

TEST(Completion, WithoutAProgressStoreTheRewardStepReportsTheMissingStore) {
    Level level;
    level.begin();
    // Removed after start-up, so the reward step is what meets the gap. The completion screen and
    // its "cg" line must still appear, with the missing store reported as an error.
    level.e().destroy_immediate(level.store().object());
    LogCapture log;
    level.gm().current_Status = GameStatus::Game_Complete;
    level.frames(1);
    EXPECT_TRUE(level.shown("Canvas/Complete"));
    EXPECT_EQ(log.count("cg"), 1);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "data_utility"));
}

TEST(LeavingTheLevel, MenuClearsNextLevelAndNextKeepsIt) {
    for (bool next : {false, true}) {
        Level level;
        level.begin();
        level.gm().current_Status = GameStatus::Game_Complete;
        level.frames(1);
        // Without this precondition the menu case could pass on a next_level that had never been
        // filled in.
        ASSERT_EQ(Game_Manager::next_level, "Level4");
        if (next)
            level.gm().onNextClick();
        else
            level.gm().onMenuClick();
        EXPECT_EQ(Game_Manager::next_level, next ? "Level4" : "");
        EXPECT_TRUE(Game_Manager::isLevelShow);
        EXPECT_TRUE(Game_Manager::isLoadingADShow);
        EXPECT_EQ(Time::time_scale(), 1);
        EXPECT_TRUE(level.shown("Canvas/LoadingPanel"));
        // The slow-motion sequence is gone: time stays normal.
        level.frames(60);
        // The pending freeze would have fallen within these 60 frames, so a scale of 1 shows that
        // leaving cancelled the sequence and did not merely reset the scale once.
        EXPECT_EQ(Time::time_scale(), 1);
        EXPECT_TRUE(level.gm().is_invoking("start_loading"));
        level.frames(130);  // 3 s after the button the menu scene replaces the level
        EXPECT_EQ(level.e().active_scene_name(), "Menu");
        // Being static, these values survive the scene change, which is how the level hands them
        // to the menu; level.gm() belonged to the replaced scene and is no longer used here.
        EXPECT_EQ(Game_Manager::next_level, next ? "Level4" : "");
        EXPECT_TRUE(Game_Manager::isLevelShow);
    }
}

// A scene file that tries to set one of them does not load, and the value stays; --watch still reads it.
TEST(LevelHandOver, ScenesCannotSetTheClassWideValues) {
    const auto* f = engine::TypeRegistry::get().find_field("Game_Manager", "next_level");
    ASSERT_NE(f, nullptr);
    Level level;
    Game_Manager::next_level = "Level5";
    Game_Manager::isLevelShow = Game_Manager::isLoadingADShow = Game_Manager::isPause = false;
    // Despite its name, write() changes nothing in the field: it returns the current value as
    // text, here the class-wide one reached through an instance.
    EXPECT_EQ(f->write(level.gm()), "Level5");

    namespace fs = std::filesystem;
    const fs::path root = testing_support::temp_path("class-wide");
    fs::create_directories(root / "scenes");
    auto roots = level.e().content_roots();
    roots.insert(roots.begin(), root);
    level.e().set_content_roots(roots);
    for (const char* field : {R"("isPause": true)", R"("isLevelShow": true)", R"("isLoadingADShow": true)",
                              R"("next_level": "Level9")", R"("vehicle_control_number": 2)"}) {
        SCOPED_TRACE(field);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before load_scene_now() reads it. Each round overwrites the same scene with a
        // different field.
        std::ofstream(root / "scenes" / "SetsClassWide.json")
            << R"({"objects": [{"name": "Game_Manager", "components": [{"type": "Game_Manager", )" << field
            << "}]}]}";
        // A fresh capture per round, so every field has to produce its own error and cannot pass
        // on an earlier one.
        LogCapture log;
        EXPECT_FALSE(level.e().load_scene_now("SetsClassWide"));
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "is class-wide and is not set from a scene"));
        EXPECT_EQ(Game_Manager::next_level, "Level5");
        EXPECT_FALSE(Game_Manager::isPause);
        EXPECT_FALSE(Game_Manager::isLevelShow);
        EXPECT_FALSE(Game_Manager::isLoadingADShow);
    }
    Game_Manager::next_level.clear();
}

TEST(LevelFile, WithoutStartCheckPointAndWithAnEmptySlotRidesThePlayerAndGoesOn) {
    testing_support::TestEngine e;
    // Set before the load because the vehicle is chosen during it: current_car is checked before a
    // single frame runs. The index is static, so the test puts it back to 0 at the end.
    game::Store_Manager::current_vehicle_no = 1;  // the empty slot
    LogCapture log;
    ASSERT_TRUE(e->load_scene_now("LevelWithoutStart"));
    auto& gm = *Game_Manager::instance;
    EXPECT_EQ(gm.current_car.get(), e->find("PlayerBike"));
    e.frames(20);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "StartCheckPoint"));
    e.frames(300);
    EXPECT_EQ(gm.current_Status, GameStatus::Game_Play);
    game::Store_Manager::current_vehicle_no = 0;
}

// A phone activity without "chaping": the call fails, the failure is logged, and every other step of
// completion, failure and the respawn offer still runs.
TEST(HostFailure, AFailingInterstitialCostsThePlayerNothing) {
    {
        LevelOptions o;
        o.scene = "Level1";
        Level level(o);
        level.host->failing = {"chaping"};
        level.begin();
        LogCapture log;
        level.gm().finish_reached();
        level.frames(1);
        // The host counts the attempt even though it fails, so 1 means the call was made once and
        // not retried.
        EXPECT_EQ(level.host->count("chaping"), 1);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "chaping"));
        EXPECT_EQ(log.count("cg"), 1);
        EXPECT_EQ(level.store().total_cash, 5000);
        EXPECT_EQ(Game_Manager::next_level, "Level2");
        EXPECT_TRUE(level.shown("Canvas/Complete"));
        EXPECT_EQ(AudioListener::volume(), 0);
        EXPECT_EQ(Time::time_scale(), 0.2f);
        level.frames(51);
        EXPECT_EQ(Time::time_scale(), 0);
    }
    {
        Level level;
        level.host->failing = {"chaping"};
        level.begin();
        LogCapture log;
        // The offer itself requests an interstitial, and declining it opens the failure screen,
        // which requests another. That gives the two "chaping" calls below and, as both fail,
        // exactly two error lines.
        level.gm().respawn_vehicle();
        EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
        EXPECT_EQ(log.count("111"), 1);
        EXPECT_TRUE(level.shown("Canvas/Failed"));
        EXPECT_FALSE(level.shown("Canvas/Failed/WatchVideo"));
        EXPECT_EQ(level.text("Canvas/Failed/WatchText").text, "请等待.....");
        level.press_back();  // declined: the failure screen
        EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
        EXPECT_EQ(log.count("sb"), 1);
        EXPECT_TRUE(level.shown("Canvas/Failed"));
        EXPECT_EQ(AudioListener::volume(), 0);
        EXPECT_EQ(Time::time_scale(), 0.2f);
        EXPECT_EQ(level.host->count("chaping"), 2);
        EXPECT_EQ(log.count_level(engine::LogLevel::Error), 2);
    }
}

// On the desktop an interstitial covers the failure screen and the respawn offer. The Escape that
// closes it is the ad's: the offer is not declined (which asked for a new ad, so Escape could never
// clear the failure screen), and the failure screen does not open again.
TEST(HostOverlay, TheEscapeThatClosesTheAdChangesNothingInTheLevel) {
    // The headless setting is process-wide, so its value is kept here and put back after both
    // rounds.
    const bool was_headless = engine::Application::headless();
    engine::Application::set_headless(false);
    for (bool offer : {true, false}) {
        LevelOptions o;
        o.desktop_host = true;
        Level level(o);
        level.begin();
        LogCapture log;
        if (offer) {
            level.gm().respawn_vehicle();
        } else {
            level.gm().current_Status = GameStatus::Game_Failed;
            level.frames(1);
        }
        // The two rounds wait in different states, the offer in Game_Revive and the failure screen
        // in Halt, so the status is noted now and compared after the ad closes.
        const GameStatus status = level.gm().current_Status;
        // If no ad were showing, the key press would go straight to the level and the checks below
        // would test something else.
        ASSERT_TRUE(level.desktop->interstitial_showing()) << offer;
        level.press_back();
        EXPECT_FALSE(level.desktop->interstitial_showing()) << offer;
        EXPECT_EQ(level.gm().current_Status, status) << offer;
        EXPECT_TRUE(level.shown("Canvas/Failed")) << offer;
        EXPECT_EQ(log.count("sb"), offer ? 0 : 1) << offer;
        // The next Escape is the player's again.
        level.frames(1);
        level.press_back();
        // One more "sb" in either round: declining the offer opens the failure screen for the
        // first time, 0 to 1, while Escape on the failure screen reopens it, 1 to 2.
        EXPECT_EQ(log.count("sb"), offer ? 1 : 2) << offer;
    }
    engine::Application::set_headless(was_headless);
}
