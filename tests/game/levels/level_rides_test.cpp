// Every shipped level, checked and ridden whole in the built game: it holds what a level needs; the
// autopilot, which rides with the player's inputs only and takes the respawn offer after a fall,
// finishes it (checkpoints in their order and not too far apart, one completion, the level's cash,
// within the clock of a timed level, a clock that leaves a good rider some time in hand, and a medal
// when the level has medal times); holding the throttle and nothing else does not (the bike falls,
// is knocked off the course, runs out of time or is held by a wall on the course, and never stands
// stuck where nothing brings it back). New level files are picked up as they are added.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/common/scene_contract.h"
#include "game/course/level_contract.h"
#include "level_ride.h"
#include "support/test_engine.h"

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

// A good rider needs one to two and a half minutes for a course, and meets a checkpoint every 20 to
// 30 s; the autopilot is slower (and its falls count), so the limits of its ride are wider.
constexpr double kShortestRide = 50, kLongestRide = 240, kLongestWithoutCheckpoint = 45;

class LevelRide : public testing::TestWithParam<std::string> {};

TEST_P(LevelRide, HoldsWhatALevelNeeds) {
    testing_support::TestEngine e;
    for (auto& f : game::check_level_scene(e.get(), GetParam())) ADD_FAILURE() << f.text();
}

TEST_P(LevelRide, TheAutopilotFinishesIt) {
    const std::string level = GetParam();
    Options o;
    o.scene = level;
    o.autopilot = true;
    o.max_seconds = kLongestRide + 20;
    const Result r = level_ride::ride(o);
    ASSERT_TRUE(r.loaded) << level << " did not load";
    ASSERT_EQ(r.completions, 1) << level << ": " << r.describe();
    EXPECT_EQ(r.cash_paid, cash_for(level));
    EXPECT_TRUE(r.next_unlocked) << level << ": finishing opens the next level";
    EXPECT_FALSE(r.clock_failed);
    EXPECT_GE(r.finish_seconds, kShortestRide) << level << " is over too soon";
    EXPECT_LE(r.finish_seconds, kLongestRide) << level << " is too long";

    // Every checkpoint gave its respawn point in the order the course line passes them (a respawn
    // gives the same point again, which is no new entry), and none is further from the one before
    // (or the finish) than a rider should go without one.
    std::vector<std::string> spawns;
    std::vector<double> at;
    for (size_t i = 0; i < r.spawns.size(); ++i)
        if (spawns.empty() || spawns.back() != r.spawns[i]) {
            spawns.push_back(r.spawns[i]);
            at.push_back(r.spawn_seconds[i]);
        }
    std::vector<std::string> expected{game::contract::kStartCheckPointObject};
    expected.insert(expected.end(), r.course_checkpoints.begin(), r.course_checkpoints.end());
    EXPECT_EQ(spawns, expected) << level << ": " << r.describe();
    EXPECT_GE(r.course_checkpoints.size(), 2u) << level << ": a course of a minute or more has checkpoints along it";
    // The reposition points too, each in its turn: a stuck bike goes back to the last one passed.
    std::vector<std::string> repositions{game::contract::kStartCheckPointObject};
    repositions.insert(repositions.end(), r.course_repositions.begin(), r.course_repositions.end());
    std::vector<std::string> given;
    for (auto& p : r.repositions)
        if (given.empty() || given.back() != p) given.push_back(p);
    EXPECT_EQ(given, repositions) << level << ": " << r.describe();
    at.push_back(r.finish_seconds);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_LE(at[i] - at[i - 1], kLongestWithoutCheckpoint)
            << level << ": " << at[i] - at[i - 1] << " s of riding after " << spawns[i - 1];

    // The autopilot rides cleanly but never fast: a level's medal times give it a medal.
    if (r.has_medal_times)
        EXPECT_NE(r.medal, game::records::Medal::None)
            << level << ": the autopilot's " << r.run_hundredths / 100.0 << " s earns no medal";

    // The clock gives a good rider about a third more than the autopilot needs, and a minute at the
    // least, so that its warning at 40 s left means "hurry".
    if (r.timed) {
        EXPECT_GT(r.clock_left, 0) << "finished with the clock at zero";
        EXPECT_GE(r.clock_seconds, 60) << level;
        const float used = r.clock_seconds - r.clock_left;  // the clock starts a little after the level
        EXPECT_GE(r.clock_seconds, 1.2f * used) << level << ": the clock leaves no time in hand";
        EXPECT_LE(r.clock_seconds, 1.5f * used) << level << ": the clock never presses";
    }

    std::printf("%s: finished in %.1f s of level time (%.2f s on the run clock, %s), %d falls", level.c_str(),
                r.finish_seconds, r.run_hundredths / 100.0, game::records::medal_name(r.medal), r.respawn_offers);
    if (r.timed) std::printf(", %.0f s left of a %.0f s clock", r.clock_left, r.clock_seconds);
    std::printf("; %.0f m of course line; checkpoints:", r.line_length);
    for (size_t i = 0; i < spawns.size(); ++i) std::printf(" %s (%.1f s)", spawns[i].c_str(), at[i]);
    std::printf("\n");
}

TEST_P(LevelRide, HoldingTheThrottleAloneDoesNotFinishIt) {
    const std::string level = GetParam();
    Options o;
    o.scene = level;
    o.input_events = R"({"frame": 1, "key": "Up", "state": "down"})";
    o.stop_at_first_offer = true;
    o.stall_seconds = 8;
    o.max_seconds = kLongestRide;
    const Result r = level_ride::ride(o);
    ASSERT_TRUE(r.loaded) << level << " did not load";
    EXPECT_EQ(r.completions, 0) << level << " is finished by holding the throttle: " << r.describe();
    EXPECT_FALSE(r.stalled) << level << ": the bike is stuck where no \"ContBounds\" brings it back: " << r.describe();
    EXPECT_TRUE(r.respawn_offers > 0 || r.clock_failed || r.held_on_course) << level << ": " << r.describe();
}

// A rider who steers off the course anywhere is brought back: put down at a handful of points along
// the course line and ridden off an edge, the bike meets the respawn offer within seconds of leaving
// the course, or is stopped on it by a wall or a rail, or a banked wall turns it along the course; it
// is never left lying where nothing brings it back.
TEST_P(LevelRide, RidingOffAnEdgeAnywhereBringsTheRespawnOffer) {
    const std::string level = GetParam();
    const auto falls = level_ride::falls_off_the_edges(level, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f});
    ASSERT_EQ(falls.size(), 5u) << level << " did not start";
    for (const auto& f : falls) {
        const std::string where = level + ", " + std::to_string(static_cast<int>(f.along)) + " m along the line";
        EXPECT_TRUE(f.offer_after >= 0 || f.on_course)
            << where << ": the bike ridden off at (" << f.from.x << ", " << f.from.y << ", " << f.from.z
            << ") ended at (" << f.last.x << ", " << f.last.y << ", " << f.last.z << "), " << f.left_on
            << ", where nothing brings it back";
        std::printf("%s: off at %.0f m, %s\n", level.c_str(), f.along,
                    f.offer_after >= 0 ? ("the offer after " + std::to_string(f.offer_after).substr(0, 4) + " s").c_str()
                                       : f.on_course ? "stopped on the course" : "left lying");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelRide, testing::ValuesIn(level_ride::shipped_levels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
