// The ghost's track: what it shows at a run time, and its file.

#include <gtest/gtest.h>

#include "game/records/ghost.h"

namespace {

using game::records::GhostPose;
using game::records::GhostTrack;

GhostPose pose(long long step, float x) {
    GhostPose p;
    p.step = step;
    p.position = {x, 0.1f * x, -x};
    p.rotation = glm::normalize(engine::Quat(1, 0, 0.01f * x, 0));
    p.body = glm::normalize(engine::Quat(1, 0, 0, 0.02f * x));
    return p;
}

TEST(GhostTrack, ShowsTheFrameOfTheSameRunTimeAndBlendsWhereTheRecordingSkipped) {
    GhostTrack t;
    // Frames of 1/60 s over steps of 1/50 s: every sixth frame took no step; a slow frame took two.
    t.poses = {pose(1, 1), pose(2, 2), pose(2, 2.5f), pose(3, 3), pose(5, 5)};
    EXPECT_EQ(t.pose_at(2, 0), t.poses[1]);
    EXPECT_EQ(t.pose_at(2, 1), t.poses[2]);  // the second frame at that time
    EXPECT_EQ(t.pose_at(2, 7), t.poses[2]);  // a player with more frames there holds the last
    EXPECT_EQ(t.pose_at(0, 0), t.poses[0]);  // before the run: at the start
    EXPECT_EQ(t.pose_at(99, 0), t.poses[4]); // after the finish: there
    const GhostPose mid = t.pose_at(4, 0);
    EXPECT_EQ(mid.step, 4);
    EXPECT_FLOAT_EQ(mid.position.x, 4);
    EXPECT_FLOAT_EQ(mid.position.z, -4);
}

TEST(GhostTrack, TheFileGivesBackEveryPoseExactly) {
    GhostTrack t;
    t.level = "Level1";
    t.vehicle = 7;
    t.hundredths = 3124;
    for (int i = 0; i < 50; ++i) t.poses.push_back(pose(i / 2, 0.1f * static_cast<float>(i) + 1e-7f * static_cast<float>(i * i)));
    std::string error;
    auto back = GhostTrack::parse(t.to_text(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->level, "Level1");
    EXPECT_EQ(back->vehicle, 7);
    EXPECT_EQ(back->hundredths, 3124);
    EXPECT_EQ(back->poses, t.poses);
}

TEST(GhostTrack, AFileThatIsNotAGhostIsRefused) {
    const char* bad[] = {
        R"({"version": 1, "level": "Level1", "vehicle": 0, "time": 3, "poses": [[2,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0],[1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0]]})",
        R"({"version": 1, "level": "Level1", "vehicle": 0, "time": 3, "poses": [[1,0,0]]})",
        R"({"version": 1, "level": "Level1", "vehicle": 0, "time": 3, "poses": [[1,1e300,0,0,1,0,0,0,1,0,0,0,1,0,0,0]]})",
        R"({"version": 1, "level": "Level1", "vehicle": 0, "time": 3, "poses": [[1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,)",
        R"({"version": 9, "level": "Level1", "vehicle": 0, "time": 3, "poses": []})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(GhostTrack::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
