/*
 * Turns player input into the motion and sound of a four-wheeled car. update reads axes, buttons,
 * tilt or the on-screen wheel into gas, brake, steer and boost values; fixed_update then hands
 * these to the wheel colliders and sets the loop volumes and pitches from them. awake has to run
 * first, as it binds the rigid body and creates the colliders. Placements freeze the body and
 * leave its release to a sequence, while contacts and triggers go to level rules shared through
 * free functions.
 */
#include "game/kits/car_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/numbers.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/gui.h"
#include "engine/ui/layout.h"
#include "game/common/scene_contract.h"
#include "game/kits/car_wheel.h"
#include "game/props/boost_effect.h"
#include "game/rules/vehicle_rules.h"
#include "game/sound/play_sound.h"

namespace game {

namespace {

constexpr float kMetresPerSecondToKmh = 3.6f;

// A touch control's input rises and falls over a fifth of a second, as a thumb on glass does.
float ramp(float value, bool held) {
    // Unscaled time keeps the controls moving at the same rate when game time is slowed. A 0.02 s
    // frame gives a step of 0.1, so ten frames reach full input.
    const float step = engine::Time::unscaled_delta_time() * 5.0f;
    return std::clamp(value + (held ? step : -step), 0.0f, 1.0f);
}

// An unbound button counts as not held.
bool held(const engine::Ref<engine::Button>& button) {
    auto* b = button.get();
    return b && b->pressed();
}

}  // namespace

// --- set-up ----------------------------------------------------------------------------------------

void CarController::awake() {
    game_manager.reset(engine::Engine::current().find(contract::kGameManagerObject));
    game_manager.set_label("CarController.game_manager");
    rigid.reset(get_component<engine::RigidBody>());
    rigid.set_label("CarController.rigid");

    // The order matters: drive steers indices 0 and 1 and powers 2 and 3.
    engine::Ref<engine::Transform>* wheels[4] = {&FrontLeftWheelTransform, &FrontRightWheelTransform,
                                                 &RearLeftWheelTransform, &RearRightWheelTransform};
    // A vehicle without wheels of its own (a bike that carries this component for its placements
    // and steering switches) leaves its body's set-up to its own controller.
    bool has_wheels = false;
    for (auto* w : wheels) has_wheels = has_wheels || w->valid();
    if (has_wheels) rigid->set_center_of_mass(COM);
    for (int i = 0; i < 4; ++i) {
        engine::Transform* t = wheels[i]->get();
        // The slot in wheelColliders stays empty for a missing wheel, and later loops skip it.
        if (!t) continue;
        auto& e = engine::Engine::current();
        auto& obj = e.create_object(t->object().name() + "_WheelCollider", &transform());
        // Position comes from the wheel model but rotation from the car, so a model with a turned
        // pivot does not tilt its collider.
        obj.transform().set_position_and_rotation(t->position(), transform().rotation());
        auto& wc = obj.add_component<engine::WheelCollider>();
        wc.radius = wheelRadius;
        wc.mass = 40;
        wc.suspensionDistance = 0.2f;
        wheelColliders[i].reset(&wc);
        auto& watcher = obj.add_component<CarWheel>();
        watcher.wheel.reset(&wc);
    }

    // Without a clip crashSound stays empty and impacts are silent.
    if (crashClip) {
        auto& source = object().add_component<engine::AudioSource>();
        source.set_clip(crashClip.ptr);
        source.set_volume(1);
        crashSound.reset(&source);
    }
}

void CarController::start() { SoundsInitialize(); }

void CarController::SoundsInitialize() {
    // With the setting off no sources are made; engine_sounds and sound_off test each reference
    // and so do nothing.
    if (!PlaySound::sound_setting_on()) return;
    auto make = [this](const char* name, const engine::Asset<engine::AudioClip>& clip) {
        auto& e = engine::Engine::current();
        auto& obj = e.create_object(name, &transform());
        auto& source = obj.add_component<engine::AudioSource>();
        source.set_clip(clip.ptr);
        source.loop = true;
        source.minDistance = 5;
        // The loops start silent and keep running; engine_sounds only moves their volume and
        // pitch.
        source.set_volume(0);
        if (clip) source.Play();  // a car without this clip has nothing to play
        return engine::Ref<engine::AudioSource>(&source);
    };
    engineSoundOn = make("Engine Sound On AudioSource", engineClipOn);
    engineSoundOff = make("Engine Sound Off AudioSource", engineClipOff);
    skidSound = make("Skid Sound AudioSource", skidClip);
    brakeSound = make("Brake Sound AudioSource", brakeClip);
}

// Only the volumes drop. The loops play on, and the next engine_sounds call sets their volumes
// again.
void CarController::sound_off() {
    for (auto* source : {&engineSoundOn, &engineSoundOff, &brakeSound, &skidSound})
        if (auto* s = source->get()) s->set_volume(0);
}

// --- placements ------------------------------------------------------------------------------------

void CarController::resetCar_at_CheckPoint() { place_at(*spawn_point); }

void CarController::resetCarPosition() { place_at(*reposition_point); }

// Shared by both placements, whose points must be bound because they are dereferenced unchecked.
// The body turns kinematic before it is moved, so forces and contacts cannot push it off the spot
// until the reset_kinematic sequence releases it. The level status changes at once, without
// waiting for that release.
void CarController::place_at(engine::Transform& target) {
    speed = 0;
    currentGear = 0;
    gasInput = 0;
    rigid->set_kinematic(true);
    rigid->teleport(target.position(), target.rotation());
    start_sequence("reset_kinematic", reset_kinematic());
    manager_on(game_manager).set_status(GameStatus::Game_Play);
}

engine::Task CarController::reset_kinematic() { return release_after_hold(rigid); }

// --- inputs ------------------------------------------------------------------------------------------

void CarController::update() {
    touch_control_step();
    read_inputs();
}

void CarController::touch_control_step() {
    // Without a boost button nothing here raises boostInput, and the effect and boost sound are
    // left alone.
    if (auto* boost = boostButton.get()) {
        boostInput = ramp(boostInput, boost->pressed());
        auto* effect = get_component<boost_effect>();
        // The same threshold as in drive, so effect and extra torque go together. After a full
        // press is released, boost lasts about 0.18 s more, the time to ramp from 1 down to 0.1.
        if (boostInput > 0.1f) {
            if (effect) effect->boost_enable(true);
            if (PlaySound::sound_on()) PlaySound::set_boost_volume(1);
        } else {
            if (effect) effect->boost_enable(false);
            PlaySound::set_boost_volume(0);
        }
    }
}

float CarController::steering_wheel_input() {
    const auto& pointers = engine::Engine::current().input().pointers();
    const float turn = wheel_grip_.update(steeringWheel.get(), pointers, steeringWheelMaximumAngle,
                                          engine::Time::unscaled_delta_time());
    if (auto* rect = steeringWheel.get()) rect->localScale = {1, 1};
    // 135 degrees of a 270 degree maximum gives 0.5; a maximum of 0 means no steering instead of a
    // division by zero.
    return steeringWheelMaximumAngle > 0 ? turn / steeringWheelMaximumAngle : 0.0f;
}

void CarController::read_inputs() {
    auto& in = engine::Engine::current().input();
    if (!canControl) {
        gasInput = brakeInput = steerInput = 0;
        return;
    }
    float vertical = in.get_axis("Vertical");
    // One axis feeds both pedals: -0.6 becomes gas 0 and brake 0.6.
    float gas = std::max(vertical, 0.0f);
    float brake = std::max(-vertical, 0.0f);
    gasInputTouch_ = ramp(gasInputTouch_, held(gasButton));
    brakeInputTouch_ = ramp(brakeInputTouch_, held(brakeButton));
    // The stronger source wins instead of the sum, so key and touch together stay within 0..1.
    gasInput = std::max(gas, gasInputTouch_);
    brakeInput = std::max(brake, brakeInputTouch_);

    // Tilt takes precedence over the steering wheel, and the wheel over keys and buttons.
    if (useAccelerometerForSteer) {
        // At the default sensitivity of 2.5 a tilt of 0.2 g gives 0.5, and 0.4 g already gives
        // full lock. A device without the sensor steers straight.
        steerInput = in.has_accelerometer() ? std::clamp(in.acceleration().x * gyroSensitivity, -1.0f, 1.0f) : 0.0f;
    } else if (steeringWheelControl) {
        steerInput = steering_wheel_input();
    } else {
        // Holding both buttons cancels out; the clamp stops key and button together from going
        // past full lock.
        float touch = (held(rightButton) ? 1.0f : 0.0f) - (held(leftButton) ? 1.0f : 0.0f);
        steerInput = std::clamp(in.get_axis("Horizontal") + touch, -1.0f, 1.0f);
    }
}

// --- physics step --------------------------------------------------------------------------------------

void CarController::fixed_update() {
    // Cleared right before drive uses them, because update may have filled them again since the
    // last step. The car then coasts, with neither drive torque nor brake.
    if (auto* level = LevelPlay::loaded.get(); level && level->status() == GameStatus::Halt)
        gasInput = brakeInput = steerInput = boostInput = 0;
    drive();
    engine_sounds();
}

// Gear example: at 180 km/h top speed and five gears each share is 36 km/h, so 72 km/h forward
// gives 72 / 36 = 2, the third gear. The torque does not depend on the gear.
void CarController::drive() {
    const engine::Vec3 v = rigid->velocity();
    speed = glm::length(v) * kMetresPerSecondToKmh;
    // Signed, unlike speed: negative when rolling backwards and near zero in a sideways slide. The
    // gears and the choice between braking and reversing rest on it.
    const float forward_speed = glm::dot(v, transform().forward()) * kMetresPerSecondToKmh;

    // Gears follow speed: each gear covers an equal share of the top speed.
    const float share = maxspeed / static_cast<float>(std::max(totalGears, 1));
    // A top speed of 0 makes the share 0 and the quotient infinite: saturate, then clamp to the gears.
    currentGear = std::clamp(engine::saturating_cast<int>(std::max(forward_speed, 0.0f) / share), 0,
                             std::max(totalGears - 1, 0));

    const bool boosting = boostInput > 0.1f;
    float torque = 0;
    // Boost multiplies the torque but does not lift the top speed, since at maxspeed the torque is
    // 0 either way.
    if (speed < maxspeed) torque = engineTorque * gasInput * (boosting ? boostTorqueFactor : 1.0f);
    // Braking while standing or rolling back drives backwards.
    if (brakeInput > 0.1f && forward_speed < 1.0f) torque = -engineTorque * 0.5f * brakeInput;
    // The exact opposite of the reversing condition, so the wheel brakes never work against
    // reverse torque. Full brake at 50 km/h gives 3000 N m a wheel; at standstill it gives 0 and a
    // torque of -750 instead.
    const float brake = forward_speed >= 1.0f ? brakeTorque * brakeInput : 0.0f;

    // The floor of 1 keeps a top speed of 0 from dividing by zero.
    const float t = std::clamp(speed / std::max(maxspeed, 1.0f), 0.0f, 1.0f);
    // Steering narrows with speed: at 90 of 180 km/h the lock is 30 + (12 - 30) * 0.5 = 21
    // degrees.
    const float lock = steerAngle + (highspeedsteerAngle - steerAngle) * t;
    for (int i = 0; i < 4; ++i) {
        auto* wc = wheelColliders[i].get();
        if (!wc) continue;
        const bool front = i < 2;
        wc->steerAngle = front ? steerInput * lock : 0.0f;
        // Rear drive, split evenly: 1500 N m at full gas puts 750 on each rear wheel, or 1125
        // while boosting.
        wc->motorTorque = front ? 0.0f : torque / 2;
        wc->brakeTorque = brake;
    }
}

void CarController::engine_sounds() {
    const float t = std::clamp(speed / std::max(maxspeed, 1.0f), 0.0f, 1.0f);
    if (auto* on = engineSoundOn.get()) {
        // The two engine loops cross-fade with the gas: both play at 0.3 with none, while full gas
        // gives 1 here and 0 for the other.
        on->set_volume(0.3f + 0.7f * gasInput);
        on->set_pitch(0.8f + 1.2f * t);
    }
    if (auto* off = engineSoundOff.get()) {
        off->set_volume(0.3f * (1 - gasInput));
        off->set_pitch(0.8f + 1.2f * t);
    }
    float skid = 0;
    for (auto& wheel : wheelColliders)
        if (auto* wc = wheel.get()) {
            engine::WheelHit hit;
            // Wheels off the ground report no hit and add nothing; the worst gripping wheel
            // decides, not the average.
            if (wc->GetGroundHit(hit)) skid = std::max(skid, std::abs(hit.sidewaysSlip) + std::abs(hit.forwardSlip));
        }
    // Slip up to 0.5 is silent; 0.8 gives a volume of 0.3, and 1.5 or more is full.
    if (auto* s = skidSound.get()) s->set_volume(std::clamp(skid - 0.5f, 0.0f, 1.0f));
    // Scaled by the share of top speed, so holding the brake at standstill makes no sound.
    if (auto* b = brakeSound.get()) b->set_volume(brakeInput * t);
}

// --- debug display -----------------------------------------------------------------------------------

void CarController::on_gui() {
    if (!showDebug) return;
    if (auto* level = LevelPlay::loaded.get(); level && level->status() == GameStatus::Game_Revive) return;
    char line[160];
    // The gear is shown from 1 although currentGear counts from 0. snprintf cuts the text to the
    // buffer if it is too long.
    std::snprintf(line, sizeof line, "Speed %.0f km/h  Gear %d  Gas %.2f  Brake %.2f  Steer %.2f  Damage %.0f",
                  static_cast<double>(speed), currentGear + 1, static_cast<double>(gasInput),
                  static_cast<double>(brakeInput), static_cast<double>(steerInput), static_cast<double>(damage));
    engine::GUI::Label({10, 10, 700, 24}, line);
}

// --- contacts ----------------------------------------------------------------------------------------

void CarController::on_collision_enter(const engine::Collision& collision) {
    const std::string& tag = collision.other_tag();
    // Hitting the world bounds starts the respawn and still goes on to the impact handling,
    // whereas a contact accepted by finish_contact ends here without damage or sound.
    if (tag == contract::kWorldBoundsTag) {
        start_sequence("reset_delay", reset_delay());
    } else if (collision.other && finish_contact(game_manager, *collision.other)) {
        return;
    }
    // Our own impact handling: only impacts above the minimum count.
    const float impulse = glm::length(collision.impulse);
    if (impulse < minimumImpactForce) return;
    // The whole impulse is added, not just the part above the minimum: with a minimum of 3, a hit
    // of 10 adds 10.
    damage += impulse;
    if (auto* s = crashSound.get()) {
        // An impulse of 50 or more plays at full volume; anything up to 10 plays at 0.2, so that
        // counted hits stay audible.
        s->set_volume(std::clamp(impulse / 50.0f, 0.2f, 1.0f));
        s->Play();
    }
    if (!contactSparkle.empty()) {
        auto& e = engine::Engine::current();
        // One copy for each contact point, so a broad hit sparkles in several places.
        for (auto& contact : collision.contacts)
            if (auto* copy = e.instantiate(contactSparkle, contact.point, engine::quat_identity()))
                e.destroy_after(*copy, 1.0f);
    }
}

engine::Task CarController::reset_delay() { return respawn_after_fall(game_manager); }

// The finish can be a trigger as well as a solid object; the result is not needed here, as nothing
// follows.
void CarController::on_trigger_enter(engine::Collider& other) { finish_contact(game_manager, other.object()); }

// Entering and leaving work on the same time_, so both handlers must pass this member.
void CarController::on_trigger_stay(engine::Collider& other) { off_course_stay(time_, other); }

void CarController::on_trigger_exit(engine::Collider& other) { off_course_exit(time_, other); }

ENGINE_REGISTER_COMPONENT(CarController) {
    type.field("FrontLeftWheelTransform", &CarController::FrontLeftWheelTransform)
        .field("FrontRightWheelTransform", &CarController::FrontRightWheelTransform)
        .field("RearLeftWheelTransform", &CarController::RearLeftWheelTransform)
        .field("RearRightWheelTransform", &CarController::RearRightWheelTransform)
        .field("COM", &CarController::COM)
        .field("wheelRadius", &CarController::wheelRadius)
        .field("engineTorque", &CarController::engineTorque)
        .field("brakeTorque", &CarController::brakeTorque)
        .field("boostTorqueFactor", &CarController::boostTorqueFactor)
        .field("maxspeed", &CarController::maxspeed)
        .field("steerAngle", &CarController::steerAngle)
        .field("highspeedsteerAngle", &CarController::highspeedsteerAngle)
        .field("totalGears", &CarController::totalGears)
        .field("minimumImpactForce", &CarController::minimumImpactForce)
        .field("canControl", &CarController::canControl)
        .field("useAccelerometerForSteer", &CarController::useAccelerometerForSteer)
        .field("steeringWheelControl", &CarController::steeringWheelControl)
        .field("gyroSensitivity", &CarController::gyroSensitivity)
        .field("gasButton", &CarController::gasButton)
        .field("brakeButton", &CarController::brakeButton)
        .field("leftButton", &CarController::leftButton)
        .field("rightButton", &CarController::rightButton)
        .field("boostButton", &CarController::boostButton)
        .field("steeringWheel", &CarController::steeringWheel)
        .field("steeringWheelMaximumAngle", &CarController::steeringWheelMaximumAngle)
        .field("spawn_point", &CarController::spawn_point)
        .field("reposition_point", &CarController::reposition_point)
        .field("engineClipOn", &CarController::engineClipOn)
        .field("engineClipOff", &CarController::engineClipOff)
        .field("skidClip", &CarController::skidClip)
        .field("brakeClip", &CarController::brakeClip)
        .field("crashClip", &CarController::crashClip)
        .field("contactSparkle", &CarController::contactSparkle)
        .field("showDebug", &CarController::showDebug)
        .field("speed", &CarController::speed)
        .field("currentGear", &CarController::currentGear)
        .field("damage", &CarController::damage);
    // These can be reached by name, so a rename has to keep the registered strings in step with
    // their users.
    type.method("resetCar_at_CheckPoint", &CarController::resetCar_at_CheckPoint)
        .method("resetCarPosition", &CarController::resetCarPosition)
        .method("sound_off", &CarController::sound_off)
        .method("SoundsInitialize", &CarController::SoundsInitialize);
}

}  // namespace game
