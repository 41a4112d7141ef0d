// The level clock, checkpoints, the loading screen and the bike's level-end contacts.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"
#include "game/kits/car_controller.h"
#include "game/level/checkpoint.h"
#include "game/level/game_manager.h"
#include "game/level/load_level.h"
#include "game/level/timer.h"
#include "game/vehicle/bike_control.h"
#include "support/level_fixture.h"

using engine::LogCapture;
using game::Game_Manager;
using game::GameStatus;
using level_testing::Level;
using level_testing::LevelOptions;

namespace {

Level timed(float minutes, float seconds) {
    LevelOptions o;
    o.timed = true;
    o.minutes = minutes;
    o.seconds = seconds;
    return Level(o);
}

// Frames from level start until the clock runs.
void until_clock_runs(Level& level) {
    for (int i = 0; i < 400 && !level.gm().isCount_Down; ++i) level.frames(1);
    ASSERT_TRUE(level.gm().isCount_Down);
}

engine::AudioSource& camera_source(Level& level) {
    auto& cam = level.e().create_object("Camera");
    cam.set_tag("MainCamera");
    return cam.add_component<engine::AudioSource>();
}

}  // namespace

TEST(Clock, FailsTheLevelMinutesTimes60PlusSecondsAfterItStarts) {
    Level level = timed(1, 0);
    level.frames(1);
    EXPECT_TRUE(level.gm().isTimeBased);
    until_clock_runs(level);
    // It started at the end of a frame's updates: the first running frame counts a second at once.
    level.frames(1);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:59");
    int frames = 0;
    while (level.gm().isCount_Down && frames < 5000) {
        level.frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 60 * 60);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Failed);
    level.frames(1);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_FALSE(level.gm().isCount_Down);
}

TEST(Clock, ShowsTheLastFortySecondsInThePitch) {
    {
        Level level = timed(0, 42);
        auto& source = camera_source(level);
        until_clock_runs(level);
        level.frames(60);  // the first running frame counts 0:41 at once
        EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:41");
        EXPECT_EQ(source.pitch(), 1);
        level.frames(1);
        EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "0:40");
        EXPECT_EQ(source.pitch(), 1.5f);
        level.frames(41 * 60 + 2);
        EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
        EXPECT_EQ(source.pitch(), 1);
    }
    {
        Level level = timed(0, 30);
        auto& source = camera_source(level);
        until_clock_runs(level);
        level.frames(29 * 60);
        EXPECT_EQ(source.pitch(), 1);
    }
}

TEST(Clock, PausedTimeDoesNotCountAndRestartRestoresTheStartValues) {
    Level level = timed(5, 0);
    until_clock_runs(level);
    level.frames(121);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "4:57");
    level.gm().onPauseClick();
    level.frames(600);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "4:57");
    level.gm().onResumeClick();
    level.gm().onRestartClick();
    level.frames(1);
    EXPECT_EQ(level.text("Canvas/HUD/timer_text").text, "5:0");
}

TEST(Clock, WithoutItsLabelStopsAfterOneStep) {
    Level level = timed(5, 0);
    level.e().destroy_immediate(level.object("Canvas/HUD/timer_text"));
    LogCapture log;
    until_clock_runs(level);
    level.frames(3);
    EXPECT_EQ(log.count("timer_text not Found!"), 1);
    EXPECT_FALSE(level.gm().isCount_Down);
}

TEST(Clock, LabelTakesTheShortestNumberForm) {
    EXPECT_EQ(game::clock_label(4, 5), "4:5");
    EXPECT_EQ(game::clock_label(0, 0), "0:0");
    EXPECT_EQ(game::clock_label(12, 59), "12:59");
    EXPECT_EQ(game::clock_label(1.5f, 0), "1.5:0");
}

