// Failure, the respawn offer, reposition, restart in place, the video rewards and the steering-mode
// and camera switches.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "game/kits/car_controller.h"
#include "game/level/checkpoint.h"
#include "game/level/game_manager.h"
#include "game/level/load_level.h"
#include "game/props/vehicle_camera_config.h"
#include "game/vehicle/bike_control.h"
#include "support/level_fixture.h"

using engine::LogCapture;
using engine::Time;
using game::Game_Manager;
using game::GameStatus;
using level_testing::Level;

namespace {

// Strictly less than a millimetre apart, so a placement may carry float rounding but not a visible
// offset.
bool near(const engine::Vec3& a, const engine::Vec3& b) { return glm::length(a - b) < 1e-3f; }

// A quaternion and its negation describe the same rotation, so the sign of the dot product is
// dropped. The bound of 0.9999 lets through a difference of about 1.6 degrees, from 2 *
// acos(0.9999).
bool same_rotation(const engine::Quat& a, const engine::Quat& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

}  // namespace

TEST(RespawnOffer, OpensOnceWhileTheVehicleKeepsAsking) {
    Level level;
    level.begin();
    LogCapture log;
    // Set by hand so that the false expected below shows that opening the offer clears it.
    level.gm().isCount_Down = true;
    level.gm().respawn_vehicle();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
    EXPECT_FALSE(level.gm().isRespawn);
    EXPECT_FALSE(level.gm().isCount_Down);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_FALSE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Failed/WatchVideo"));
    EXPECT_EQ(level.text("Canvas/Failed/WatchText").text, "请等待.....");
    EXPECT_EQ(log.count("111"), 1);
    EXPECT_EQ(Time::time_scale(), 1);  // the world keeps running behind the offer
    // The first call cleared isRespawn and nothing here accepts the offer, so the flag stays down
    // and each of these calls has to be swallowed: no second log line and no second "chaping" call
    // to the host.
    for (int i = 0; i < 20; ++i) {
        level.gm().respawn_vehicle();
        level.frames(1);
    }
    EXPECT_EQ(log.count("111"), 1);
    EXPECT_EQ(level.host->count("chaping"), 1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
}

TEST(RespawnOffer, AcceptedPutsTheBikeAtItsCheckpointAndReArms50FramesLater) {
    Level level;
    level.begin();
    // The checkpoint differs from the start in position, yaw and pitch, so the checks below notice
    // a bike sent to the wrong point or given only part of the checkpoint's rotation.
    auto& cp = level.e().create_object("Turned");
    cp.transform().set_position({3, 4, 60});
    cp.transform().set_euler_angles({30, 90, 0});
    level.bike().spawn_point = &cp.transform();
    level.vehicle->transform().set_position({0, -20, 10});
    level.gm().respawn_vehicle();
    level.gm().Revive_chance();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_TRUE(near(level.vehicle->transform().position(), {3, 4, 60}));
    EXPECT_TRUE(same_rotation(level.vehicle->transform().rotation(), cp.transform().rotation()));
    EXPECT_TRUE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Failed"));
    // The re-arm is counted in frames from Revive_chance. After 49 the flag is still down and a
    // request is dropped; that dropped request must not start the count again, because the very
    // next frame has to raise the flag.
    level.frames(49);
    level.gm().respawn_vehicle();  // still ignored
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    level.frames(1);
    EXPECT_TRUE(level.gm().isRespawn);
    level.gm().respawn_vehicle();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);
}

TEST(RespawnOffer, DeclinedWithTheBackKeyFailsWithOneInterstitial) {
    Level level;
    level.begin();
    level.gm().respawn_vehicle();
    LogCapture log;
    // Opening the offer has already made one "chaping" call, so only the calls added by the back
    // key are counted, as a difference.
    int before = level.host->count("chaping");
    level.press_back();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_EQ(level.host->count("chaping") - before, 1);
    EXPECT_EQ(log.count("sb"), 1);
    // The failure screen slows the world to a fifth of its speed; the offer before it left the
    // time scale at 1.
    EXPECT_EQ(Time::time_scale(), 0.2f);
}

TEST(RespawnOffer, RespawnDialogueFalseFailsAndTheNextStepOpensTheFailureScreen) {
    Level level;
    level.begin();
    level.gm().respawn_vehicle();
    // The capture starts after the offer has logged its own "111", so the one counted at the end
    // belongs to the refusal.
    LogCapture log;
    // Unlike the back key, which reaches Halt within its own call, this only sets Game_Failed and
    // closes the dialog. The manager's next frame turns that status into Halt and opens the dialog
    // again as the failure screen.
    level.gm().Respawn_dialogue(false);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Failed);
    EXPECT_FALSE(level.shown("Canvas/Failed"));
    level.frames(1);
    EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
    EXPECT_TRUE(level.shown("Canvas/Failed"));
    EXPECT_EQ(log.count("111"), 1);
    EXPECT_EQ(log.count("sb"), 1);
}

