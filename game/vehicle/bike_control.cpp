// The bike's start-up set-up, scene fields, gearbox and per-frame pose.
#include "game/vehicle/bike_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/controls.h"
#include "game/common/mathf.h"
#include "game/common/play_settings.h"
#include "game/common/scene_contract.h"

namespace game {

Ref<BikeControl> BikeControl::instance;

BikeControl::BikeControl() {
    // The scene fields' references are labelled by the registry; these are found at start-up.
    myRigidbody.set_label("BikeControl.myRigidbody");
    game_manager.set_label("BikeControl.game_manager");
    instance.set_label("BikeControl.instance");
}

// The body and the wheels must exist before update may pose the bike, so ready_ is set last and
// update returns at once until then.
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
    // ShiftUp and ShiftDown leave the neutral flag alone on an automatic gearbox, so a flag set by
    // the scene would otherwise stay set.
    if (bikeSetting.automaticGear) NeutralGear = false;
    myRigidbody.reset(get_component<engine::RigidBody>());
    myRigidbody.checked();
    // The steering part's rest rotation. pose turns from it afresh each frame, so the steering
    // angle does not pile up.
    SteerRotation = bikeSetting.bikeSteer->local_rotation();

    auto& cw = bikeWheels.wheels;
    // Index 0 is the front wheel, which steers and is not driven; index 1 is the back wheel,
    // driven with no steering. pose reads the steering angle from index 0.
    wheels[0] = SetWheelComponent(*cw.wheelFront, *cw.AxleFront, false, bikeSetting.maxSteerAngle);
    wheels[1] = SetWheelComponent(*cw.wheelBack, *cw.AxleBack, true, 0);

    for (auto& w : wheels) {
        engine::Transform& t = w.collider->transform();
        Vec3 p = t.local_position();
        // The colliders are children of the bike, so a local x of 0 puts both on its centre line
        // even when the wheel models sit a little to one side.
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
        // Forward and sideways grip share this one setting, so tuning it for traction also changes
        // how the bike holds a corner.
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
    // Placed at the wheel model but turned like the bike, so a model with a rotation of its own
    // does not tilt the collider.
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

// Only the bike that holds the instance clears it; a second bike going away leaves the first in
// place. The cleared reference lets the next scene's bike take over in awake.
void BikeControl::on_destroy() {
    if (instance.get() == this) instance.reset();
}

// --- gearbox -----------------------------------------------------------------------------------

void BikeControl::ShiftUp() {
    // shiftDelay is a moment on the level clock, not a length of time: an upshift at 12 s sets it
    // to 13, and both shift methods refuse until then.
    float t = engine::Time::time_since_level_load();
    if (t < shiftDelay) return;
    // The cast matters for an empty gear list: the bound becomes -1 and the shift is refused,
    // where an unsigned size would wrap to a huge number.
    if (currentGear >= static_cast<int>(bikeSetting.gears.size()) - 1) return;
    bikeSounds.switchGear->Play();
    // On a manual gearbox index 0 stands for two states told apart by NeutralGear. Going up passes
    // 0, then 0 with neutral, then 1 and 2; ShiftDown walks the same steps back.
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
        // Relies on the neutral flag being clear on an automatic gearbox: with it set, the test
        // above would let gear 0 through and the index would reach -1.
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
    // A downshift blocks the next shift for only 0.1 s against a full second after an upshift, so
    // several gears can be dropped quickly.
    shiftDelay = t + 0.1f;
}

void BikeControl::gear_keys() {
    // get_button_down answers for the frame of the press, so this has to be polled every frame, as
    // update does.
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
    // The lean grows with speed up to 100: at 50 it aims for half of steer2 * maxTurn, and at
    // standstill for none.
    MotorRotation = AngleLerp(MotorRotation, steer2 * s.maxTurn * Clamp(speed / 100, 0, 1), 5 * dt);
    if (auto* h = s.bikeSteer.get()) h->set_local_rotation(SteerRotation * Euler(0, wheels[0].collider->steerAngle, 0));

    // A crashed bike skips the levelling below, so the physics body is free to tumble, and the
    // wheelie starts from 0 afterwards.
    if (crash) {
        s.MainBody->set_local_rotation(engine::quat_identity());
        Wheelie = 0;
        return;
    }
    float world_z = transform().euler_angles().z;
    // Chooses the nearer of upright and upside down as the roll to level to. At a roll of 170 the
    // target is 180 and the correction 10; at 10 the target is 0 and the correction -10.
    flipRotate = (world_z > 90 && world_z < 270) ? 180.0f : 0.0f;

    // Clamped before this frame's growth is added, so the angle may pass maxWheelie by one step
    // until the next frame.
    Wheelie = Clamp(Wheelie, 0, s.maxWheelie);
    if (shifting) {
        // Boost only runs above speed 50, where speed / 50 > 1. Between a placement (speed 0) and
        // the next drive step the divisor is held at 1, the plain wheelie rate, so the angle stays
        // finite and bounded.
        Wheelie += s.speedWheelie * dt / std::max(speed / 50, 1.0f);
    } else {
        // The step back is 2.6 times speedWheelie, so the front comes down faster than a boost
        // lifts it.
        Wheelie = Approach(Wheelie, 0, s.speedWheelie * 2 * dt * 1.3f);
    }

    float z = transform().local_euler_angles().z;
    // The wheelie and the lean go to MainBody alone; the physics body gets only the roll
    // correction in deltaRotation2.
    deltaRotation1 = Euler(-Wheelie, 0, MotorRotation + (flipRotate - z));
    deltaRotation2 = Euler(0, 0, flipRotate - z);
    engine::RigidBody& rb = *myRigidbody;
    // Multiplying on the right applies the roll about the bike's own axis, whichever way it is
    // heading.
    rb.move_rotation(rb.rotation() * deltaRotation2);
    s.MainBody->set_local_rotation(deltaRotation1);
}

// --- scene fields ------------------------------------------------------------------------------

namespace {

// Run-time state that traces may watch but scene files may not set.
template <typename V>
void watch_only(engine::TypeBuilder<BikeControl>& type, const std::string& name, V BikeControl::*member) {
    // Reading returns the member and writing throws, so a scene file that names one of these fails
    // with the field's name. The lambdas capture by value because they outlive this call.
    type.property<V>(
        name, [member](const BikeControl& b) { return b.*member; },
        [name](BikeControl&, const V&) { throw engine::FieldError("'" + name + "' is run-time state, not a scene field"); });
}

}  // namespace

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
    watch_only(type, "time_", &BikeControl::time_);
    watch_only(type, "MotorRotation", &BikeControl::MotorRotation);
    watch_only(type, "slip", &BikeControl::slip);
    watch_only(type, "accel", &BikeControl::accel);
    watch_only(type, "shifmotor", &BikeControl::shifmotor);
    watch_only(type, "flipRotate", &BikeControl::flipRotate);
    // Shows why these stay read-only: a scene value of 30 would refuse every gear change for the
    // level's first 30 seconds.
    watch_only(type, "shiftDelay", &BikeControl::shiftDelay);
    watch_only(type, "Pitch", &BikeControl::Pitch);
    watch_only(type, "shiftTime", &BikeControl::shiftTime);
    watch_only(type, "wantedRPM", &BikeControl::wantedRPM);
    watch_only(type, "shifting", &BikeControl::shifting);
    watch_only(type, "Wheelie", &BikeControl::Wheelie);
}

}  // namespace game
