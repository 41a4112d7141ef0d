#pragma once
// The motorbike: one component on the bike's root object. It owns the rigid body's drive (wheel
// colliders it creates for itself at start-up), the gearbox, the visible pose of body, wheels and
// handlebar, and the cosmetic feedback (brake lights, dust and skid emitters, engine sound mix).
// Other components read its published state (speed, gear, crash) and write its touch inputs and
// placement targets.

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/record.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/components.h"

namespace game {

using engine::Color;
using engine::Quat;
using engine::Ref;
using engine::Vec3;

// Where the drive inputs come from. There is no value 0.
enum class ControlMode : int {
    simple = 1,  // keyboard, game controller and the engine's named axes
    touch = 2,   // on-screen buttons (SmoothFollow's handlers)
};

// The bike's wheel geometry.
struct ConnectWheel {
    Ref<engine::Transform> wheelFront;  // visible wheel, spun about its local x
    Ref<engine::Transform> wheelBack;
    Ref<engine::Transform> AxleFront;   // suspension pivot carrying the wheel, moved along its local y
    Ref<engine::Transform> AxleBack;

    static constexpr auto fields = std::tuple{
        engine::field("wheelFront", &ConnectWheel::wheelFront),
        engine::field("wheelBack", &ConnectWheel::wheelBack),
        engine::field("AxleFront", &ConnectWheel::AxleFront),
        engine::field("AxleBack", &ConnectWheel::AxleBack)};
};

// Values given to both wheel colliders.
struct WheelSetting {
    float Radius = 0.3f;     // m, wheel collider radius
    float Weight = 1000.0f;  // kg, wheel collider mass
    float Distance = 0.2f;   // m, suspension travel; also the limit of the visible axle movement

    static constexpr auto fields = std::tuple{
        engine::field("Radius", &WheelSetting::Radius),
        engine::field("Weight", &WheelSetting::Weight),
        engine::field("Distance", &WheelSetting::Distance)};
};

struct BikeWheels {
    ConnectWheel wheels;
    WheelSetting setting;

    static constexpr auto fields = std::tuple{
        engine::field("wheels", &BikeWheels::wheels),
        engine::field("setting", &BikeWheels::setting)};
};

struct BikeLights {
    std::vector<Ref<engine::Light>> brakeLights;  // intensity fades towards 8 when braking or stopped

    static constexpr auto fields = std::tuple{engine::field("brakeLights", &BikeLights::brakeLights)};
};

struct BikeSounds {
    Ref<engine::AudioSource> IdleEngine;  // the three engine layers, looping from the start
    Ref<engine::AudioSource> LowEngine;
    Ref<engine::AudioSource> HighEngine;
    Ref<engine::AudioSource> lowCrash;    // impact
    Ref<engine::AudioSource> nitro;       // boost
    Ref<engine::AudioSource> switchGear;  // gear-change click

    static constexpr auto fields = std::tuple{
        engine::field("IdleEngine", &BikeSounds::IdleEngine),
        engine::field("LowEngine", &BikeSounds::LowEngine),
        engine::field("HighEngine", &BikeSounds::HighEngine),
        engine::field("lowCrash", &BikeSounds::lowCrash),
        engine::field("nitro", &BikeSounds::nitro),
        engine::field("switchGear", &BikeSounds::switchGear)};
};

struct BikeParticles {
    // Cloned once per wheel on its first ground contact into that wheel's dust/skid emitter; empty
    // turns the per-wheel emitters and surface sounds off.
    Ref<engine::SceneObject> brakeParticleTemplate;
    Ref<engine::ParticleSystem> shiftParticle1;  // boost exhaust
    Ref<engine::ParticleSystem> shiftParticle2;

    static constexpr auto fields = std::tuple{
        engine::field("brakeParticleTemplate", &BikeParticles::brakeParticleTemplate),
        engine::field("shiftParticle1", &BikeParticles::shiftParticle1),
        engine::field("shiftParticle2", &BikeParticles::shiftParticle2)};
};

// One surface kind, matched by the tag of the collider a wheel touches.
struct HitGround {
    std::string tag = "street";
    bool grounded = false;                            // throws dust whenever rolling, not only skidding
    engine::Asset<engine::AudioClip> brakeSound;      // skid sound on this surface
    engine::Asset<engine::AudioClip> groundSound;     // rolling sound on this surface
    Color brakeColor{1, 1, 1, 1};                     // start colour of the wheel emitter

