// The autopilot rides motocourse's courses: the course of every piece without a fall, and waypoints
// that wait. (Every level ridden whole: tests/game/levels; a fall forced on it by the player's key,
// the respawn button it taps and the finish all the same: tests/game/scenes/level1_ride_test.cpp.)
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/wheel_collider.h"
#include "engine/platform/host.h"
#include "engine/ui/ui_system.h"
#include "game/course/autopilot.h"
#include "game/course/course_line.h"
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

// An engine with what a level needs to be ridden in this process, and the autopilot to ride it.
game::Autopilot& ridden_by_the_autopilot(testing_support::TestEngine& e) {
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(e.get()));
    e->add_subsystem(std::make_unique<engine::UiSystem>(e.get()));
    e->add_subsystem(engine::AudioSystem::without_device());
    e->add_subsystem(std::make_unique<engine::NoneHost>());
    return static_cast<game::Autopilot&>(e->add_subsystem(std::make_unique<game::Autopilot>(e.get())));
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

// Waypoints that wait: the rider stands still at the first for its two seconds, leaves the second
// only when the bobbing platform beside it is in the window the line names, and the third as the
// tip of a turning blade beside it swings forward into its window from behind.
TEST(Autopilot, StandsAtWaypointsThatWaitUntilTheyLetGo) {
    testing_support::TestEngine e;
    auto& pilot = ridden_by_the_autopilot(e);
    ASSERT_TRUE(e->load_scene_now("WaitCourse"));
    e.frames(10);
    auto* gm = game::Game_Manager::instance.get();
    ASSERT_NE(gm, nullptr);
    engine::SceneObject* bike = gm->current_car.get();
    ASSERT_NE(bike, nullptr);
    const float hold_z = 15, lift_z = 35, sweep_z = 55;
    int still_at_hold = 0;
    float left_lift_at = -1;  // the platform's height above the waypoint when the rider went on
    float left_sweep_at = -1;  // how far ahead of its waypoint the blade's tip was then
    bool was_waiting = false;
    for (int frame = 0; frame < 40 * 60 && gm->current_Status == game::GameStatus::Game_Play; ++frame) {
        e.frames(1);
        const float z = bike->transform().position().z;
        const float speed = bike->get_component<game::BikeControl>()->speed;
        if (std::abs(z - hold_z) < 3 && speed < 1) ++still_at_hold;
        const bool waiting = std::string(pilot.command().doing) == "waiting";
        if (was_waiting && !waiting && std::abs(z - lift_z) < 3)
            left_lift_at = e->find("Bob")->transform().position().y - 10;
        if (was_waiting && !waiting && std::abs(z - sweep_z) < 3)
            left_sweep_at = e->find_by_path("Sweeper/Blade/Tip1")->transform().position().z - sweep_z;
        was_waiting = waiting;
    }
    EXPECT_GE(still_at_hold, 100);  // about two seconds at 60 frames a second, with the stop itself
    EXPECT_LE(still_at_hold, 200);
    EXPECT_GE(left_lift_at, 1.45f);
    EXPECT_LE(left_lift_at, 1.85f);
    // Into the window of 2 to 3 m from below: at its near edge, a frame's sweep at most past it.
    EXPECT_GE(left_sweep_at, 1.95f);
    EXPECT_LE(left_sweep_at, 2.25f);
    EXPECT_EQ(gm->current_Status, game::GameStatus::Halt) << "the rider never reached the finish";
}

// A wait is measured on the axis the point names, in the frame of the object it stands at: here a
// gate turned to face +x, so ahead of it is +x and right of it is -z.
TEST(CourseLine, MeasuresAWaitOnTheAxisItNamesInItsPointsFrame) {
    testing_support::TestEngine e;
    auto& gate = e->create_object("Gate");
    gate.transform().set_position({10, 1, 0});
    gate.transform().set_rotation(engine::euler(0, 90, 0));
    auto& tip = e->create_object("Tip");
    tip.transform().set_position({12, 4, -1});
    game::CoursePoint p;
    p.at.reset(&gate.transform());
    p.wait_for.reset(&tip.transform());
    const std::pair<const char*, float> axes[] = {{"up", 3}, {"along", 2}, {"across", 1}};
    for (auto [axis, expected] : axes) {
        p.wait_axis = axis;
        EXPECT_NEAR(p.wait_coordinate(gate.transform().position()), expected, 1e-4f) << axis;
    }
}

