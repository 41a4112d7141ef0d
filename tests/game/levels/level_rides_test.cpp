// Every shipped level, ridden whole in the built game: the autopilot, which rides with the player's
// inputs only, finishes it (checkpoints in their order, one completion, the level's cash, within the
// clock of a timed level); holding the throttle and nothing else does not (the bike falls, is knocked
// off the course or runs out of time). New level files are picked up as they are added.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/common/scene_contract.h"
#include "level_ride.h"

namespace {

using level_ride::Options;
using level_ride::Result;

// What finishing pays (the scene name decides it); the last three levels pay nothing.
int cash_for(const std::string& level) {
    static const std::map<std::string, int> table{{"Level1", 5000},  {"Level2", 8000},  {"Level3", 12000},
                                                  {"Level4", 15000}, {"Level5", 18000}, {"Level6", 20000},
                                                  {"Level7", 25000}, {"Level8", 30000}, {"Level9", 35000}};
    auto it = table.find(level);
    return it == table.end() ? 0 : it->second;
}

class LevelRide : public testing::TestWithParam<std::string> {};

TEST_P(LevelRide, TheAutopilotFinishesIt) {
    const std::string level = GetParam();
    Options o;
    o.scene = level;
    o.autopilot = true;
    o.max_seconds = 240;
    const Result r = level_ride::ride(o);
    ASSERT_TRUE(r.loaded) << level << " did not load";
    ASSERT_EQ(r.completions, 1) << level << ": " << r.describe();
    EXPECT_EQ(r.cash_paid, cash_for(level));
    EXPECT_TRUE(r.next_unlocked) << level << ": finishing opens the next level";
    EXPECT_FALSE(r.clock_failed);
    if (r.timed) EXPECT_GT(r.clock_left, 0) << "finished with the clock at zero";

    // Every checkpoint gave its respawn point in the order the course line passes them (a respawn
    // gives the same point again, which is no new entry).
    std::vector<std::string> distinct;
    for (auto& s : r.spawns)
        if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
    std::vector<std::string> expected{game::contract::kStartCheckPointObject};
    expected.insert(expected.end(), r.course_checkpoints.begin(), r.course_checkpoints.end());
    EXPECT_EQ(distinct, expected) << level << ": " << r.describe();
    EXPECT_GE(r.course_checkpoints.size(), 2u) << level << ": a course of a minute or more has checkpoints along it";

    std::printf("%s: finished in %.1f s of level time (%d respawn offers)", level.c_str(), r.finish_seconds,
                r.respawn_offers);
    if (r.timed) std::printf(", %.0f s left of a %.0f s clock", r.clock_left, r.clock_seconds);
    std::printf("; checkpoints:");
    for (auto& s : distinct) std::printf(" %s", s.c_str());
    std::printf("\n");
}

TEST_P(LevelRide, HoldingTheThrottleAloneDoesNotFinishIt) {
    const std::string level = GetParam();
    Options o;
    o.scene = level;
    o.input_events = R"({"frame": 1, "key": "Up", "state": "down"})";
    o.stop_at_first_offer = true;
    o.max_seconds = 150;
    const Result r = level_ride::ride(o);
    ASSERT_TRUE(r.loaded) << level << " did not load";
    EXPECT_EQ(r.completions, 0) << level << " is finished by holding the throttle: " << r.describe();
    EXPECT_TRUE(r.respawn_offers > 0 || r.clock_failed) << level << ": " << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelRide, testing::ValuesIn(level_ride::shipped_levels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
