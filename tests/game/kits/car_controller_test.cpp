// The car package's vehicle as level play and the menu use it: placements, sounds, steering modes,
// the Halt rule, the boost control and the chase camera (its contacts are in the level's contact tests).

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/frontend/store_manager.h"
#include "game/kits/car_camera.h"
#include "game/kits/car_controller.h"
#include "game/level/game_manager.h"
#include "game/progress/data_utility.h"
#include "game/props/boost_effect.h"
#include "game/props/vehicle_camera_config.h"
#include "game/sound/play_sound.h"
#include "support/level_fixture.h"

using game::CarController;
using game::GameStatus;
using level_testing::Level;

namespace {

// A four-wheeled car next to the level's bike.
CarController& make_car(Level& level, bool with_sound_clips = false) {
    auto& e = level.e();
    auto& car = e.create_object("Car");
    // The car is put together while inactive and switched on last, so the controller becomes
    // active with its body and all four wheel transforms already in place.
    car.set_active(false);
    car.add_component<engine::RigidBody>().mass = 1200;
    const char* names[] = {"FL", "FR", "RL", "RR"};
    const engine::Vec3 at[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    auto& c = car.add_component<CarController>();
    for (int i = 0; i < 4; ++i) {
        auto& w = e.create_object(names[i], &car.transform());
        w.transform().set_local_position(at[i]);
        // The slots follow the order of names and at: i = 2 joins "RL", {-0.8, 0, -1.3} and
        // RearLeftWheelTransform. A change of order in one list has to be made in all three.
        engine::Ref<engine::Transform>* slot[] = {&c.FrontLeftWheelTransform, &c.FrontRightWheelTransform,
                                                  &c.RearLeftWheelTransform, &c.RearRightWheelTransform};
        slot[i]->reset(&w.transform());
    }
    if (with_sound_clips) c.engineClipOn.path = "none";
    car.set_active(true);
    return c;
}

// Makes a button under the level's Canvas. Tests work it directly with press() and release(true),
// and a pressed button stays held over the frames that follow until it is released.
engine::Button& button(Level& level, const char* name) {
    auto& o = level.e().create_object(name, &level.object("Canvas").transform());
    o.add_component<engine::RectTransform>();
    return o.add_component<engine::Button>();
}

}  // namespace

TEST(Car, PlacementsHoldTheCarForEightFramesAtItsTargets) {
    Level level;
    level.begin();
    auto& car = make_car(level);
    auto& spawn = level.e().create_object("CarSpawn");
    spawn.transform().set_position({5, 1, 20});
    // The roll of 10 degrees beside the yaw of 45 makes the rotation check cover the whole
    // orientation, not just the heading.
    spawn.transform().set_euler_angles({0, 45, 10});
    auto& repo = level.e().create_object("CarRepo");
    repo.transform().set_position({-5, 1, 40});
    car.spawn_point = &spawn.transform();
    car.reposition_point = &repo.transform();
    // Speed, gear, gas and status all start away from the values expected below, so those can only
    // come from the placement itself.
    car.speed = 40;
    car.currentGear = 3;
    car.gasInput = 1;
    level.gm().current_Status = GameStatus::Halt;
    car.resetCar_at_CheckPoint();
    EXPECT_EQ(car.speed, 0);
    EXPECT_EQ(car.currentGear, 0);
    EXPECT_EQ(car.gasInput, 0);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_LT(glm::length(car.transform().position() - engine::Vec3(5, 1, 20)), 1e-3f);
    // A quaternion and its negative are the same rotation, hence the absolute value: a result near
    // 1 means equal orientation whichever sign comes back.
    EXPECT_GT(std::abs(glm::dot(car.transform().rotation(), spawn.transform().rotation())), 0.9999f);
    EXPECT_TRUE(car.rigid->is_kinematic);
    // Pins the hold from both sides: the body is still kinematic after the seventh frame and is
    // given back to physics by the eighth.
    level.frames(7);
    EXPECT_TRUE(car.rigid->is_kinematic);
    level.frames(1);
    EXPECT_FALSE(car.rigid->is_kinematic);
    // The second kind of placement goes to reposition_point, although spawn_point is still set.
    car.resetCarPosition();
    EXPECT_LT(glm::length(car.transform().position() - engine::Vec3(-5, 1, 40)), 1e-3f);
}

TEST(Car, SoundsFollowTheSoundSetting) {
    for (int setting : {1, 0}) {
        Level level;
        level.store().sound = setting;
        auto& car = make_car(level);
        level.frames(1);  // start: the sources are made
        const char* names[] = {"Engine Sound On AudioSource", "Engine Sound Off AudioSource",
                               "Skid Sound AudioSource", "Brake Sound AudioSource"};
        for (auto* n : names) {
            auto* t = car.transform().find(n);
            // With the sound setting at 0 the sources must not exist at all, so a null result is
            // the expected one there and the rest of the checks is skipped.
            ASSERT_EQ(t != nullptr, setting != 0) << n;
            if (!t) continue;
            auto* s = t->object().get_component<engine::AudioSource>();
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->loop);
            EXPECT_EQ(s->minDistance, 5);
        }
        if (setting) {
            // The volumes are raised first; without that, the zeros after sound_off() would also
            // be met by sources that were silent from the start.
            car.engineSoundOn->set_volume(0.8f);
            car.brakeSound->set_volume(0.5f);
            car.sound_off();
            EXPECT_EQ(car.engineSoundOn->volume(), 0);
            EXPECT_EQ(car.brakeSound->volume(), 0);
        } else {
            // With the setting at 0 the sources were never made, so this call has to get by
            // without them.
            car.sound_off();  // nothing to silence
        }
    }
}

