// Level7 to Level12 ridden by the autopilot with the player's inputs: each reaches its finish once,
// passes its checkpoints in course order, pays what the level pays and, on the timed levels, beats
// its clock.
//
// A whole ride is two to three minutes of level time, about 3 s of a release build's time but
// several minutes under the sanitizers, which run the game some 30 times slower: there the rides
// stop once the bike is past the first checkpoint, which still proves each level loads, starts and
// carries its line through its first section, and the release build rides them to the finish.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/registry.h"
#include "support/test_engine.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWholeRides = false;
#else
constexpr bool kWholeRides = true;
#endif

struct HardLevel {
    const char* scene;
    int frames;        // at 60 fps: room for the autopilot's time and a fall or two
    bool timed;
};

void PrintTo(const HardLevel& level, std::ostream* os) { *os << level.scene; }

// The first checkpoint of every level is within this of the start.
constexpr int kFirstSectionFrames = 25 * 60;

std::vector<engine::Json> ride(const HardLevel& level, int frames) {
    const std::string trace = testing_support::temp_path(std::string("hard_") + level.scene + ".jsonl");
    std::ostringstream args;
    args << "--headless --autopilot --scene " << level.scene << " --fps 60 --frames " << frames << " --trace "
         << trace << " --watch Game_Manager:Game_Manager.current_Status --watch data_utility:data_utility.total_cash";
    std::string out;
    EXPECT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    std::vector<engine::Json> lines;
    std::ifstream in(trace);
    std::string text;
    while (std::getline(in, text)) {
        auto j = engine::Json::parse(text, nullptr, false);
        if (!j.is_discarded()) lines.push_back(j);
    }
    return lines;
}

class HardLevels : public ::testing::TestWithParam<HardLevel> {};

TEST_P(HardLevels, TheAutopilotRidesPastTheFirstCheckpointWithoutAFall) {
    const HardLevel& level = GetParam();
    bool first = false;
    int offers = 0;
    for (auto& j : ride(level, kFirstSectionFrames)) {
        const std::string kind = j.value("kind", "");
        if (kind == "checkpoint" && j.value("object", "").ends_with("CheckPoint1")) first = true;
        if (kind == "watch" && j.value("path", "").find("current_Status") != std::string::npos && j["value"] == 4)
            ++offers;
    }
    EXPECT_TRUE(first) << level.scene << ": the first checkpoint is not reached in " << kFirstSectionFrames / 60 << " s";
    EXPECT_EQ(offers, 0) << level.scene << ": a fall before the first checkpoint";
}

TEST_P(HardLevels, TheAutopilotFinishesWithItsCheckpointsInOrder) {
    if (!kWholeRides) GTEST_SKIP() << "whole rides take minutes under the sanitizers; the release build rides them";
    const HardLevel& level = GetParam();
    auto t = ride(level, level.frames);
    int completions = 0, failures = 0;
    long long cash = 0;
    std::vector<std::string> first_passes;
    for (auto& j : t) {
        const std::string kind = j.value("kind", "");
        if (kind == "log" && j.value("text", "") == "cg") ++completions;
        if (kind == "watch" && j.value("path", "").find("current_Status") != std::string::npos && j["value"] == 2) ++failures;
        if (kind == "watch" && j.value("path", "").find("total_cash") != std::string::npos && j["value"].is_number())
            cash = j["value"].get<long long>();
        if (kind == "checkpoint") {
            const std::string cp = j.value("object", "");
            if (std::find(first_passes.begin(), first_passes.end(), cp) == first_passes.end()) first_passes.push_back(cp);
        }
    }
    EXPECT_EQ(completions, 1) << level.scene;
    EXPECT_EQ(failures, 0) << level.scene << ": the clock ran out or the rider gave up";
    ASSERT_GE(first_passes.size(), 4u) << level.scene;
    // Checkpoints are numbered along the course; respawn points and reposition points each in order.
    for (const char* kind : {"CheckPoint", "RepositionPoint"}) {
        int last = 0;
        for (auto& cp : first_passes) {
            auto at = cp.find(kind);
            if (at == std::string::npos) continue;
            const int n = std::stoi(cp.substr(at + std::string(kind).size()));
            EXPECT_EQ(n, last + 1) << level.scene << ": " << cp << " out of order";
            last = n;
        }
    }
    const std::string name = level.scene;
    const long long pays = name == "Level7" ? 25000 : name == "Level8" ? 30000 : name == "Level9" ? 35000 : 0;
    EXPECT_EQ(cash, pays) << level.scene;
}

INSTANTIATE_TEST_SUITE_P(Levels, HardLevels,
                         ::testing::Values(HardLevel{"Level7", 8400, false}, HardLevel{"Level8", 9000, false},
                                           HardLevel{"Level9", 9000, true}, HardLevel{"Level10", 10000, false},
                                           HardLevel{"Level11", 10000, false}, HardLevel{"Level12", 12500, true}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