TEST(Checkpoints, MoveTheRespawnOrTheRepositionPointOfThePassingBike) {
    Level level;
    level.begin();
    auto make = [&](const char* name, bool reposition) -> game::checkpoint& {
        auto& o = level.e().create_object(name);
        o.add_component<engine::BoxCollider>().is_trigger = true;
        auto& marker = level.e().create_object(std::string(name) + "Marker");
        auto& cp = o.add_component<game::checkpoint>();
        cp.near_Checkpoint = &marker.transform();
        cp.isReposition = reposition;
        return cp;
    };
    auto& respawn1 = make("CP1", false);
    auto& respawn2 = make("CP2", false);
    auto& repo = make("RP", true);
    auto& body = level.e().create_object("BodyCollider", &level.vehicle->transform());
    auto& collider = body.add_component<engine::BoxCollider>();
    auto& stranger = level.e().create_object("Rock").add_component<engine::BoxCollider>();

    respawn1.on_trigger_enter(stranger);
    EXPECT_EQ(level.bike().spawn_point.get(), &level.start->transform());
    respawn1.on_trigger_enter(collider);  // untagged: nothing
    EXPECT_EQ(level.bike().spawn_point.get(), &level.start->transform());
    body.set_tag("PlayerCollider");
    respawn1.on_trigger_enter(collider);
    respawn2.on_trigger_enter(collider);
    repo.on_trigger_enter(collider);
    EXPECT_EQ(level.bike().spawn_point.get(), respawn2.near_Checkpoint.get());
    EXPECT_EQ(level.bike().reposition_point.get(), repo.near_Checkpoint.get());
    respawn1.on_trigger_enter(collider);  // riding back through an earlier one
    EXPECT_EQ(level.bike().spawn_point.get(), respawn1.near_Checkpoint.get());
    EXPECT_EQ(level.bike().reposition_point.get(), repo.near_Checkpoint.get());
    // The car component on the vehicle keeps the same points (its reset is the revive reward's).
    auto& car = *level.vehicle->get_component<game::CarController>();
    EXPECT_EQ(car.spawn_point.get(), respawn1.near_Checkpoint.get());
    EXPECT_EQ(car.reposition_point.get(), repo.near_Checkpoint.get());
}

TEST(LoadingScreen, FillsItsSliderIn101FramesThenLoads) {
    for (bool with_slider : {true, false}) {
        Level level;
        auto& obj = level.e().create_object("Loading", &level.object("Canvas").transform());
        obj.set_active(false);
        auto& slider = obj.add_component<engine::Slider>();
        auto& loader = obj.add_component<game::Load_level>();
        loader.level_name = "NoSuchScene";
        if (with_slider) loader.loading_slider = &slider;
        LogCapture log;
        obj.set_active(true);
        level.frames(100);
        EXPECT_FALSE(log.contains("NoSuchScene"));
        EXPECT_NEAR(slider.value(), with_slider ? 1.0f : 0.0f, 0.011f);
        level.frames(1);
        EXPECT_TRUE(log.contains("NoSuchScene"));  // the load was asked for (and refused: no such file)
    }
}

