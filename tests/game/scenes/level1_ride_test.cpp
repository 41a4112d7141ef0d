// End to end: Level1 as the program starts it, ridden by the autopilot with the player's inputs. The
// bike rides from "StartCheckPoint" through the first checkpoint, is turned off the course by the
// player's Right key and falls onto the world's floor, the rider takes the respawn offer by its
// button, rides on from that checkpoint through the finish, and the level pays and unlocks. And the
// revive video, asked for by its button and reported by the host.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"
#include "scene_game.h"
#include "support/trace_lines.h"

using scene_testing::SceneGame;
using testing_support::first_log;
using testing_support::host_frames;
using testing_support::read_trace;
using testing_support::watch_frames;

namespace {

const char* kStatus = "Game_Manager:Game_Manager.current_Status";
const char* kSpawn = "RedBike:BikeControl.spawn_point";
const char* kCash = "data_utility:data_utility.total_cash";
const char* kUnlock = "data_utility:data_utility.level2";
const char* kNext = "Game_Manager:Game_Manager.next_level";
const char* kArmed = "Game_Manager:Game_Manager.isRespawn";
const char* kVideoLabel = "Canvas/FailedDialog/Box/LoadingText:Text.text";

TEST(Level1Run, CheckpointFallRespawnAndFinish) {
    const std::string trace = testing_support::temp_path("level1_ride.jsonl");
    SceneGame g("Level1", {}, {1280, 720},
                {"--autopilot", "--trace", trace, "--watch", kStatus, "--watch", kSpawn, "--watch", kCash, "--watch", kUnlock,
                 "--watch", kNext});
    auto& gm = *g.e().find_object_of_type<game::Game_Manager>();
    auto status = [&] { return gm.current_Status; };
    auto right = [&](bool down) { g.input([down](engine::Input& in) { in.set_key(engine::Key::Right, down); }); };
    ASSERT_TRUE(g.frames_until([&] { return gm.current_car.get() != nullptr; }, 60));
    auto& bike = *gm.current_car->get_component<game::BikeControl>();
    auto& checkpoint = g.at("Course/CheckPoint1/Marker").transform();

    // The autopilot rides with the player's inputs until the first checkpoint is the respawn point.
    ASSERT_TRUE(g.frames_until([&] { return bike.spawn_point.get() == &checkpoint; }, 40 * 60))
        << "the bike never passed CheckPoint1";
    ASSERT_EQ(status(), game::GameStatus::Game_Play);
    // The player holds Right: off the deck, until the offer is up.
    right(true);
    ASSERT_TRUE(g.frames_until([&] { return status() == game::GameStatus::Game_Revive; }, 20 * 60))
        << "the bike never fell off the course";
    right(false);
    // The rider taps RESPAWN: back in play at the checkpoint.
    ASSERT_TRUE(g.frames_until([&] { return status() == game::GameStatus::Game_Play; }, 10 * 60));
    EXPECT_LT(glm::distance(bike.transform().position(), checkpoint.position()), 1.0f);
    const long long respawned = g.e().frame_count();

    // On from the checkpoint to the finish.
    ASSERT_TRUE(g.frames_until([&] { return status() == game::GameStatus::Halt; }, 90 * 60))
        << "the bike did not reach the finish";
    g.frames(10);
    ASSERT_TRUE(g.finish_trace());
    auto t = read_trace(trace);

    // The trace tells the same story in order: start, checkpoint, one offer, play again, the finish.
    auto at_start = watch_frames(t, kSpawn, "StartCheckPoint");
    auto at_cp1 = watch_frames(t, kSpawn, "Course/CheckPoint1/Marker");
    auto revive = watch_frames(t, kStatus, 4);
    auto play = watch_frames(t, kStatus, 0);
    ASSERT_EQ(at_start.size(), 1u);
    ASSERT_EQ(at_cp1.size(), 1u);
    ASSERT_EQ(revive.size(), 1u) << "one offer, whatever the bike keeps asking";
    EXPECT_LT(at_start[0], at_cp1[0]);
    EXPECT_LT(at_cp1[0], revive[0]) << "the checkpoint is passed before the fall";
    EXPECT_GE(first_log(t, "111"), revive[0]);
    ASSERT_GE(play.size(), 2u);
    EXPECT_GT(play.back(), revive[0]);
    EXPECT_LE(play.back(), respawned);
    EXPECT_LE(play.back() - revive[0], 10) << "the autopilot taps RESPAWN, it does not wait for the fade panel";
    int passed_after = 0;  // checkpoints passed once back in play
    for (auto& l : t) passed_after += l.kind() == "checkpoint" && l.frame > play.back();
    EXPECT_GE(passed_after, 2);

    // The finish: completion, the interstitial log line, the unlock and the cash, once each.
    // (Game_Complete itself lives for less than a frame: the watch sees the Halt that follows.)
    auto halt = watch_frames(t, kStatus, 5);
    const long long cg = first_log(t, "cg");
    ASSERT_GT(cg, respawned);
    ASSERT_EQ(halt.size(), 1u);
    EXPECT_EQ(halt[0], cg);
    EXPECT_EQ(watch_frames(t, kCash, 5000), std::vector<long long>{cg});
    EXPECT_EQ(watch_frames(t, kUnlock, 1).size(), 1u);  // open from the start, and it stays so
    EXPECT_EQ(watch_frames(t, kNext, "Level2").size(), 1u);
}

// The revive video through the host: the player rides off the deck before the first checkpoint,
// taps WATCH VIDEO once it is offered, and the host's report of the watched video puts the bike back
// at the start, closes the offer and re-arms it 50 frames later.
TEST(Level1Run, TheReviveVideoReportRespawnsTheBikeAndReArms) {
    const std::string trace = testing_support::temp_path("level1_video.jsonl");
    SceneGame g("Level1", {}, {1280, 720},
                {"--host", "none", "--trace", trace, "--watch", kVideoLabel, "--watch", kArmed, "--watch", kStatus,
                 "--watch", kSpawn});
    auto& gm = *g.e().find_object_of_type<game::Game_Manager>();
    auto status = [&] { return gm.current_Status; };
    auto keys = [&](bool up, bool right) {
        g.input([=](engine::Input& in) {
            in.set_key(engine::Key::Up, up);
            in.set_key(engine::Key::Right, right);
        });
    };
    ASSERT_TRUE(g.frames_until([&] { return gm.current_car.get() != nullptr; }, 60));
    auto& bike = *gm.current_car->get_component<game::BikeControl>();
    auto& start = g.at("StartCheckPoint").transform();
    ASSERT_TRUE(g.frames_until([&] { return bike.spawn_point.get() == &start; }, 60));

    // Throttle and hard right from the start: off the deck long before the first checkpoint.
    keys(true, false);
    ASSERT_TRUE(g.frames_until([&] { return bike.speed > 30; }, 10 * 60));
    keys(true, true);
    ASSERT_TRUE(g.frames_until([&] { return status() == game::GameStatus::Game_Revive; }, 20 * 60))
        << "the bike never fell off the course";
    keys(false, false);
    ASSERT_EQ(bike.spawn_point.get(), &start) << "it fell before the first checkpoint";
    const long long offered = g.e().frame_count();

    g.await("Canvas/FailedDialog/Box/WatchVideo", 10 * 60);
    g.tap("Canvas/FailedDialog/Box/WatchVideo");
    const long long tapped = g.e().frame_count();
    g.frames(10);
    EXPECT_EQ(status(), game::GameStatus::Game_Revive) << "the offer waits for the host's report";

    g.e().post_message("AndroidObj", "AdSuccessCallBack", std::string("1"));
    g.frames(1);
    const long long reported = g.e().frame_count();
    EXPECT_EQ(status(), game::GameStatus::Game_Play);
    EXPECT_LT(glm::distance(bike.transform().position(), start.position()), 1.0f) << "back at the start";
    g.frames(60);
    ASSERT_TRUE(g.finish_trace());
    auto t = read_trace(trace);

    auto asked = host_frames(t, "GameVideo1");
    ASSERT_EQ(asked.size(), 1u) << "one video asked for, by the tap";
    EXPECT_GT(asked[0], offered);
    EXPECT_LE(asked[0], tapped);
    auto revive = watch_frames(t, kStatus, 4);
    ASSERT_EQ(revive.size(), 1u);
    EXPECT_EQ(watch_frames(t, kStatus, 0).back(), reported);
    EXPECT_TRUE(watch_frames(t, kSpawn, "Course/CheckPoint1/Marker").empty());
    // The label's animation runs in the closed offer, where it writes nothing.
    EXPECT_TRUE(watch_frames(t, kVideoLabel, "Loading.").empty());
    EXPECT_TRUE(watch_frames(t, kVideoLabel, "Video Not Found!").empty());
    EXPECT_EQ(watch_frames(t, kArmed, true).back(), reported + 50);
    EXPECT_GE(first_log(t, "111"), revive[0]) << "the game's debug line as the offer opens";
}

}  // namespace
