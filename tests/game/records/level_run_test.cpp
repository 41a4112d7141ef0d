// The run of a level in a small level built in code: the clock, the faults, the outcome and the
// ghost of the best run.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/records/level_run.h"
#include "game/records/record_book.h"
#include "support/level_fixture.h"

namespace {

using game::GameStatus;
using game::records::LevelRun;
using game::records::RecordBook;

// The player's book in a folder of its own for one test.
struct Book {
    // The folder is emptied before the book is attached, so bests and ghosts left by an earlier
    // run of the test cannot be read in.
    explicit Book(const std::string& name) : folder(testing_support::temp_path(name)) {
        std::filesystem::remove_all(folder);
        RecordBook::user().attach(folder);
    }
    // The user's book is shared by the whole process and has to be let go here. A test declares
    // its Book before its RunLevel, so the level is destroyed first, while the book is still
    // attached.
    ~Book() { RecordBook::user().detach(); }
    std::filesystem::path folder;
};

// A level with its run, its HUD labels and its medal times.
struct RunLevel {
    // The medal limits are in seconds. The labels are made as children of the LevelRun object,
    // because text() looks them up by the path "LevelRun/" and their name.
    explicit RunLevel(float gold = 1, float silver = 2, float bronze = 3) : level(std::make_unique<level_testing::Level>()) {
        auto& e = level->e();
        auto& medals = e.create_object("Medals").add_component<game::records::MedalTimes>();
        medals.gold = gold, medals.silver = silver, medals.bronze = bronze;
        auto& obj = e.create_object("LevelRun");
        auto text = [&](const char* name) { return &e.create_object(name, &obj.transform()).add_component<engine::Text>(); };
        run = &obj.add_component<LevelRun>();
        run->clock_text = text("Clock");
        run->faults_text = text("Faults");
        run->best_text = text("Best");
        run->result_time_text = text("Time");
        run->result_best_text = text("ResultBest");
        run->result_medal_text = text("Medal");
        run->result_cash_text = text("Cash");
    }
    // Sets the status without any finish gate in the level. The one frame after it is needed: in
    // it the run sees the new status, takes its result and fills the result labels.
    void finish() {
        level->gm().current_Status = GameStatus::Game_Complete;  // what the finish does
        level->frames(1);
    }
    std::string text(const char* name) { return level->text(std::string("LevelRun/") + name).text; }

