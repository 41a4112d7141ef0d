#pragma once
// Our car controller package's vehicle: a four-wheeled body on wheel colliders, driven from the
// keyboard axes, the on-screen touch controls, the device's tilt or an on-screen steering wheel.
// Level play uses its placements, its steering switches and its contact rules; the main menu its
// sound operations.

#include <array>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/widgets.h"
#include "game/common/wheel_grip.h"

namespace game {

class CarController final : public engine::Component {
    ENGINE_COMPONENT(CarController)
public:
    // --- scene: the car ----------------------------------------------------------------------------
    // Wheel transforms: front left, front right, rear left, rear right. A wheel collider object is
    // made under the car for each.
    engine::Ref<engine::Transform> FrontLeftWheelTransform;
    engine::Ref<engine::Transform> FrontRightWheelTransform;
    engine::Ref<engine::Transform> RearLeftWheelTransform;
    engine::Ref<engine::Transform> RearRightWheelTransform;
    engine::Vec3 COM{0, -0.3f, 0};   // centre of mass, local (m)
    float wheelRadius = 0.35f;       // m
    float engineTorque = 1500;       // N m at the rear wheels at full gas
    float brakeTorque = 3000;        // N m per wheel at full brake
    float boostTorqueFactor = 1.5f;  // engine torque multiplier while boosting
    float maxspeed = 180;            // km/h from which no drive torque is given
    float steerAngle = 30;           // degrees at full lock
    float highspeedsteerAngle = 12;  // degrees at full lock at top speed
    int totalGears = 5;              // forward gears
    float minimumImpactForce = 3;    // N s of collision impulse below which an impact is ignored

    // --- scene: player controls --------------------------------------------------------------------
    bool canControl = true;
    bool useAccelerometerForSteer = false;  // tilt steering
    bool steeringWheelControl = false;      // on-screen steering wheel
    float gyroSensitivity = 2.5f;           // tilt (g) to steering input
    // Touch controls; empty ones are skipped. `boostButton` is the boost control.
    engine::Ref<engine::Button> gasButton;
    engine::Ref<engine::Button> brakeButton;
    engine::Ref<engine::Button> leftButton;
    engine::Ref<engine::Button> rightButton;
    engine::Ref<engine::Button> boostButton;
    engine::Ref<engine::RectTransform> steeringWheel;  // the on-screen wheel's rectangle
    float steeringWheelMaximumAngle = 270;  // degrees of wheel turn at full lock

    // --- scene: placements and sounds --------------------------------------------------------------
    engine::Ref<engine::Transform> spawn_point;
    engine::Ref<engine::Transform> reposition_point;
    engine::Asset<engine::AudioClip> engineClipOn;
    engine::Asset<engine::AudioClip> engineClipOff;
    engine::Asset<engine::AudioClip> skidClip;
    engine::Asset<engine::AudioClip> brakeClip;
    engine::Asset<engine::AudioClip> crashClip;          // impact sound
    std::string contactSparkle;  // prefab spawned at impact points for a second ("" none)
    bool showDebug = false;                              // the on-screen debug display

    // --- live state ----------------------------------------------------------------------------------
    float speed = 0;      // km/h
    int currentGear = 0;  // 0 first gear ... totalGears-1
    float gasInput = 0;   // 0..1
    float brakeInput = 0; // 0..1
    float steerInput = 0; // -1..1
    float boostInput = 0; // 0..1, from the boost control
    float damage = 0;     // accumulated impact impulse above the minimum (N s)
    float time_ = 0;      // seconds inside off-course volumes since the car last left one
    engine::Ref<engine::SceneObject> game_manager;
    engine::Ref<engine::RigidBody> rigid;
    engine::Ref<engine::AudioSource> engineSoundOn;
    engine::Ref<engine::AudioSource> engineSoundOff;
    engine::Ref<engine::AudioSource> skidSound;
    engine::Ref<engine::AudioSource> brakeSound;
    engine::Ref<engine::AudioSource> crashSound;
    std::array<engine::Ref<engine::WheelCollider>, 4> wheelColliders;

    // --- operations ----------------------------------------------------------------------------------
    void resetCar_at_CheckPoint();
    void resetCarPosition();
    void sound_off();
    void SoundsInitialize();

    void awake() override;
    void start() override;
    void update() override;
    void fixed_update() override;
    void on_gui() override;
    void on_collision_enter(const engine::Collision& collision) override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    engine::Task reset_kinematic();
    engine::Task reset_delay();

    // The touch-control step: turns the on-screen controls into inputs and drives the boost.
    void touch_control_step();

private:
    void place_at(engine::Transform& target);
    void read_inputs();
    void drive();
    void engine_sounds();
    float steering_wheel_input();

    float gasInputTouch_ = 0;
    float brakeInputTouch_ = 0;
    WheelGrip wheel_grip_;
};

}  // namespace game
