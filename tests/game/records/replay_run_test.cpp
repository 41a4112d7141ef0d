// End to end: a run of Level1 ridden by the autopilot, recorded, and its replay played by motocourse
// are the same run, frame by frame: the bike's place, the level's state and the cash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "support/test_engine.h"
#include "support/trace_driven.h"
#include "support/trace_lines.h"

namespace {

using testing_support::read_trace;
using testing_support::run_motocourse;
using testing_support::temp_path;

const char* kWatches[] = {"RedBike:Transform.position", "RedBike:Transform.rotation",
                          "Game_Manager:Game_Manager.current_Status", "data_utility:data_utility.total_cash",
                          "LevelRun:LevelRun.hundredths", "LevelRun:LevelRun.faults"};

std::string watch_args() {
    std::string args;
    for (const char* w : kWatches) args += std::string(" --watch ") + w;
    return args;
}

// The watched values of a trace, in order, each with its frame.
std::vector<std::tuple<long long, std::string, std::string>> watched(const std::string& trace) {
    std::vector<std::tuple<long long, std::string, std::string>> out;
    for (auto& l : read_trace(trace))
        if (l.kind() == "watch") out.emplace_back(l.frame, l.j["path"].get<std::string>(), l.j["value"].dump());
    return out;
}

TEST(Replay, AnAutopilotRunOfLevel1AndItsReplayAreTheSameRunFrameByFrame) {
    const std::string replay = temp_path("level1_replay.json");
    const std::string ridden = temp_path("level1_ridden.jsonl");
    const std::string replayed = temp_path("level1_replayed.jsonl");
    const int frames = 4500;  // the autopilot finishes Level1 in about 64 s of riding
    const std::string best_replay = temp_path("user") + "/data/motocourse/replays/Level1.best.json";
    std::string out;
    ASSERT_EQ(run_motocourse("--headless --autopilot --scene Level1 --fps 60 --frames " + std::to_string(frames) +
                                 " --record " + replay + " --trace " + ridden + watch_args(),
                             &out),
              0)
        << out;
    ASSERT_EQ(run_motocourse("--headless --replay " + replay + " --frames " + std::to_string(frames) + " --trace " +
                                 replayed + watch_args(),
                             &out),
              0)
        << out;

    const auto a = watched(ridden);
    const auto b = watched(replayed);
    // The run means something: the bike went all the way, and the level finished (Halt) and paid.
    size_t moves = 0;
    bool finished = false;
    for (auto& [frame, path, value] : a) {
        moves += path == kWatches[0];
        finished = finished || (path == kWatches[2] && value == "5");
    }
    EXPECT_GT(moves, 400u);
    ASSERT_TRUE(finished) << "the autopilot did not finish Level1";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i << " of the watches";

    // The finished run also left the level's own replay, the same input up to the finish, but no
    // personal best: the autopilot's time is not the player's.
    EXPECT_FALSE(std::filesystem::exists(best_replay));
    const std::string kept = temp_path("user") + "/data/motocourse/replays/Level1.json";
    ASSERT_TRUE(std::filesystem::exists(kept));
    auto whole = nlohmann::json::parse(testing_support::read_file(replay))["events"];
    auto level = nlohmann::json::parse(testing_support::read_file(kept))["events"];
    ASSERT_FALSE(level.empty());
    ASSERT_LE(level.size(), whole.size());
    for (size_t i = 0; i < level.size(); ++i) EXPECT_EQ(level[i], whole[i]) << i;
}

}  // namespace

namespace {

// The ghost's switch in the menu's settings turns it off, and the choice is kept for the next start.
// SETTINGS is tapped once the menu takes clicks, and GHOST on the panel it opens at once.
TEST(GhostSwitch, TheSettingsTurnTheGhostOffAndTheChoiceIsKept) {
    const std::string config = temp_path("user") + "/config/motocourse/settings.json";
    std::filesystem::remove(config);
    const char* gate = "MenuManager:Menu_Manager.isClickable";
    const char* label = "Canvas/Settings/Box/Ghost/Label:Text.text";
    const std::string args = std::string("--headless --scene Menu --fps 60 --watch ") + gate + " --watch " + label;
    const testing_support::TraceStep settings{
        "open menu", [=](auto& t, long long after) { return testing_support::watch_after(t, gate, true, after); },
        R"("click": "Canvas/Menu/Settings")", 3 * 60};
    {
        testing_support::TraceDrivenRun run("ghost_switch", args);
        ASSERT_TRUE(run.play({settings,
                              {"SETTINGS played", [](auto&, long long after) { return after; },
                               R"("click": "Canvas/Settings/Box/Ghost")", 1}},
                             5));
        EXPECT_EQ(testing_support::watch_frames(run.trace, label, "GHOST: OFF"), std::vector<long long>{run.played[1]});
    }
    auto kept = nlohmann::json::parse(testing_support::read_file(config));
    EXPECT_EQ(kept["records"]["ghost"], false);

    // The next start reads it: the switch shows it as soon as the settings open.
    testing_support::TraceDrivenRun again("ghost_switch_again", args);
    ASSERT_TRUE(again.play({settings}, 5));
    EXPECT_EQ(testing_support::watch_frames(again.trace, label, "GHOST: OFF"), std::vector<long long>{again.played[0]});
    std::filesystem::remove(config);
}

}  // namespace