TEST(Reposition, PutsTheBikeAtItsRepositionPointAndTouchesNothingElse) {
    Level level;
    level.begin();
    auto& rp = level.e().create_object("Repo");
    rp.transform().set_position({1, 2, 30});
    level.bike().reposition_point = &rp.transform();
    // The open offer gives the reposition something to leave alone: a dialog on screen and a
    // lowered isRespawn. The slowed clock set next is there to be put back to 1.
    level.gm().respawn_vehicle();
    Time::set_time_scale(0.2f);
    level.gm().Reposition_Vehicle();
    EXPECT_TRUE(near(level.vehicle->transform().position(), {1, 2, 30}));
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_EQ(Time::time_scale(), 1);
    EXPECT_TRUE(level.shown("Canvas/Failed"));  // the dialogs stay as they were
    EXPECT_FALSE(level.gm().isRespawn);
    // Well past the 50 frames an accepted revive needs to re-arm the offer, which shows that a
    // reposition starts no such count.
    level.frames(80);
    EXPECT_FALSE(level.gm().isRespawn);
}

TEST(Placement, HoldsTheBodyKinematicForEightFrames) {
    Level level;
    level.begin();
    auto& rb = *level.vehicle->get_component<engine::RigidBody>();
    // Values of a bike in full ride, so that the zeros expected right after the call can only come
    // from the reset.
    level.bike().speed = 50;
    level.bike().currentGear = 3;
    level.bike().accel = 1;
    level.bike().resetCar_at_CheckPoint();
    EXPECT_EQ(level.bike().speed, 0);
    EXPECT_EQ(level.bike().currentGear, 0);
    EXPECT_EQ(level.bike().accel, 0);
    EXPECT_TRUE(rb.is_kinematic);
    // The hold is checked on both sides of its end: still kinematic after the seventh frame,
    // handed back to physics by the eighth.
    level.frames(7);
    EXPECT_TRUE(rb.is_kinematic);
    level.frames(1);
    EXPECT_FALSE(rb.is_kinematic);
}

