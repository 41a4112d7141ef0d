// The bike's start-up set-up, scene fields, gearbox and per-frame pose.
#include "game/vehicle/bike_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/controls.h"
#include "game/common/mathf.h"
#include "game/common/play_settings.h"
#include "game/common/record_fields.h"
#include "game/common/scene_contract.h"

namespace game {

Ref<BikeControl> BikeControl::instance;

BikeControl::BikeControl() {
    // Records are read in place, so these labels survive the scene's values and name the missing
    // one in the error when a bike is built without it.
    auto& w = bikeWheels.wheels;
    w.wheelFront.set_label("BikeControl.wheelFront");
    w.wheelBack.set_label("BikeControl.wheelBack");
    w.AxleFront.set_label("BikeControl.AxleFront");
    w.AxleBack.set_label("BikeControl.AxleBack");
    bikeSetting.bikeSteer.set_label("BikeControl.bikeSteer");
    bikeSetting.MainBody.set_label("BikeControl.MainBody");
    bikeSetting.bikerMan.set_label("BikeControl.bikerMan");
    myRigidbody.set_label("BikeControl.myRigidbody");
    bikeSounds.IdleEngine.set_label("BikeControl.IdleEngine");
    bikeSounds.LowEngine.set_label("BikeControl.LowEngine");
    bikeSounds.HighEngine.set_label("BikeControl.HighEngine");
    bikeSounds.lowCrash.set_label("BikeControl.lowCrash");
    bikeSounds.nitro.set_label("BikeControl.nitro");
    bikeSounds.switchGear.set_label("BikeControl.switchGear");
    bikeParticles.shiftParticle1.set_label("BikeControl.shiftParticle1");
    bikeParticles.shiftParticle2.set_label("BikeControl.shiftParticle2");
    game_manager.set_label("BikeControl.game_manager");
    spawn_point.set_label("BikeControl.spawn_point");
    reposition_point.set_label("BikeControl.reposition_point");
    instance.set_label("BikeControl.instance");
}

void BikeControl::awake() {
    // A second bike in the same scene leaves the current one in place; a reloaded scene's bike
    // takes over once the old one is gone.
    if (!instance.valid()) {
        instance.reset(this);
        was_instance_ = true;
    }
    game_manager.reset(object().engine().find(contract::kGameManagerObject));
    // The player's choice of a manual gearbox holds for every bike ridden; otherwise each bike keeps
    // the gearbox its scene gives it.
    if (settings::play().manual_gearbox) bikeSetting.automaticGear = false;
    if (bikeSetting.automaticGear) NeutralGear = false;
    myRigidbody.reset(get_component<engine::RigidBody>());
    myRigidbody.checked();
    SteerRotation = bikeSetting.bikeSteer->local_rotation();

    auto& cw = bikeWheels.wheels;
    wheels[0] = SetWheelComponent(*cw.wheelFront, *cw.AxleFront, false, bikeSetting.maxSteerAngle);
    wheels[1] = SetWheelComponent(*cw.wheelBack, *cw.AxleBack, true, 0);

    for (auto& w : wheels) {
        engine::Transform& t = w.collider->transform();
        Vec3 p = t.local_position();
        t.set_local_position({0, p.y, p.z});
    }
    for (auto& w : wheels) {
        engine::WheelCollider& c = *w.collider;
        c.suspensionDistance = bikeWheels.setting.Distance;
        c.suspensionSpring.spring = bikeSetting.springs;
        c.suspensionSpring.damper = bikeSetting.dampers;
        c.radius = bikeWheels.setting.Radius;
        c.mass = bikeWheels.setting.Weight;
        c.forwardFriction.asymptoteValue = 0.5f;
        c.forwardFriction.extremumSlip = 0.4f;
        c.forwardFriction.asymptoteSlip = 0.8f;
        c.forwardFriction.stiffness = bikeSetting.stiffness;
        c.sidewaysFriction.asymptoteValue = 0.75f;
        c.sidewaysFriction.extremumSlip = 0.2f;
        c.sidewaysFriction.asymptoteSlip = 0.5f;
        c.sidewaysFriction.stiffness = bikeSetting.stiffness;
    }
    ready_ = true;
}

WheelComponent BikeControl::SetWheelComponent(engine::Transform& wheel, engine::Transform& axle, bool drive,
                                               float maxSteer) {
    engine::SceneObject& obj = object().engine().create_object(wheel.name() + "WheelCollider", &transform());
    obj.transform().set_position_and_rotation(wheel.position(), transform().rotation());
    WheelComponent w;
    w.collider.reset(&obj.add_component<engine::WheelCollider>());
    w.drive = drive;
    w.wheel.reset(&wheel);
    w.axle.reset(&axle);
    w.maxSteer = maxSteer;
    w.startPos = axle.local_position();
    return w;
}

void BikeControl::on_destroy() {
    if (instance.get() == this) instance.reset();
}

// --- gearbox -----------------------------------------------------------------------------------

void BikeControl::ShiftUp() {
    float t = engine::Time::time_since_level_load();
    if (t < shiftDelay) return;
    if (currentGear >= static_cast<int>(bikeSetting.gears.size()) - 1) return;
    bikeSounds.switchGear->Play();
    if (bikeSetting.automaticGear || currentGear != 0) {
        ++currentGear;
    } else if (NeutralGear) {
        currentGear = 1;
        NeutralGear = false;
    } else {
        NeutralGear = true;
    }
    shiftDelay = t + 1;
    shiftTime = 1;
}

void BikeControl::ShiftDown() {
    float t = engine::Time::time_since_level_load();
    if (t < shiftDelay) return;
    if (currentGear <= 0 && !NeutralGear) return;
    bikeSounds.switchGear->Play();
    if (bikeSetting.automaticGear) {
        --currentGear;
    } else if (currentGear == 0) {
        NeutralGear = false;
    } else if (currentGear >= 2) {
        --currentGear;
    } else if (!NeutralGear) {
        currentGear = 0;
        NeutralGear = true;
    }
    shiftTime = 2;
    shiftDelay = t + 0.1f;
}

void BikeControl::gear_keys() {
    if (!activeControl || bikeSetting.automaticGear) return;
    auto& in = object().engine().input();
    if (in.get_button_down(controls::kGearUp)) ShiftUp();
    if (in.get_button_down(controls::kGearDown)) ShiftDown();
}

// --- per-frame pose ----------------------------------------------------------------------------

void BikeControl::update() {
    if (!ready_) return;
    gear_keys();
    pose(engine::Time::delta_time());
}

void BikeControl::pose(float dt) {
    const BikeSetting& s = bikeSetting;
    steer2 = AngleLerp(steer2, -steer * s.maxSteerAngle, 10 * dt);
    MotorRotation = AngleLerp(MotorRotation, steer2 * s.maxTurn * Clamp(speed / 100, 0, 1), 5 * dt);
    if (auto* h = s.bikeSteer.get()) h->set_local_rotation(SteerRotation * Euler(0, wheels[0].collider->steerAngle, 0));

    if (crash) {
        s.MainBody->set_local_rotation(engine::quat_identity());
        Wheelie = 0;
        return;
    }
    float world_z = transform().euler_angles().z;
    flipRotate = (world_z > 90 && world_z < 270) ? 180.0f : 0.0f;

    Wheelie = Clamp(Wheelie, 0, s.maxWheelie);
    if (shifting) {
        // Boost only runs above speed 50, where speed / 50 > 1. Between a placement (speed 0) and
        // the next drive step the divisor is held at 1, the plain wheelie rate, so the angle stays
        // finite and bounded.
        Wheelie += s.speedWheelie * dt / std::max(speed / 50, 1.0f);
    } else {
        Wheelie = Approach(Wheelie, 0, s.speedWheelie * 2 * dt * 1.3f);
    }

    float z = transform().local_euler_angles().z;
    deltaRotation1 = Euler(-Wheelie, 0, MotorRotation + (flipRotate - z));
    deltaRotation2 = Euler(0, 0, flipRotate - z);
    engine::RigidBody& rb = *myRigidbody;
    rb.move_rotation(rb.rotation() * deltaRotation2);
    s.MainBody->set_local_rotation(deltaRotation1);
}

}  // namespace game