    std::unique_ptr<level_testing::Level> level;
    LevelRun* run = nullptr;
};

TEST(LevelRun, TheClockCountsStepsWhileTheBikeIsOutAndStopsAtTheFinish) {
    Book book("run_clock");
    // The run below lasts about 1.5 s, which is past the bronze limit of 1 s, so it earns no
    // medal.
    RunLevel lv(0.5f, 0.8f, 1);
    lv.level->frames(5);
    EXPECT_FALSE(lv.run->running());  // the bike waits 0.1 s before it goes out
    EXPECT_EQ(lv.text("Clock"), "0:00.00");
    // Seven frames in all, about 0.117 s, take the bike past its wait. The other 60 are one
    // second, or 50 steps of 1/50 s, with a margin of two for where the steps fall.
    lv.level->frames(2 + 60);
    ASSERT_TRUE(lv.run->running());
    EXPECT_NEAR(lv.run->steps(), 50, 2);
    // One step is 0.02 s, so two hundredths.
    EXPECT_EQ(lv.run->hundredths(), lv.run->steps() * 2);
    EXPECT_EQ(lv.text("Clock"), game::records::format_time(lv.run->hundredths()));

    lv.level->gm().onPauseClick();
    const long long paused_at = lv.run->steps();
    lv.level->frames(90);
    EXPECT_EQ(lv.run->steps(), paused_at);
    lv.level->gm().onResumeClick();
    lv.level->frames(30);
    // 30 frames are half a second, exactly 25 steps. The 90 frames of the pause, worth 75 steps,
    // are not made up afterwards.
    EXPECT_EQ(lv.run->steps(), paused_at + 25);

    const long long at_finish = lv.run->steps();
    lv.finish();
    // Another second passes after the finish, and the result must still be the time taken at the
    // finish itself.
    lv.level->frames(60);
    EXPECT_TRUE(lv.run->finished());
    EXPECT_EQ(lv.run->result().hundredths, static_cast<int>(at_finish) * 2);
    EXPECT_EQ(lv.text("Time"), "Time " + game::records::format_time(lv.run->result().hundredths));
    EXPECT_EQ(lv.text("Cash"), "Cash paid 12000");  // Level3's reward
    EXPECT_EQ(lv.text("Medal"), "No medal: bronze is 0:01.00");
    ASSERT_NE(RecordBook::user().best("Level3"), nullptr);
    EXPECT_EQ(RecordBook::user().best("Level3")->hundredths, lv.run->result().hundredths);
}

TEST(LevelRun, RespawnsAndRepositionsAreFaultsAndARestartIsANewRun) {
    Book book("run_faults");
    RunLevel lv;
    // Gives Reposition_Vehicle a place to put the bike, since this small level has no course with
    // checkpoints.
    lv.level->bike().reposition_point = &lv.level->start->transform();
    lv.level->begin();
    lv.level->frames(30);
    lv.level->gm().Reposition_Vehicle();
    lv.level->frames(1);
    lv.level->gm().Revive_chance();
    lv.level->frames(1);
    EXPECT_EQ(lv.run->faults(), 2);
    EXPECT_EQ(lv.text("Faults"), "Faults 2");

    lv.level->gm().onRestartClick();
    lv.level->frames(1);
    EXPECT_EQ(lv.run->faults(), 0);
    // The frame after the restart may already have taken a step, so the count is near zero and not
    // exactly zero.
    EXPECT_LE(lv.run->steps(), 2);
    lv.level->frames(20);
    // No frame passes between this reposition and the change of status in finish(), so a fault in
    // the very frame of the finish must still reach the result.
    lv.level->gm().Reposition_Vehicle();
    lv.finish();
    EXPECT_EQ(lv.run->result().faults, 1);
    EXPECT_EQ(RecordBook::user().best("Level3")->faults, 1);
}

// Three runs of one level: the first is the best, a slower one leaves it, a faster one replaces it.
TEST(LevelRun, AFasterFinishIsTheNewBestAndASlowerOneIsNot) {
    Book book("run_bests");
    // Each ride builds a level of its own, so only the attached book carries anything from one
    // ride to the next. The values are returned as copies because the level is gone when the ride
    // returns.
    auto ride = [](int frames) {
        RunLevel lv(2, 4, 6);
        lv.level->begin();
        lv.level->frames(frames);
        lv.finish();
        return std::make_tuple(lv.run->result().hundredths, lv.text("ResultBest"), lv.text("Medal"), lv.text("Best"));
    };
    // 100 frames are about 1.7 s, within the gold limit of 2 s. The HUD label stays empty even
    // after this finish: it shows the best from before the run.
    auto [first, best1, medal1, hud1] = ride(100);
    EXPECT_EQ(best1, "New personal best!");
    EXPECT_EQ(medal1, "GOLD MEDAL");
    EXPECT_EQ(hud1, "");
    // 200 frames are about 3.3 s, over the 2 s for gold but within the 4 s for silver.
    auto [slower, best2, medal2, hud2] = ride(200);
    EXPECT_GT(slower, first);
    EXPECT_EQ(best2, "Personal best " + game::records::format_time(first));
    EXPECT_EQ(medal2, "SILVER MEDAL");
    EXPECT_EQ(hud2, "Best " + game::records::format_time(first));
    EXPECT_EQ(RecordBook::user().best("Level3")->hundredths, first);
    auto [faster, best3, medal3, hud3] = ride(50);
    EXPECT_LT(faster, first);
    EXPECT_EQ(best3, "New personal best! (was " + game::records::format_time(first) + ")");
    EXPECT_EQ(RecordBook::user().best("Level3")->hundredths, faster);
    EXPECT_EQ(RecordBook::user().best("Level3")->medal, game::records::Medal::Gold);
}

// The ghost of the best run: at every frame of the next run it stands where the best run's bike
// stood at the same frame. (The bike of this level falls freely: it moves every step.)
TEST(LevelRun, TheGhostShowsTheRecordedPoseOfEveryFrame) {
    Book book("run_ghost");
    game::records::GhostTrack recorded;
    {
        RunLevel lv;
        lv.level->frames(200);
        lv.finish();
        // The track is copied out, since the level and its run end with this block. The second
        // level can then get the ghost only through the file.
        recorded = lv.run->track();
        EXPECT_EQ(lv.run->ghost(), nullptr);  // no best before this run
    }
    ASSERT_GT(recorded.poses.size(), 150u);
    ASSERT_TRUE(std::filesystem::exists(RecordBook::user().ghost_file("Level3")));

    RunLevel lv;
    // The ghost is looked up after one frame, before the run itself has started.
    lv.level->frames(1);
    auto* ghost = lv.run->ghost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->track().poses, recorded.poses);  // as the file kept them
    while (!lv.run->running()) lv.level->frames(1);
    // The loop starts on the first frame of the run, so n counts run frames and matches the index
    // of the recorded pose. Checking before stepping makes frame 0 count too.
    for (size_t n = 0; n < 180; ++n) {
        ASSERT_EQ(ghost->shown(), recorded.poses[n]) << "frame " << n << " of the run";
        EXPECT_EQ(ghost->transform().position(), recorded.poses[n].position);
        lv.level->frames(1);
    }
}

// A first run leaves a best on purpose: without one there would be no ghost whatever the setting
// said.
TEST(LevelRun, WithTheGhostSwitchedOffNoGhostRides) {
    Book book("run_no_ghost");
    {
        RunLevel lv;
        lv.level->frames(30);
        lv.finish();
    }
    // Stands before the setting is changed, because a failed ASSERT leaves the test at once and
    // would otherwise keep the ghost off for the tests that follow.
    ASSERT_NE(RecordBook::user().best("Level3"), nullptr);
    game::records::run_settings().ghost = false;
    RunLevel lv;
    lv.level->frames(2);
    game::records::run_settings().ghost = true;
    EXPECT_EQ(lv.run->ghost(), nullptr);
}

// The replayed run finishes like any other, but neither a best nor a ghost file may come of it.
// The inner block ends the level while the replaying flag is still set.
TEST(LevelRun, AReplayIsWatchedAndLeavesTheRecordsAlone) {
    Book book("run_replay");
    game::records::run_settings().replaying = true;
    {
        RunLevel lv;
        lv.level->begin();
        lv.level->frames(60);
        lv.finish();
        EXPECT_TRUE(lv.run->finished());
        EXPECT_EQ(lv.text("ResultBest"), "Replay");
    }
    game::records::run_settings().replaying = false;
    EXPECT_EQ(RecordBook::user().best("Level3"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(RecordBook::user().ghost_file("Level3")));
}

}  // namespace