TEST(CourseLine, RefusesAWaitOnAnAxisItCannotMeasure) {
    testing_support::TestEngine e;
    const char* bad[] = {R"({"at": "A", "wait_for": "A", "wait_axis": "sideways"})", R"({"at": "A", "wait_axis": "across"})"};
    for (const char* point : bad) {
        auto doc = engine::Json::parse(R"({"objects": [{"name": "A"}, {"name": "Line", "components": [{"type": "CourseLine", "points": [)" +
                                         std::string(point) + "]}]}]}");
        engine::SceneLoader loader(e.get());
        try {
            loader.build_json(doc, "line.json");
            ADD_FAILURE() << "accepted " << point;
        } catch (const engine::SceneError& err) {
            EXPECT_NE(std::string(err.what()).find("wait_axis"), std::string::npos) << err.what();
        }
    }
}

// Three falling bridges back to back, their planks dropping as the bike touches them: ridden at a
// level's speeds the bike crosses on the planks ahead as those behind fall, never thrown up off them;
// a rider who crawls across falls with them.
TEST(Autopilot, RidesAChainOfFallingBridgesWithoutBeingThrown) {
    const struct {
        float speed;  // km/h on the run-in and the bridges
        bool crosses;
    } cases[] = {{60, true}, {40, true}, {25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        testing_support::TestEngine e;
        ridden_by_the_autopilot(e);
        ASSERT_TRUE(e->load_scene_now("BridgeChain"));
        auto& points = e->find_object_of_type<game::CourseLine>()->points;
        for (size_t i = 0; i + 1 < points.size(); ++i) points[i].speed = c.speed;
        e.frames(10);
        auto* gm = game::Game_Manager::instance.get();
        ASSERT_NE(gm, nullptr);
        engine::SceneObject* bike = gm->current_car.get();
        ASSERT_NE(bike, nullptr);
        const float ride_height = bike->transform().position().y;
        float highest = ride_height;
        for (int frame = 0; frame < 30 * 60 && gm->current_Status == game::GameStatus::Game_Play; ++frame) {
            e.frames(1);
            highest = std::max(highest, bike->transform().position().y);
        }
        EXPECT_LT(highest - ride_height, 0.5f) << "the bike was thrown up off the planks";
        if (c.crosses)
            EXPECT_EQ(gm->current_Status, game::GameStatus::Halt) << "the bike did not reach the finish";
        else
            EXPECT_EQ(gm->current_Status, game::GameStatus::Game_Revive) << "the planks held a crawling bike";
    }
}

// A jump from a kicker onto a bobbing platform, timed from a stop by the platform's height: the
// bike lands on the moving platform and rides it, neither sliding off it nor thrown up from it, and
// rides on off its far end to the finish.
TEST(Autopilot, TimesAJumpOntoABobbingPlatformAndRidesIt) {
    testing_support::TestEngine e;
    ridden_by_the_autopilot(e);
    ASSERT_TRUE(e->load_scene_now("PlatformJump"));
    e.frames(10);
    auto* gm = game::Game_Manager::instance.get();
    ASSERT_NE(gm, nullptr);
    engine::SceneObject* bike = gm->current_car.get();
    ASSERT_NE(bike, nullptr);
    const engine::SceneObject& platform = *e->find_by_path("Course/Bob");
    int steps_on = 0;       // frames with a wheel on the platform
    float highest = -1e9f;  // the bike above the platform's top while on it or over it
    float widest = 0;       // off the middle of the platform, across
    const char* log = std::getenv("MOTO_TEST_LOG");
    for (int frame = 0; frame < 30 * 60 && gm->current_Status == game::GameStatus::Game_Play; ++frame) {
        e.frames(1);
        const engine::Vec3 p = bike->transform().position(), q = platform.transform().position();
        bool on = false;
        for (auto* wheel : bike->get_components_in_children<engine::WheelCollider>()) {
            engine::WheelHit hit;
            on = on || (wheel->GetGroundHit(hit) && hit.collider && &hit.collider->object() == &platform);
        }
        if (log && p.z > 40 && p.z < 62)
            std::printf("%4d bike (%.2f %.2f %.2f) platform %.2f %s status %d\n", frame, p.x, p.y, p.z, q.y, on ? "on" : "",
                        static_cast<int>(gm->current_Status));
        if (on) {
            ++steps_on;
            widest = std::max(widest, std::abs(p.x - q.x));
        }
        // Landed: from there to the platform's far end.
        if (steps_on > 0 && p.z < 58) highest = std::max(highest, p.y - (q.y + 0.2f));
    }
    EXPECT_GE(steps_on, 15) << "the bike never rode the platform";
    EXPECT_LT(highest, 1.5f) << "the bike was thrown up from the platform";
    EXPECT_LT(widest, 1.0f) << "the bike slid across the platform";
    EXPECT_EQ(gm->current_Status, game::GameStatus::Halt) << "the bike did not reach the finish";
}

}  // namespace