// --- scene fields ------------------------------------------------------------------------------

namespace engine {

namespace {
using namespace game;

const RecordFields<ConnectWheel>& connect_wheel_fields() {
    static const auto f = RecordFields<ConnectWheel>()
                              .field("wheelFront", &ConnectWheel::wheelFront)
                              .field("wheelBack", &ConnectWheel::wheelBack)
                              .field("AxleFront", &ConnectWheel::AxleFront)
                              .field("AxleBack", &ConnectWheel::AxleBack);
    return f;
}
const RecordFields<WheelSetting>& wheel_setting_fields() {
    static const auto f = RecordFields<WheelSetting>()
                              .field("Radius", &WheelSetting::Radius)
                              .field("Weight", &WheelSetting::Weight)
                              .field("Distance", &WheelSetting::Distance);
    return f;
}
const RecordFields<BikeWheels>& bike_wheels_fields() {
    static const auto f =
        RecordFields<BikeWheels>().field("wheels", &BikeWheels::wheels).field("setting", &BikeWheels::setting);
    return f;
}
const RecordFields<BikeLights>& bike_lights_fields() {
    static const auto f = RecordFields<BikeLights>().field("brakeLights", &BikeLights::brakeLights);
    return f;
}
const RecordFields<BikeSounds>& bike_sounds_fields() {
    static const auto f = RecordFields<BikeSounds>()
                              .field("IdleEngine", &BikeSounds::IdleEngine)
                              .field("LowEngine", &BikeSounds::LowEngine)
                              .field("HighEngine", &BikeSounds::HighEngine)
                              .field("lowCrash", &BikeSounds::lowCrash)
                              .field("nitro", &BikeSounds::nitro)
                              .field("switchGear", &BikeSounds::switchGear);
    return f;
}
const RecordFields<BikeParticles>& bike_particles_fields() {
    static const auto f = RecordFields<BikeParticles>()
                              .field("brakeParticleTemplate", &BikeParticles::brakeParticleTemplate)
                              .field("shiftParticle1", &BikeParticles::shiftParticle1)
                              .field("shiftParticle2", &BikeParticles::shiftParticle2);
    return f;
}
const RecordFields<HitGround>& hit_ground_fields() {
    static const auto f = RecordFields<HitGround>()
                              .field("tag", &HitGround::tag)
                              .field("grounded", &HitGround::grounded)
                              .field("brakeSound", &HitGround::brakeSound)
                              .field("groundSound", &HitGround::groundSound)
                              .field("brakeColor", &HitGround::brakeColor);
    return f;
}
const RecordFields<BikeSetting>& bike_setting_fields() {
    static const auto f = RecordFields<BikeSetting>()
                              .field("showNormalGizmos", &BikeSetting::showNormalGizmos)
                              .field("hitGround", &BikeSetting::hitGround)
                              .field("bikerMan", &BikeSetting::bikerMan)
                              .field("cameraSwitchView", &BikeSetting::cameraSwitchView)
                              .field("MainBody", &BikeSetting::MainBody)
                              .field("bikeSteer", &BikeSetting::bikeSteer)
                              .field("maxWheelie", &BikeSetting::maxWheelie)
                              .field("speedWheelie", &BikeSetting::speedWheelie)
                              .field("slipBrake", &BikeSetting::slipBrake)
                              .field("springs", &BikeSetting::springs)
                              .field("dampers", &BikeSetting::dampers)
                              .field("bikePower", &BikeSetting::bikePower)
                              .field("shiftPower", &BikeSetting::shiftPower)
                              .field("brakePower", &BikeSetting::brakePower)
                              .field("shiftCentre", &BikeSetting::shiftCentre)
                              .field("maxSteerAngle", &BikeSetting::maxSteerAngle)
                              .field("maxTurn", &BikeSetting::maxTurn)
                              .field("shiftDownRPM", &BikeSetting::shiftDownRPM)
                              .field("shiftUpRPM", &BikeSetting::shiftUpRPM)
                              .field("idleRPM", &BikeSetting::idleRPM)
                              .field("stiffness", &BikeSetting::stiffness)
                              .field("automaticGear", &BikeSetting::automaticGear)
                              .field("gears", &BikeSetting::gears)
                              .field("LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed)
                              .field("LimitForwardSpeed", &BikeSetting::LimitForwardSpeed);
    return f;
}

// Run-time state that traces may watch but scene files may not set.
template <typename V>
void watch_only(TypeBuilder<BikeControl>& type, const std::string& name, V BikeControl::*member) {
    type.property<V>(
        name, [member](const BikeControl& b) { return b.*member; },
        [name](BikeControl&, const V&) { throw FieldError("'" + name + "' is run-time state, not a scene field"); });
}
}  // namespace

void FieldTraits<ConnectWheel>::read(ConnectWheel& v, const Json& j, LoadContext& c) { connect_wheel_fields().read(v, j, c); }
Json FieldTraits<ConnectWheel>::write(const ConnectWheel& v) { return connect_wheel_fields().write(v); }
void FieldTraits<WheelSetting>::read(WheelSetting& v, const Json& j, LoadContext& c) { wheel_setting_fields().read(v, j, c); }
Json FieldTraits<WheelSetting>::write(const WheelSetting& v) { return wheel_setting_fields().write(v); }
void FieldTraits<BikeWheels>::read(BikeWheels& v, const Json& j, LoadContext& c) { bike_wheels_fields().read(v, j, c); }
Json FieldTraits<BikeWheels>::write(const BikeWheels& v) { return bike_wheels_fields().write(v); }
void FieldTraits<BikeLights>::read(BikeLights& v, const Json& j, LoadContext& c) { bike_lights_fields().read(v, j, c); }
Json FieldTraits<BikeLights>::write(const BikeLights& v) { return bike_lights_fields().write(v); }
void FieldTraits<BikeSounds>::read(BikeSounds& v, const Json& j, LoadContext& c) { bike_sounds_fields().read(v, j, c); }
Json FieldTraits<BikeSounds>::write(const BikeSounds& v) { return bike_sounds_fields().write(v); }
void FieldTraits<BikeParticles>::read(BikeParticles& v, const Json& j, LoadContext& c) { bike_particles_fields().read(v, j, c); }
Json FieldTraits<BikeParticles>::write(const BikeParticles& v) { return bike_particles_fields().write(v); }
void FieldTraits<HitGround>::read(HitGround& v, const Json& j, LoadContext& c) { hit_ground_fields().read(v, j, c); }
Json FieldTraits<HitGround>::write(const HitGround& v) { return hit_ground_fields().write(v); }
void FieldTraits<BikeSetting>::read(BikeSetting& v, const Json& j, LoadContext& c) { bike_setting_fields().read(v, j, c); }
Json FieldTraits<BikeSetting>::write(const BikeSetting& v) { return bike_setting_fields().write(v); }

}  // namespace engine

namespace game {

ENGINE_REGISTER_COMPONENT(BikeControl) {
    type.field("spawn_point", &BikeControl::spawn_point)
        .field("reposition_point", &BikeControl::reposition_point)
        .field("controlMode", &BikeControl::controlMode)
        .field("activeControl", &BikeControl::activeControl)
        .field("bikeWheels", &BikeControl::bikeWheels)
        .field("bikeLights", &BikeControl::bikeLights)
        .field("bikeSounds", &BikeControl::bikeSounds)
        .field("bikeParticles", &BikeControl::bikeParticles)
        .field("bikeSetting", &BikeControl::bikeSetting)
        .field("grounded", &BikeControl::grounded)
        .field("crash", &BikeControl::crash)
        .field("steer", &BikeControl::steer)
        .field("brake", &BikeControl::brake)
        .field("Backward", &BikeControl::Backward)
        .field("steer2", &BikeControl::steer2)
        .field("curTorque", &BikeControl::curTorque)
        .field("powerShift", &BikeControl::powerShift)
        .field("shift", &BikeControl::shift)
        .field("speed", &BikeControl::speed)
        .field("currentGear", &BikeControl::currentGear)
        .field("NeutralGear", &BikeControl::NeutralGear)
        .field("motorRPM", &BikeControl::motorRPM)
        .field("accelFwd", &BikeControl::accelFwd)
        .field("accelBack", &BikeControl::accelBack)
        .field("steerAmount", &BikeControl::steerAmount)
        .method("ShiftUp", &BikeControl::ShiftUp)
        .method("ShiftDown", &BikeControl::ShiftDown);
    engine::watch_only(type, "time_", &BikeControl::time_);
    engine::watch_only(type, "MotorRotation", &BikeControl::MotorRotation);
    engine::watch_only(type, "slip", &BikeControl::slip);
    engine::watch_only(type, "accel", &BikeControl::accel);
    engine::watch_only(type, "shifmotor", &BikeControl::shifmotor);
    engine::watch_only(type, "flipRotate", &BikeControl::flipRotate);
    engine::watch_only(type, "shiftDelay", &BikeControl::shiftDelay);
    engine::watch_only(type, "Pitch", &BikeControl::Pitch);
    engine::watch_only(type, "shiftTime", &BikeControl::shiftTime);
    engine::watch_only(type, "wantedRPM", &BikeControl::wantedRPM);
    engine::watch_only(type, "shifting", &BikeControl::shifting);
    engine::watch_only(type, "Wheelie", &BikeControl::Wheelie);
}

}  // namespace game
