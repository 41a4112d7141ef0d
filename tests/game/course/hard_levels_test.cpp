// Level7 to Level12 ridden by the autopilot with the player's inputs: each reaches its finish once,
// passes its checkpoints in course order, pays what the level pays and, on the timed levels, beats
// its clock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/registry.h"
#include "support/test_engine.h"

namespace {

struct HardLevel {
    const char* scene;
    int frames;        // at 60 fps: room for the autopilot's time and a fall or two
    bool timed;
};

std::vector<engine::Json> ride(const HardLevel& level) {
    const std::string trace = testing_support::temp_path(std::string("hard_") + level.scene + ".jsonl");
    std::ostringstream args;
    args << "--headless --autopilot --scene " << level.scene << " --fps 60 --frames " << level.frames << " --trace "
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

TEST_P(HardLevels, TheAutopilotFinishesWithItsCheckpointsInOrder) {
    const HardLevel& level = GetParam();
    auto t = ride(level);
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
                         ::testing::Values(HardLevel{"Level7", 6000, false}, HardLevel{"Level8", 6300, false},
                                           HardLevel{"Level9", 9000, true}, HardLevel{"Level10", 10000, false},
                                           HardLevel{"Level11", 10000, false}, HardLevel{"Level12", 12500, true}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