// Put back while riding in third gear with the throttle held, three times over: no frame reads the
// speed of the jump, and the bike pulls away as it does when put there standing still.
TEST(Placement, APlacedBikeReadsZeroAndPullsAwayAsAFreshStartDoes) {
    Level level;
    auto& ground = level.e().create_object("Ground");
    ground.transform().set_position({0, -0.5f, 100});
    // Centred at y = -0.5 and 1 high, the box has its top at y = 0. It runs from z = -50 to z =
    // 250, which leaves room ahead for the rides along +z.
    ground.add_component<engine::BoxCollider>().size = {40, 1, 300};
    level.begin();
    level.frames(60);  // settled at the origin, facing +z
    auto& bike = level.bike();
    auto& marker = level.e().create_object("Repo");
    // The marker copies the pose of the settled bike, so every placement starts from the same rest
    // position and no ride includes a drop to the ground.
    marker.transform().set_position_and_rotation(bike.transform().position(), bike.transform().rotation());
    bike.reposition_point = &marker.transform();
    struct Sample {
        float speed;
        int gear;
    };
    // One physics step a frame, so that every ride lines up with the hold the same way.
    auto ride = [&](int frames) {
        // Entry i holds the state after i + 1 frames, so two rides can be compared index by index.
        // The 160 frames used below are 3.2 s of riding.
        std::vector<Sample> out;
        for (int i = 0; i < frames; ++i) {
            level.e().run_frames(1, 0.02f);
            out.push_back({bike.speed, bike.currentGear});
        }
        return out;
    };
    // The override stays on for the rest of the test, so the throttle is also held through each
    // placement and its kinematic hold.
    level.e().input().set_axis_override("Vertical", 1);
    // The reference ride starts with a placement too, from standstill. It therefore contains the
    // same hold as the later ones, and only the state of the bike before the jump differs.
    level.gm().Reposition_Vehicle();
    const std::vector<Sample> fresh = ride(160);
    // The rounds below wait for third gear with no frame limit, so the test ends here if the bike
    // never gets that far.
    ASSERT_EQ(fresh.back().gear, 3);  // through gears 1 and 2 into 3
    for (int round = 0; round < 3; ++round) {
        while (bike.currentGear < 3) level.frames(1);
        level.gm().Reposition_Vehicle();
        // Read before any frame has run: the placement itself has to clear the speed, not the next
        // update.
        EXPECT_EQ(bike.speed, 0);
        const std::vector<Sample> placed = ride(160);
        // Index of the first sample in the given gear, or -1 if the ride never reached it.
        auto first_in = [](const std::vector<Sample>& r, int gear) {
            for (size_t i = 0; i < r.size(); ++i)
                if (r[i].gear == gear) return static_cast<int>(i);
            return -1;
        };
        for (size_t i = 0; i < fresh.size(); ++i) {
            // Where the fresh ride reads exactly zero the placed one must as well; the tolerance
            // below would accept 0.5 there. That tolerance grows with speed: at 50 it is 0.5 + 2 =
            // 2.5.
            if (fresh[i].speed == 0) ASSERT_EQ(placed[i].speed, 0) << "round " << round << " frame " << i;
            // Within a few frames' worth of acceleration.
            ASSERT_NEAR(placed[i].speed, fresh[i].speed, 0.5f + 0.04f * fresh[i].speed) << "round " << round << " frame " << i;
        }
        // Each gear change may come up to 10 frames, or 0.2 s, earlier or later than in the fresh
        // ride.
        for (int gear : {1, 2, 3}) EXPECT_NEAR(first_in(placed, gear), first_in(fresh, gear), 10) << round;
    }
}

TEST(Restart, PutsTheLevelBackToItsStart) {
    Level level;
    level.begin();
    auto& cp = level.e().create_object("Later");
    cp.transform().set_position({0, 5, 200});
    // The bike has moved on to a later checkpoint, so the restart has to set the spawn point back
    // as well as move the bike; otherwise the next respawn would land at z = 200.
    level.bike().spawn_point = &cp.transform();
    level.gm().current_Status = GameStatus::Game_Complete;
    // Sixty frames are enough for the completion to bring time to a stop, the state the restart
    // has to undo.
    level.frames(60);
    ASSERT_EQ(Time::time_scale(), 0);
    level.gm().onRestartClick();
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play);
    EXPECT_EQ(Time::time_scale(), 1);
    EXPECT_EQ(engine::AudioListener::volume(), 1);
    // This and the flag below belong to the class and not to one manager, so a value left in them
    // would outlast this level.
    EXPECT_EQ(Game_Manager::next_level, "");
    EXPECT_FALSE(Game_Manager::isLoadingADShow);
    EXPECT_TRUE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Complete"));
    EXPECT_EQ(level.bike().spawn_point.get(), &level.start->transform());
    EXPECT_TRUE(near(level.vehicle->transform().position(), level.start->transform().position()));
    // Anything still running from the completion would have stopped time again by now, and an
    // offer re-armed over 50 frames is ready.
    level.frames(60);
    EXPECT_EQ(Time::time_scale(), 1);
    EXPECT_TRUE(level.gm().isRespawn);
}

