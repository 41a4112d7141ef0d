// End to end: motocourse plays Level1 headless from an input script. The bike starts at
// "StartCheckPoint", rides through the first checkpoint, drops off the course onto the world's floor,
// takes the respawn offer, rides on from the checkpoint to the finish, and the level pays and unlocks.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/registry.h"
#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace {

using testing_support::first_log;
using testing_support::read_trace;
using testing_support::watch_frames;

const char* kStatus = "Game_Manager:Game_Manager.current_Status";
const char* kSpawn = "RedBike:BikeControl.spawn_point";
const char* kCash = "data_utility:data_utility.total_cash";
const char* kUnlock = "data_utility:data_utility.level2";
const char* kNext = "Game_Manager:Game_Manager.next_level";

}  // namespace

TEST(Level1Run, FallRespawnAndFinish) {
    const std::string script = testing_support::temp_path("level1_script.json");
    const std::string trace = testing_support::temp_path("level1_trace.jsonl");
    std::ofstream(script) << R"({"events": [
        {"frame": 30, "axis": "Vertical", "value": 1.0},
        {"frame": 262, "axis": "Horizontal", "value": 1.0},
        {"frame": 380, "axis": "Horizontal", "value": 0.0},
        {"frame": 380, "axis": "Vertical", "value": 0.0},
        {"frame": 600, "click": "Canvas/FailedDialog/Box/Respawn"},
        {"frame": 620, "axis": "Vertical", "value": 1.0}
    ]})";
    std::string out;
    std::ostringstream args;
    args << "--headless --scene Level1 --fps 60 --frames 2400 --input " << script << " --trace " << trace
         << " --watch " << kStatus << " --watch " << kSpawn << " --watch " << kCash << " --watch " << kUnlock
         << " --watch " << kNext;
    ASSERT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    auto t = read_trace(trace);

    // Placed at the start, then the first checkpoint takes over as the respawn point.
    auto at_start = watch_frames(t, kSpawn, "StartCheckPoint");
    ASSERT_FALSE(at_start.empty());
    auto at_cp1 = watch_frames(t, kSpawn, "CheckPoint1/Marker");
    ASSERT_FALSE(at_cp1.empty());
    EXPECT_GT(at_cp1[0], at_start[0]);

    // Off the course: one offer (Game_Revive), whatever the bike keeps asking; taken at frame 600.
    auto revive = watch_frames(t, kStatus, 4);
    ASSERT_EQ(revive.size(), 1u);
    EXPECT_LT(revive[0], 600);
    auto play_again = watch_frames(t, kStatus, 0);
    ASSERT_GE(play_again.size(), 2u);
    EXPECT_EQ(play_again[1], 600);
    EXPECT_GE(first_log(t, "111"), revive[0]);

    // The finish: completion, the interstitial log line, the unlock and the cash.
    // (Game_Complete itself lives for less than a frame: the watch sees the Halt that follows.)
    auto halt = watch_frames(t, kStatus, 5);
    long long cg = first_log(t, "cg");
    ASSERT_GT(cg, 600) << "the bike did not reach the finish";
    ASSERT_EQ(halt.size(), 1u);
    EXPECT_EQ(halt[0], cg);
    auto paid = watch_frames(t, kCash, 5000);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0], cg);
    EXPECT_EQ(watch_frames(t, kUnlock, 1).size(), 1u);  // open from the start, and it stays so
    EXPECT_EQ(watch_frames(t, kNext, "Level2").size(), 1u);
    // The game's debug lines are in the trace, not in the player's terminal.
    EXPECT_EQ(out.find("111"), std::string::npos) << out;
    EXPECT_EQ(out.find("cg"), std::string::npos) << out;
}

TEST(Level1Run, TheVehicleOptionPicksTheStoreBike) {
    const char* names[] = {"RedBike", "YellowBike", "GreenBike", "BlueBike", "HammerGrey",
                           "HammerGreen", "GoldenBike", "WhiteBike", "RedBikeNew", "BlueBikeNew"};
    for (int n : {0, 4, 9}) {
        const std::string trace = testing_support::temp_path("level1_vehicle.jsonl");
        std::string out;
        std::ostringstream args;
        args << "--headless --scene Level1 --fps 60 --frames 30 --vehicle " << n << " --trace " << trace
             << " --watch Game_Manager:Game_Manager.current_car";
        ASSERT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
        auto t = read_trace(trace);
        EXPECT_EQ(watch_frames(t, "Game_Manager:Game_Manager.current_car", names[n]).size(), 1u) << n;
    }
}