TEST(Car, SteeringFollowsTheChosenMode) {
    Level level;
    level.begin();
    auto& car = make_car(level);
    auto& in = level.e().input();
    car.useAccelerometerForSteer = true;
    in.set_acceleration({0.2f, 0, 0}, true);
    level.frames(1);
    // A sideways tilt of 0.2 gives a steer of 0.5, a gain of 2.5.
    EXPECT_NEAR(car.steerInput, 0.5f, 1e-4f);
    in.set_acceleration({0, 0, 0}, false);  // a desktop has no tilt
    level.frames(1);
    // The steer has to fall back to 0 and not keep the 0.5 of the last valid reading.
    EXPECT_EQ(car.steerInput, 0);
    car.useAccelerometerForSteer = false;
    auto& right = button(level, "Right");
    car.rightButton = &right;
    right.press();
    level.frames(1);
    EXPECT_EQ(car.steerInput, 1);
    right.release(true);
    car.steeringWheelControl = true;  // the wheel rests straight ahead
    level.frames(1);
    EXPECT_EQ(car.steerInput, 0);
}

TEST(Car, HaltZeroesTheDriveInputsInThePhysicsStep) {
    Level level;
    level.begin();
    auto& car = make_car(level);
    auto& gas = button(level, "Gas");
    car.gasButton = &gas;
    gas.press();
    // Half a second of held gas builds up a rear torque, so that the zeros checked after the halt
    // show a change.
    level.frames(30);
    EXPECT_GT(car.wheelColliders[2]->motorTorque, 0);
    level.gm().current_Status = GameStatus::Halt;
    // The inputs are cleared by the physics step and not by setting the status, so some frames
    // must pass before the torque is read. The gas button stays pressed throughout, which leaves
    // the halt as the reason for the zero.
    level.frames(3);
    EXPECT_EQ(car.wheelColliders[2]->motorTorque, 0);
    EXPECT_EQ(car.wheelColliders[3]->motorTorque, 0);
}