TEST(VideoRewards, TheLabelAnimationAfterTheHostReport) {
    Level level;
    level.begin();
    level.gm().respawn_vehicle();
    level.gm().watch_videoTo_Revice();
    EXPECT_EQ(level.host->count("GameVideo1"), 1);
    // Asking for the video grants nothing yet: the offer stays open until the host reports back.
    EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Revive);

    auto& label = level.text("Canvas/Failed/Loading");
    level.gm().tttjili();  // as the bridge does when the host reports the video watched
    EXPECT_TRUE(level.gm().respawn_armed_for_revive());
    EXPECT_EQ(label.text, "Loading");
    // Entry 0 is the text before any frame, so seen[f] is the text after f frames. The dots are
    // complete by frame 9 and stay to 35, the message covers 36 to 48, and frame 49 empties the
    // label.
    std::vector<std::string> seen{label.text};
    for (int f = 1; f <= 52; ++f) {
        level.frames(1);
        seen.push_back(label.text);
    }
    EXPECT_EQ(seen[3], "Loading.");
    EXPECT_EQ(seen[9], "Loading...");
    EXPECT_EQ(seen[35], "Loading...");
    EXPECT_EQ(seen[36], "Video Not Found!");
    EXPECT_EQ(seen[48], "Video Not Found!");
    EXPECT_EQ(seen[49], "");
    EXPECT_EQ(level.gm().running_sequences("loadingVideo_text"), 0);
    // The re-arm started with the animation ends one frame before it.
    EXPECT_TRUE(level.gm().isRespawn);

    // The armed revive resets through the car component, whose spawn point follows the bike's.
    EXPECT_EQ(level.vehicle->get_component<game::CarController>()->spawn_point.get(), &level.start->transform());
    // Dropped far below the start so that the move made by the reward shows.
    level.vehicle->transform().set_position({0, -30, 0});
    level.gm().grant_Reward_InGamePlay();
    EXPECT_TRUE(near(level.vehicle->transform().position(), level.start->transform().position()));
    EXPECT_TRUE(level.shown("Canvas/HUD"));
    EXPECT_FALSE(level.shown("Canvas/Failed"));
}

// Both video buttons ask the host for the rewarded video; its report grants what the button armed:
// the revive puts the bike at its last checkpoint through the car component, the reposition at its
// reposition point. The bike pulls away from either as from any placement.
TEST(VideoRewards, TheHostsReportGrantsTheArmedReward) {
    for (bool revive : {true, false}) {
        Level level;
        level.begin();
        auto& bike = level.bike();
        auto& cp = level.e().create_object("CP1");
        cp.transform().set_position({3, 2, 40});
        auto& marker = level.e().create_object("CP1Marker");
        // The marker stands 4 m past the checkpoint. The bike is expected at z = 44, so landing on
        // the checkpoint itself at z = 40 would fail.
        marker.transform().set_position({3, 2, 44});
        auto& checkpoint = cp.add_component<game::checkpoint>();
        checkpoint.near_Checkpoint = &marker.transform();
        // Decides which of the bike's two points the checkpoint hands over: the respawn point for
        // the revive round, the reposition point for the other.
        checkpoint.isReposition = !revive;
        auto& sensor = level.e().create_object("Sensor", &level.vehicle->transform());
        sensor.set_tag("PlayerCollider");
        // The trigger is called directly with a collider on a tagged child of the vehicle, so the
        // bike need not ride through the checkpoint.
        checkpoint.on_trigger_enter(sensor.add_component<engine::BoxCollider>());
        level.frames(10);
        // Both values are far from zero so that the checks after the reward prove they were reset.
        bike.currentGear = 3;
        bike.shiftDelay = 1e6f;
        if (revive) {
            level.gm().respawn_vehicle();
            level.gm().watch_videoTo_Revice();
        } else {
            level.gm().watch_videoTo_Reposition();
        }
        EXPECT_EQ(level.host->count("GameVideo1"), 1) << revive;
        // The report travels as a posted message, as the host would send it, and one frame runs
        // before its effects are read.
        level.e().post_message("AndroidObj", "AdSuccessCallBack", std::string("1"));
        level.frames(1);
        EXPECT_TRUE(near(level.vehicle->transform().position(), {3, 2, 44})) << revive;
        EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Play) << revive;
        EXPECT_TRUE(level.shown("Canvas/HUD")) << revive;
        EXPECT_FALSE(level.shown("Canvas/Failed")) << revive;
        // The flag still tells the two rewards apart after the grant: it stays set for the revive
        // and was never set for the reposition.
        EXPECT_EQ(level.gm().respawn_armed_for_revive(), revive);
        EXPECT_EQ(bike.currentGear, 0) << revive;
        EXPECT_EQ(bike.shiftDelay, 0) << revive;
        // The revive re-arms the respawn offer 50 frames after the report.
        level.frames(50);
        // True in both rounds for different reasons: the revive has counted its 50 frames, while
        // the reposition round never opened an offer and so never lowered the flag.
        EXPECT_EQ(level.gm().isRespawn, true) << revive;
    }
}