    static constexpr auto fields = std::tuple{
        engine::field("tag", &HitGround::tag),
        engine::field("grounded", &HitGround::grounded),
        engine::field("brakeSound", &HitGround::brakeSound),
        engine::field("groundSound", &HitGround::groundSound),
        engine::field("brakeColor", &HitGround::brakeColor)};
};

// The bike model's handling.
struct BikeSetting {
    bool showNormalGizmos = false;                  // design-time overlay
    std::vector<HitGround> hitGround;               // surface table, searched in order
    Ref<engine::Transform> bikerMan;                // rider; read by camera helpers, not by the bike
    std::vector<Ref<engine::Transform>> cameraSwitchView;  // camera viewpoints for camera helpers
    Ref<engine::Transform> MainBody;                // visible body: takes the lean and the wheelie
    Ref<engine::Transform> bikeSteer;               // handlebar, turned with the front wheel; required
    float maxWheelie = 40;                          // degrees, largest visible wheelie
    float speedWheelie = 30;                        // degrees per second
    float slipBrake = 3;                            // rear-wheel slip target while braking with throttle
    float springs = 35000;                          // N/m, suspension spring
    float dampers = 4000;                           // N s/m, suspension damper
    float bikePower = 120;                          // torque factor without boost
    float shiftPower = 150;                         // torque factor while boosting
    float brakePower = 8000;                        // N m, brake torque
    Vec3 shiftCentre{0, -0.6f, 0};                  // bike-local centre of mass while the rider is on
    float maxSteerAngle = 30;                       // degrees, front wheel
    float maxTurn = 1.5f;                           // degrees of lean per degree of visible steering
    float shiftDownRPM = 1500;                      // automatic down-shift engine speed
    float shiftUpRPM = 4000;                        // automatic up-shift engine speed
    float idleRPM = 700;                            // idle engine speed
    float stiffness = 1;                            // friction stiffness of both wheels
    bool automaticGear = true;                      // false: manual gearbox with neutral
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // ratios; index 0 is reverse
    float LimitBackwardSpeed = 60;                  // no drive torque from this speed in gear 0
    float LimitForwardSpeed = 220;                  // no drive torque from this speed in gears 1 and up

    static constexpr auto fields = std::tuple{
        engine::field("showNormalGizmos", &BikeSetting::showNormalGizmos),
        engine::field("hitGround", &BikeSetting::hitGround),
        engine::field("bikerMan", &BikeSetting::bikerMan),
        engine::field("cameraSwitchView", &BikeSetting::cameraSwitchView),
        engine::field("MainBody", &BikeSetting::MainBody),
        engine::field("bikeSteer", &BikeSetting::bikeSteer),
        engine::field("maxWheelie", &BikeSetting::maxWheelie),
        engine::field("speedWheelie", &BikeSetting::speedWheelie),
        engine::field("slipBrake", &BikeSetting::slipBrake),
        engine::field("springs", &BikeSetting::springs),
        engine::field("dampers", &BikeSetting::dampers),
        engine::field("bikePower", &BikeSetting::bikePower),
        engine::field("shiftPower", &BikeSetting::shiftPower),
        engine::field("brakePower", &BikeSetting::brakePower),
        engine::field("shiftCentre", &BikeSetting::shiftCentre),
        engine::field("maxSteerAngle", &BikeSetting::maxSteerAngle),
        engine::field("maxTurn", &BikeSetting::maxTurn),
        engine::field("shiftDownRPM", &BikeSetting::shiftDownRPM),
        engine::field("shiftUpRPM", &BikeSetting::shiftUpRPM),
        engine::field("idleRPM", &BikeSetting::idleRPM),
        engine::field("stiffness", &BikeSetting::stiffness),
        engine::field("automaticGear", &BikeSetting::automaticGear),
        engine::field("gears", &BikeSetting::gears),
        engine::field("LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed),
        engine::field("LimitForwardSpeed", &BikeSetting::LimitForwardSpeed)};
};

// One wheel at run time; built at start-up, never stored with the scene.
struct WheelComponent {
    Ref<engine::Transform> wheel;
    Ref<engine::Transform> axle;
    Ref<engine::WheelCollider> collider;
    Vec3 startPos{0, 0, 0};  // axle's local position at start-up; y is the suspension's rest height
    float rotation = 0;      // degrees in 0..360, spin of the visible wheel
    float maxSteer = 0;      // degrees, full steering angle of this wheel
    bool drive = false;      // driven (rear) wheel
};

class BikeControl final : public engine::Component {
    ENGINE_COMPONENT(BikeControl)
public:
    BikeControl();

    // The current bike: the first one created while none lives.
    static Ref<BikeControl> instance;

    float time_ = 0;                        // s spent inside an off-course volume
    Ref<engine::Transform> spawn_point;     // respawn target
    Ref<engine::Transform> reposition_point;// reposition target
    Ref<engine::SceneObject> game_manager;  // the object named "Game_Manager", found at start-up
    ControlMode controlMode = ControlMode::simple;
    bool activeControl = false;             // player control; off zeroes every input

    BikeWheels bikeWheels;
    BikeLights bikeLights;
    BikeSounds bikeSounds;
    BikeParticles bikeParticles;
    std::array<Ref<engine::SceneObject>, 4> Particle;  // per-wheel emitters, slot i for wheel i
    BikeSetting bikeSetting;