TEST(Level1Run, LosingFocusPausesTheRide) {
    const std::string script = testing_support::temp_path("level1_focus.json");
    const std::string trace = testing_support::temp_path("level1_focus.jsonl");
    std::ofstream(script) << R"({"events": [{"frame": 30, "axis": "Vertical", "value": 1.0}, {"frame": 150, "focus": "lost"}]})";
    std::string out;
    ASSERT_EQ(testing_support::run_motocourse("--headless --scene Level1 --fps 60 --frames 160 --input " + script + " --trace " +
                                                  trace + " --watch " + kStatus,
                                              &out),
              0)
        << out;
    auto t = read_trace(trace);
    EXPECT_EQ(watch_frames(t, kStatus, 1), std::vector<long long>{150});  // Game_Pause
}

TEST(TimedTestRun, TheClockFailsTheLevelTwentySecondsAfterItStarts) {
    const std::string trace = testing_support::temp_path("timed_trace.jsonl");
    const char* count = "Game_Manager:Game_Manager.isCount_Down";
    std::string out;
    std::ostringstream args;
    args << "--headless --verbose --scene TimedTest --fps 60 --frames 1400 --trace " << trace << " --watch " << kStatus
         << " --watch " << count;
    ASSERT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    auto t = read_trace(trace);
    auto started = watch_frames(t, count, true);
    auto failed = watch_frames(t, kStatus, 2);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(started[0], 150);  // 2.5 s after the level starts
    // The clock runs from the frame after it was switched on: 0 min 20 s later the level fails.
    EXPECT_EQ(failed[0] - (started[0] + 1), 20 * 60);
    EXPECT_EQ(first_log(t, "sb"), failed[0] + 1);
    EXPECT_NE(out.find("[debug] sb\n"), std::string::npos) << "--verbose shows the debug lines too";
    EXPECT_EQ(watch_frames(t, kStatus, 5).size(), 1u);
}

// The revive video through the host: the report respawns the bike at its last checkpoint, closes the
// offer and re-arms it 50 frames later.
TEST(Level1Run, TheReviveVideoReportRespawnsTheBikeAndReArms) {
    const std::string script = testing_support::temp_path("level1_video.json");
    const std::string trace = testing_support::temp_path("level1_video.jsonl");
    const char* label = "Canvas/FailedDialog/Box/LoadingText:Text.text";
    const char* armed = "Game_Manager:Game_Manager.isRespawn";
    std::ofstream(script) << R"({"events": [
        {"frame": 30, "axis": "Vertical", "value": 1.0},
        {"frame": 262, "axis": "Horizontal", "value": 1.0},
        {"frame": 380, "axis": "Horizontal", "value": 0.0},
        {"frame": 380, "axis": "Vertical", "value": 0.0},
        {"frame": 450, "click": "Canvas/FailedDialog/Box/WatchVideo"},
        {"frame": 460, "message": {"object": "AndroidObj", "method": "AdSuccessCallBack", "arg": "1"}}
    ]})";
    std::string out;
    std::ostringstream args;
    args << "--headless --scene Level1 --fps 60 --frames 520 --host none --input " << script << " --trace " << trace
         << " --watch " << label << " --watch " << armed << " --watch " << kStatus << " --watch " << kSpawn;
    ASSERT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    auto t = read_trace(trace);
    bool asked = false;
    for (auto& l : t)
        if (l.j.value("kind", "") == "host" && l.j.value("method", "") == "GameVideo1") asked = l.frame == 450;
    EXPECT_TRUE(asked);
    ASSERT_EQ(watch_frames(t, kSpawn, "CheckPoint1/Marker").size(), 1u);
    // The report arrives at the start of frame 460: the bike is back in play from its checkpoint.
    EXPECT_EQ(watch_frames(t, kStatus, 4).size(), 1u);
    EXPECT_EQ(watch_frames(t, kStatus, 0).back(), 460);
    // The label's animation runs in the closed offer, where it writes nothing.
    EXPECT_TRUE(watch_frames(t, label, "Loading.").empty());
    EXPECT_TRUE(watch_frames(t, label, "Video Not Found!").empty());
    EXPECT_EQ(watch_frames(t, armed, true).back(), 460 + 50);
}
