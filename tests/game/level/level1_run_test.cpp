// End to end: motocourse plays Level1 and the timed test level headless, from the command line (the
// ride through a checkpoint, a fall and the finish, and the revive video, are in the scene tests,
// driven by what the level shows).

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

}  // namespace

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
    // The game's debug lines (a prop's "coll" as it settles) are in the trace, not in the player's
    // terminal.
    EXPECT_GE(first_log(t, "coll"), 0);
    EXPECT_EQ(out.find("coll"), std::string::npos) << out;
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