TEST(LoadingScreen, WithoutALevelNameLoadsNothing) {
    Level level;
    auto& obj = level.e().create_object("Loading");
    obj.set_active(false);
    obj.add_component<game::Load_level>();
    LogCapture log;
    obj.set_active(true);
    level.frames(150);
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

TEST(Contacts, WorldBoundsAsksForARespawn40FramesAfterEachContact) {
    Level level;
    level.begin();
    auto& floor = level.e().create_object("Floor");
    floor.set_tag("WorldBounds");
    engine::Collision hit;
    hit.other = &floor;
    level.bike().on_collision_enter(hit);
    level.frames(10);
    level.bike().on_collision_enter(hit);
    level.frames(29);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    level.frames(1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
    EXPECT_EQ(level.bike().running_sequences("reset_delay"), 1);
    level.frames(10);
    EXPECT_EQ(level.bike().running_sequences("reset_delay"), 0);
}

TEST(Contacts, TheFinishCompletesTheLevelEvenDuringAPendingRespawn) {
    Level level;
    level.begin();
    level.gm().respawn_vehicle();
    auto& finish = level.e().create_object("Finish");
    finish.set_tag("LevelFinish");
    engine::Collision hit;
    hit.other = &finish;
    level.bike().on_collision_enter(hit);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Complete);
    level.frames(1);
    EXPECT_TRUE(level.shown("Canvas/Complete"));
}

TEST(Contacts, StayingOffTheCourseFiveSecondsAsksEveryStep) {
    Level level;
    level.begin();
    auto& zone = level.e().create_object("Off");
    zone.set_tag("ContBounds");
    auto& volume = zone.add_component<engine::BoxCollider>();
    auto& bike = level.bike();
    // 4.9 s inside, out, and in again: the count starts over.
    for (int i = 0; i < 294; ++i) bike.on_trigger_stay(volume);
    bike.on_trigger_exit(volume);
    EXPECT_EQ(bike.time_, 0);
    int steps = 0;
    while (level.gm().current_Status == GameStatus::Game_Play && steps < 400) {
        bike.on_trigger_stay(volume);
        ++steps;
    }
    EXPECT_NEAR(steps, 300, 1);  // 5 s of 1/60 s steps, and one more
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
    EXPECT_GT(bike.time_, 5);
}

// The real bike in real volumes: its frame, skid plate and rider sensor are all inside, and the
// volume still counts once per step.
TEST(Contacts, ABikeRestingInsideAnOffCourseVolumeAsksFiveSecondsLaterAndTwoVolumesCountTwice) {
    for (int volumes : {1, 2}) {
        Level level;
        auto& ground = level.e().create_object("Ground");
        ground.transform().set_position({0, -0.5f, 5});
        ground.add_component<engine::BoxCollider>().size = {40, 1, 40};
        for (int i = 0; i < volumes; ++i) {
            auto& zone = level.e().create_object("Off" + std::to_string(i));
            zone.set_tag("ContBounds");
            zone.transform().set_position({0, 2, 5});
            auto& box = zone.add_component<engine::BoxCollider>();
            box.size = {12, 8, 12};
            box.is_trigger = true;
        }
        level.begin();
        const double entered = level.e().time();
        int frames = 0;
        while (level.gm().current_Status == GameStatus::Game_Play && frames < 600) {
            level.frames(1);
            ++frames;
        }
        ASSERT_EQ(level.gm().current_Status, GameStatus::Game_Revive) << volumes;
        EXPECT_NEAR(level.e().time() - entered, 5.0 / volumes, 0.05) << volumes;
    }
}

// The bike rides into the finish at 80 km/h: a gate with a wall inside it, or the finish as a solid
// wall. The knock throws the rider, the crash turns on the plain wheel colliders inside the finish,
// and the bike bounces back. The level completes once, and after NEXT the time scale stays normal
// until the menu loads.
TEST(Contacts, RidingIntoTheFinishCompletesTheLevelOnce) {
    for (bool gate : {true, false}) {
        LevelOptions o;
        o.scene = "Level1";
        Level level(o);
        auto& ground = level.e().create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<engine::BoxCollider>().size = {20, 1, 60};
        auto& finish = level.e().create_object("LevelFinish");
        finish.set_tag("LevelFinish");
        auto& wall = gate ? level.e().create_object("Wall") : finish;
        wall.transform().set_position({0, 1.5f, 7.5f});
        wall.add_component<engine::BoxCollider>().size = {8, 3, 1};
        if (gate) {
            finish.transform().set_position({0, 1.5f, 7});
            auto& box = finish.add_component<engine::BoxCollider>();
            box.size = {8, 3, 3};
            box.is_trigger = true;
        }
        level.begin();
        level.frames(30);
        LogCapture log;
        // The bike stands at the origin facing +z; it is held at speed until it is at the finish.
        auto& body = *level.bike().myRigidbody;
        bool crashed = false;
        for (int i = 0; i < 240; ++i) {
            if (body.transform().position().z < 6.2f) body.set_velocity({0, body.velocity().y, 22});
            level.frames(1);
            crashed = crashed || level.bike().crash;
        }
        EXPECT_TRUE(crashed) << gate;
        EXPECT_EQ(log.count("cg"), 1) << gate;
        EXPECT_EQ(level.host->count("chaping"), 1) << gate;
        EXPECT_EQ(level.store().total_cash, 5000) << gate;
        EXPECT_EQ(level.gm().current_Status, GameStatus::Halt) << gate;

        level.gm().onNextClick();
        for (int i = 0; i < 185 && level.e().active_scene_name() == "Level1"; ++i) {
            level.frames(1);
            ASSERT_EQ(engine::Time::time_scale(), 1.0f) << "frame " << i << " after NEXT, gate " << gate;
        }
        EXPECT_EQ(level.e().active_scene_name(), "Menu") << gate;
        EXPECT_TRUE(Game_Manager::isLevelShow) << gate;
    }
}