TEST(Switches, SteeringModeCycle) {
    Level level;
    level.begin();
    auto& car = *level.vehicle->get_component<game::CarController>();
    auto& button = *level.object("Canvas/HUD/ControlSwitch").get_component<engine::Image>();
    struct Step {
        bool tilt, wheel;
        const char* sprite;
        bool bg;
    };
    // One row per press: tilt, wheel, then on-screen buttons, where both flags are off and the
    // buttons' background shows. The fourth row equals the first and proves that the cycle wraps
    // round.
    const Step steps[] = {{true, false, "sprite1", false},
                          {false, true, "sprite2", false},
                          {false, false, "sprite0", true},
                          {true, false, "sprite1", false}};
    for (auto& s : steps) {
        level.gm().switch_control();
        EXPECT_EQ(car.useAccelerometerForSteer, s.tilt);
        EXPECT_EQ(car.steeringWheelControl, s.wheel);
        EXPECT_EQ(button.sprite.path, s.sprite);
        EXPECT_EQ(level.shown("Canvas/HUD/ButtonsBg"), s.bg);
    }
}

// The camera button steps the vehicle in play to its next view (the cycle itself is the camera
// set's own).
TEST(Switches, TheCameraButtonStepsTheVehicleInPlayToItsNextView) {
    Level level;
    level.begin();
    auto& config = *level.vehicle->get_component<game::VehicleCameraConfig>();
    ASSERT_EQ(config.current_camera(), 0);
    level.gm().switch_Camera();
    // Exactly one of the four cameras may be on, the one at index 1; the view left behind has to
    // be switched off.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(config.all_cameras[i]->enabled(), i == 1) << i;
}

TEST(FadePanel, RunsOutAfter50FramesAndFailsTheLevel) {
    // The fade has to fail the level both from normal play and with the respawn offer open, which
    // it must then close.
    for (bool offer_up : {true, false}) {
        Level level;
        level.begin();
        if (offer_up) level.gm().respawn_vehicle();
        auto& panel = level.e().create_object("Fade", &level.object("Canvas").transform());
        // Kept inactive while the components are added, so that the 50 frames count from the
        // activation below. The log capture also starts before that, but after the offer's own
        // "111".
        panel.set_active(false);
        panel.add_component<engine::Image>();
        panel.add_component<game::fade_out>();
        LogCapture log;
        panel.set_active(true);
        level.frames(49);
        EXPECT_NE(level.gm().current_Status, GameStatus::Game_Failed);
        EXPECT_EQ(log.count("111"), 0);
        // The fiftieth frame sets Game_Failed with no dialog up; the one after it brings Halt and
        // the "sb" line, the same two steps as a refused offer.
        level.frames(1);
        EXPECT_EQ(level.gm().current_Status, GameStatus::Game_Failed);
        EXPECT_FALSE(level.shown("Canvas/Failed"));
        EXPECT_EQ(log.count("111"), 1);
        level.frames(1);
        EXPECT_EQ(level.gm().current_Status, GameStatus::Halt);
        EXPECT_EQ(log.count("sb"), 1);
    }
}