    Quat SteerRotation{1, 0, 0, 0};  // handlebar rest rotation
    bool grounded = true;            // ground contact of the last wheel processed (the rear)
    float MotorRotation = 0;         // degrees, visible lean
    bool crash = false;              // the rider is off the bike (written by the rider kit)
    float steer = 0;                 // smoothed steering input, -1..1
    bool brake = false;
    float slip = 0;                  // divisor of the rear wheel's friction stiffness
    bool Backward = false;           // reverse-drive latch
    float steer2 = 0;                // degrees, smoothed visible steering
    float accel = 0;                 // throttle -1..1; negative brakes or drives in reverse
    bool shifmotor = false;          // boost available
    float curTorque = 100;           // torque factor in use
    float powerShift = 100;          // boost reserve, 0..100
    bool shift = false;              // boost input
    float flipRotate = 0;            // 0, or 180 while upside down
    float speed = 0;                 // 2.7 x the body's speed in m/s
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f,
                                       1.0f, 0.95f, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f, 0.4f,
                                       0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250;  // RPM per band
    float shiftDelay = 0;             // level time before which no gear change is accepted
    float Pitch = 0;                  // engine sound pitch
    float PitchDelay = 0;             // Pitch of the previous step
    float shiftTime = 0;              // gear-change sound hold, counting down to 0
    int currentGear = 0;              // index into gears
    bool NeutralGear = true;          // manual gearbox in neutral
    float motorRPM = 0;
    float wantedRPM = 0;              // wheel-speed ceiling for drive torque
    float w_rotate = 0;               // wheel spin angle held while braking
    Ref<engine::RigidBody> myRigidbody;
    bool shifting = false;            // boost applied in the last step
    float Wheelie = 0;                // degrees, visible wheelie
    Quat deltaRotation1{0, 0, 0, 0};  // last rotation given to MainBody
    Quat deltaRotation2{0, 0, 0, 0};  // last roll correction given to the body
    float accelFwd = 0;               // touch throttle
    float accelBack = 0;              // touch brake / reverse
    float steerAmount = 0;            // touch steering target
    std::array<WheelComponent, 2> wheels;  // 0 front, 1 rear

    // Gear changes, refused inside the gear-change delay and past the ends of the gearbox.
    void ShiftUp();
    void ShiftDown();

    // Builds one wheel record and its wheel collider object.
    WheelComponent SetWheelComponent(engine::Transform& wheel, engine::Transform& axle, bool drive,
                                     float maxSteer);

    void awake() override;
    void fixed_update() override;  // the drive step
    void update() override;        // gear keys, then the pose
    void on_destroy() override;

    // True once the start-up set-up has run through; a bike whose scene lacks a required
    // reference stays parked.
    bool drivable() const { return ready_; }

    // ---- Placements and level-end contacts ---------------------------------------------------
    // Implemented with the level play in bike_placement.cpp and bike_contacts.cpp.
    // Back at spawn_point / reposition_point, held kinematic for eight frames; then Game_Play.
    void resetCar_at_CheckPoint();
    void resetCarPosition();
    engine::Task reset_kinematic();
    // Engine and gearbox as at the start of the level (every placement does this): speed, gear and
    // throttle 0, no gear-change delay, the engine at rest.
    void restart_drive();
    // "WorldBounds" asks for a respawn 40 frames on; "LevelFinish", touched or entered, completes the
    // level; any other contact plays the impact sound. Over 5 s inside "ContBounds" asks for a
    // respawn every step.
    void on_collision_enter(const engine::Collision& collision) override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    engine::Task reset_delay();
    // -------------------------------------------------------------------------------------------

private:
    // The pose of one frame: lean, handlebar, wheelie and the roll correction of the body.
    void pose(float dt);
    void gear_keys();
    void read_inputs();
    void automatic_gearbox();
    void wheel_pass(int index, float dt, float& drive_sum, int& drive_count);
    void apply_torque_and_steering();

    // Feedback that does not act on the physics (bike_effects.cpp).
    void update_brake_lights();
    void surface_effects(int index, WheelComponent& w, const engine::WheelHit& hit, float dt);
    void emitter_off(int index);
    void switch_skidmarks(WheelComponent& w, bool on);
    void engine_sound_mix();
    engine::SceneObject& make_wheel_emitter(WheelComponent& w);

    // Lookups the step would otherwise repeat every pass; looked up again whenever they read empty.
    struct WheelParts {
        Ref<engine::Collider> plain;           // the visible wheel's collider for a crash
        Ref<engine::Component> skidmarks;      // the kit's skid marks on the wheel-collider object
        Ref<engine::ParticleSystem> dust;      // the wheel emitter's particles
        Ref<engine::AudioSource> dust_sound;   // and its sound
    };
    std::array<WheelParts, 2> parts_;
    bool ready_ = false;
    bool was_instance_ = false;
};

}  // namespace game
