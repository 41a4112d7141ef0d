// The autopilot rides motocourse's levels with the player's inputs: Level1 to its finish with every
// checkpoint in order and one completion, the course of every piece without a fall, and a fall
// forced on it by a player's key ends in a tap of the respawn button and a finish all the same.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/registry.h"
#include "support/test_engine.h"

namespace {

struct Line {
    long long frame;
    engine::Json j;
};

std::vector<Line> ride(const std::string& scene, int frames, const std::string& script = "") {
    const std::string trace = testing_support::temp_path("autopilot_" + scene + ".jsonl");
    std::ostringstream args;
    args << "--headless --autopilot --scene " << scene << " --fps 60 --frames " << frames << " --trace " << trace
         << " --watch Game_Manager:Game_Manager.current_Status";
    if (!script.empty()) {
        const std::string file = testing_support::temp_path("autopilot_script.json");
        std::ofstream(file) << script;
        args << " --input " << file;
    }
    std::string out;
    EXPECT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    std::vector<Line> lines;
    std::ifstream in(trace);
    std::string text;
    while (std::getline(in, text)) {
        auto j = engine::Json::parse(text, nullptr, false);
        if (!j.is_discarded()) lines.push_back({j.value("frame", 0LL), j});
    }
    return lines;
}

std::vector<std::string> checkpoints(const std::vector<Line>& t) {
    std::vector<std::string> out;
    for (auto& l : t)
        if (l.j.value("kind", "") == "checkpoint") out.push_back(l.j.value("object", ""));
    return out;
}

std::vector<long long> frames_of(const std::vector<Line>& t, const std::string& kind, const std::string& key,
                                 const engine::Json& value) {
    std::vector<long long> out;
    for (auto& l : t)
        if (l.j.value("kind", "") == kind && l.j.contains(key) && l.j[key] == value) out.push_back(l.frame);
    return out;
}

TEST(Autopilot, FinishesLevel1WithEveryCheckpointInOrderAndOneCompletion) {
    auto t = ride("Level1", 700);
    EXPECT_EQ(checkpoints(t),
              (std::vector<std::string>{"CheckPoint1", "RepositionPoint1", "CheckPoint2", "RepositionPoint2"}));
    EXPECT_EQ(frames_of(t, "log", "text", "cg").size(), 1u);
    EXPECT_EQ(frames_of(t, "watch", "value", 5).size(), 1u);
    EXPECT_TRUE(frames_of(t, "log", "text", "111").empty()) << "the autopilot fell off Level1";
}

// A player holding Right for a second pushes the bike off the road; the rider takes the respawn
// offer by its button, rides on from the checkpoint and finishes.
TEST(Autopilot, TakesTheRespawnOfferByItsButtonAndRidesOn) {
    auto t = ride("Level1", 1400, R"({"events": [{"frame": 230, "key": "Right", "state": "down"},
                                                 {"frame": 300, "key": "Right", "state": "up"}]})");
    auto offers = frames_of(t, "watch", "value", 4);
    ASSERT_EQ(offers.size(), 1u);
    auto riding = frames_of(t, "watch", "value", 0);
    ASSERT_GE(riding.size(), 2u);
    EXPECT_GT(riding[1], offers[0]);
    EXPECT_LE(riding[1] - offers[0], 10);  // a tap, not a wait for the fade panel
    auto cps = checkpoints(t);
    ASSERT_GE(cps.size(), 2u);
    EXPECT_EQ(cps.front(), "CheckPoint1");
    EXPECT_EQ(cps.back(), "RepositionPoint2");
    EXPECT_EQ(frames_of(t, "log", "text", "cg").size(), 1u);
}

// Ramp, curves, a jump over a gap, a banked turn, steps, a plank, a seesaw and a falling bridge.
TEST(Autopilot, RidesEveryCoursePieceWithoutAFall) {
    auto t = ride("CourseKit", 1900);
    EXPECT_EQ(checkpoints(t),
              (std::vector<std::string>{"Course/CheckPoint1", "Course/CheckPoint2", "Course/CheckPoint3"}));
    EXPECT_TRUE(frames_of(t, "log", "text", "111").empty()) << "the autopilot fell off the course";
}

}  // namespace
