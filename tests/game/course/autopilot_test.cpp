// The autopilot rides motocourse's courses: the course of every piece without a fall, and waypoints
// that wait. (Every level ridden whole: tests/game/levels; a fall forced on it by the player's key,
// the respawn button it taps and the finish all the same: tests/game/scenes/level1_ride_test.cpp.)
#include <gtest/gtest.h>

#include <sstream>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/host.h"
#include "engine/ui/ui_system.h"
#include "game/course/autopilot.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"
#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace {

using testing_support::TraceLine;

const char* kStatus = "Game_Manager:Game_Manager.current_Status";

std::vector<TraceLine> ride(const std::string& scene, int frames) {
    const std::string trace = testing_support::temp_path("autopilot_" + scene + ".jsonl");
    std::ostringstream args;
    args << "--headless --autopilot --scene " << scene << " --fps 60 --frames " << frames << " --trace " << trace
         << " --watch " << kStatus;
    std::string out;
    EXPECT_EQ(testing_support::run_motocourse(args.str(), &out), 0) << out;
    return testing_support::read_trace(trace);
}

std::vector<std::string> checkpoints(const std::vector<TraceLine>& t) {
    std::vector<std::string> out;
    for (auto& l : t)
        if (l.kind() == "checkpoint") out.push_back(l.j.value("object", ""));
    return out;
}

int logs(const std::vector<TraceLine>& t, const std::string& text) {
    int n = 0;
    for (auto& l : t) n += l.kind() == "log" && l.j.value("text", "") == text;
    return n;
}

// Ramp, curves, a jump over a gap, a banked turn, steps, a plank, a seesaw, a falling bridge and
// the finish gate it rides through.
TEST(Autopilot, RidesEveryCoursePieceWithoutAFallAndThroughTheFinishGate) {
    auto t = ride("CourseKit", 2300);
    EXPECT_EQ(checkpoints(t),
              (std::vector<std::string>{"Course/CheckPoint1", "Course/CheckPoint2", "Course/CheckPoint3"}));
    EXPECT_EQ(logs(t, "111"), 0) << "the autopilot fell off the course";
    EXPECT_EQ(logs(t, "cg"), 1);
}

// Waypoints that wait: the rider stands still at the first for its two seconds, and leaves the
// second only when the bobbing platform beside it is in the window the line names.
TEST(Autopilot, StandsAtWaypointsThatWaitUntilTheyLetGo) {
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(e.get()));
    e->add_subsystem(std::make_unique<engine::UiSystem>(e.get()));
    e->add_subsystem(engine::AudioSystem::without_device());
    e->add_subsystem(std::make_unique<engine::NoneHost>());
    auto& pilot = static_cast<game::Autopilot&>(e->add_subsystem(std::make_unique<game::Autopilot>(e.get())));
    ASSERT_TRUE(e->load_scene_now("WaitCourse"));
    e.frames(10);
    auto* gm = game::Game_Manager::instance.get();
    ASSERT_NE(gm, nullptr);
    engine::SceneObject* bike = gm->current_car.get();
    ASSERT_NE(bike, nullptr);
    const float hold_z = 15, lift_z = 35;
    int still_at_hold = 0;
    float left_lift_at = -1;  // the platform's height above the waypoint when the rider went on
    bool was_waiting = false;
    for (int frame = 0; frame < 40 * 60 && gm->current_Status == game::GameStatus::Game_Play; ++frame) {
        e.frames(1);
        const float z = bike->transform().position().z;
        const float speed = bike->get_component<game::BikeControl>()->speed;
        if (std::abs(z - hold_z) < 3 && speed < 1) ++still_at_hold;
        const bool waiting = std::string(pilot.command().doing) == "waiting";
        if (was_waiting && !waiting && std::abs(z - lift_z) < 3)
            left_lift_at = e->find("Bob")->transform().position().y - 10;
        was_waiting = waiting;
    }
    EXPECT_GE(still_at_hold, 100);  // about two seconds at 60 frames a second, with the stop itself
    EXPECT_LE(still_at_hold, 200);
    EXPECT_GE(left_lift_at, 1.45f);
    EXPECT_LE(left_lift_at, 1.85f);
    EXPECT_EQ(gm->current_Status, game::GameStatus::Halt) << "the rider never reached the finish";
}

}  // namespace