TEST(Car, ATopSpeedOfZeroLeavesTheCarInFirstGear) {
    Level level;
    level.begin();
    auto& car = make_car(level);
    car.maxspeed = 0;  // every gear's share of the top speed is 0: the gear is 0/0 at rest
    auto& gas = button(level, "Gas");
    car.gasButton = &gas;
    gas.press();
    level.frames(30);
    // In floating point 0/0 is NaN, and every ordered comparison with NaN is false. The gear
    // choice must still end at index 0 after 30 frames with the gas held.
    EXPECT_EQ(car.currentGear, 0);
}

TEST(Car, TheBoostControlSwitchesTheBoostEffectAndItsSound) {
    for (int setting : {1, 0}) {
        Level level;
        level.store().sound = setting;
        level.begin();
        auto& car = make_car(level);
        auto& particles = level.e().create_object("Nitro", &car.transform());
        car.object().add_component<game::boost_effect>().boost_particles = &particles;
        auto* nos = game::PlaySound::instance->nos_sound();
        // A fatal check, because the pointer is dereferenced on the next line.
        ASSERT_NE(nos, nullptr);
        nos->set_volume(0);  // silent until the boost is held
        auto& boost = button(level, "Boost");
        car.boostButton = &boost;
        boost.press();
        level.frames(5);
        EXPECT_TRUE(particles.active_self());
        // The particles show under both settings, but the sound follows the setting: holding the
        // boost raises the volume to 1 with sound on and leaves it at 0 with sound off.
        EXPECT_EQ(nos->volume(), setting == 1 ? 1.0f : 0.0f);
        boost.release(true);
        level.frames(10);
        EXPECT_FALSE(particles.active_self());
        EXPECT_EQ(nos->volume(), 0);
    }
}

TEST(CarCamera, TheHeavyVehiclesGetACloserView) {
    for (int n : {4, 5, 2}) {
        Level level;
        // The vehicle number is static, not part of the level, and is set before the camera exists
        // so that its first frame already sees the right vehicle.
        game::Store_Manager::current_vehicle_no = n;
        auto& cam = level.e().create_object("ChaseCam").add_component<game::CarCamera>();
        cam.distance = 9;
        cam.height = 4;
        cam.heightDamping = 2;
        level.frames(1);
        // Vehicles 4 and 5 have the camera's own values replaced: distance 9 becomes 6, height 4
        // becomes 3.9 and damping 2 becomes 0.8. Vehicle 2 stands for the others and keeps what
        // was set.
        EXPECT_EQ(cam.distance, n == 2 ? 9 : 6);
        EXPECT_EQ(cam.height, n == 2 ? 4 : 3.9f);
        EXPECT_EQ(cam.heightDamping, n == 2 ? 2 : 0.8f);
    }
    // The static number outlives the level, so it is put back for the tests that run afterwards.
    game::Store_Manager::current_vehicle_no = 0;
}

TEST(CarWheel, AWheelOnOffCourseGroundAsksForARespawnEveryFiveSeconds) {
    Level level;
    level.begin();
    auto& ground = level.e().create_object("OffGround");
    ground.set_tag("ContBounds");
    ground.transform().set_position({0, -20.5f, 0});
    ground.add_component<engine::BoxCollider>().size = {20, 1, 20};
    auto& car = make_car(level);
    // The ground's top is at -20.5 + 0.5 = -20, so the car starts half a unit above it and has a
    // short drop before the wheels touch.
    car.transform().set_position({0, -19.5f, 0});
    // Puts the level back into play after a request; with the status left at Game_Revive, a second
    // request could not be told from the first.
    auto rearm = [&] {
        level.gm().isRespawn = true;
        level.gm().current_Status = GameStatus::Game_Play;
    };
    rearm();
    // Four wheels each keep their own count; the first passes 5 s of steps 5 s after landing.
    level.frames(5 * 60 - 10);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    // The request must fall between frames 290 and 310, that is between about 4.8 s and 5.2 s.
    level.frames(20);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
    rearm();
    // The first request came somewhere in frames 290 to 310, so the next is due 300 frames later,
    // in 590 to 610. The checks at 310 + 270 = 580 and 580 + 40 = 620 enclose that span.
    level.frames(5 * 60 - 30);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    level.frames(40);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
}
