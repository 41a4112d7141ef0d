// The drive step: once per fixed step the inputs become steering, drive and brake torque on the two
// wheel colliders; the automatic gearbox, the engine speed and the boost run; the visible wheels and
// suspension follow the colliders.
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/numbers.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/common/controls.h"
#include "game/common/mathf.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {
// Runs the bike's physics step in a fixed order: body constraints and centre of mass, inputs,
// gearbox, one wheel_pass per wheel, engine speed, and last torque and steering. The driven
// wheel's speed feeds motorRPM, which picks this step's torque band and the next step's automatic
// gear. wantedRPM carries the size of the throttle: it builds up in fixed_update, is zeroed by a
// braking wheel and then caps the wheel speed at which torque is given. Later stages overwrite
// values set by earlier ones, such as centre of mass and brake torque, so the order matters.
constexpr float kSpeedFactor = 2.7f;        // bike speed units per m/s
constexpr float kCoastBrake = 3000;         // N m on a rolling wheel without throttle
constexpr float kOverSpeedBrake = 2000;     // N m on the driven wheel past the speed limit
constexpr float kAirDownForce = 10000;      // N per wheel pass with both wheels off the ground
constexpr float kLimiterRPM = 5500;
constexpr float kLimiterDropRPM = 5200;
const Vec3 kAirCentreOfMass{0, 0.2f, 0};

void set_angular_drag(engine::RigidBody& rb, float d) {
    if (rb.angular_drag != d) rb.set_angular_drag(d);
}
void set_centre_of_mass(engine::RigidBody& rb, const Vec3& c) {
    if (rb.center_of_mass() != c) rb.set_center_of_mass(c);
}
}  // namespace

void BikeControl::fixed_update() {
    if (!ready_) return;
    const float dt = engine::Time::delta_time();
    engine::RigidBody& rb = *myRigidbody;

    speed = kSpeedFactor * glm::length(rb.velocity());

    if (crash) {
        if (rb.constraints != engine::RigidbodyConstraints::None) rb.set_constraints(engine::RigidbodyConstraints::None);
        set_centre_of_mass(rb, {0, 0, 0});
    } else {
        // While the rider is on, physics may not turn the body about z; a crash lifts this so the
        // frame can fall over.
        if (rb.constraints != engine::RigidbodyConstraints::FreezeRotationZ)
            rb.set_constraints(engine::RigidbodyConstraints::FreezeRotationZ);
        // Set afresh each step because wheel_pass swaps in kAirCentreOfMass while both wheels are
        // off the ground.
        set_centre_of_mass(rb, bikeSetting.shiftCentre);
    }

    read_inputs();
    // Must come before the reverse flip below, so the lights follow the sign of the rider's own
    // input.
    update_brake_lights();
    if (bikeSetting.automaticGear) automatic_gearbox();

    // The latch is set near standstill and survives only in gear 0. With gears[0] = -10 the flip
    // applies below speed 100. read_inputs rewrites accel each step, so the sign change does not
    // pile up.
    if (speed < 1) Backward = true;
    if (currentGear != 0) {
        Backward = false;
    } else if (Backward && speed < -10 * bikeSetting.gears[0]) {
        // In reverse the throttle pushes back through the negative ratio, and "back" becomes throttle.
        accel = -accel;
    }

    // Closes a tenth of the gap to 5500 x accel each step: full throttle from 0 gives 550, then
    // 1045, and half throttle settles at 2750.
    wantedRPM = 0.9f * wantedRPM + 0.1f * kLimiterRPM * accel;

    float drive_sum = 0;
    int drive_count = 0;
    for (int i = 0; i < 2; ++i) wheel_pass(i, dt, drive_sum, drive_count);

    float avg = drive_count >= 2 ? drive_sum / drive_count : drive_sum;
    // Follows wheel speed times gear ratio with a 5% step: a wheel at 400 rpm in gear 1 (ratio 9)
    // pulls the engine towards 3600, adding 180 in the first step from rest.
    float r = 0.95f * motorRPM + 0.05f * std::abs(avg * bikeSetting.gears[currentGear]);
    // The limiter drops the engine back rather than holding it at the ceiling.
    if (r > kLimiterRPM) r = kLimiterDropRPM;
    motorRPM = r;

    apply_torque_and_steering();
    engine_sound_mix();
}

void BikeControl::read_inputs() {
    if (!activeControl) {
        accel = 0;
        steer = 0;
        shift = false;
        brake = false;
        return;
    }
    if (controlMode == ControlMode::touch) {
        // Forward wins when both touch buttons are held. brake and shift are not written in this
        // mode, so they keep what was last stored in them.
        accel = accelFwd != 0 ? accelFwd : accelBack;
        steer = Approach(steer, steerAmount, 0.07f);
    } else if (controlMode == ControlMode::simple) {
        accel = 0;
        shift = false;
        brake = false;
        if (crash) {
            steer = 0;
            return;
        }
        auto& in = object().engine().input();
        steer = Approach(steer, in.get_axis("Horizontal"), 0.1f);
        accel = in.get_axis("Vertical");
        brake = in.get_button(controls::kHandBrake);
        shift = in.get_button(controls::kBoost);
    }
}

void BikeControl::automatic_gearbox() {
    const BikeSetting& s = bikeSetting;
    // Raw input is tested here, before the reverse flip. Braking in gear 1 reaches reverse only
    // below speed 1; throttle in gear 0 acts as a brake after the flip until speed falls under 5,
    // when first gear engages.
    if (currentGear == 1 && accel < 0) {
        if (speed < 1) ShiftDown();
    } else if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (motorRPM > s.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (motorRPM < s.shiftDownRPM && currentGear >= 2) {
        // The gear >= 2 test keeps low engine speed from dropping the bike out of first into
        // reverse.
        ShiftDown();
    }
}

void BikeControl::wheel_pass(int index, float dt, float& drive_sum, int& drive_count) {
    WheelComponent& w = wheels[index];
    engine::WheelCollider& col = *w.collider;
    const BikeSetting& s = bikeSetting;
    const bool rear = index == 1;

    if (w.drive) {
        float sample;
        if (NeutralGear)
            sample = 2 * s.idleRPM * accel;
        else if (brake && currentGear <= 1)
            sample = accel * s.idleRPM;
        else
            sample = col.rpm();
        drive_sum += sample;
        ++drive_count;
    }

    // While the rider is off, the wheels are plain colliders that tumble with the frame.
    WheelParts& parts = parts_[index];
    if (!parts.plain) parts.plain.reset(w.wheel->object().get_component<engine::Collider>());
    col.set_enabled(!crash);
    if (auto* plain = parts.plain.get()) plain->set_enabled(crash);

    // Negative accel brakes both wheels, the hand brake only the rear. With hand brake and no
    // negative accel, the front wheel takes neither branch and keeps its last brake torque.
    if (accel < 0 || (brake && rear)) {
        if (brake && accel > 0)
            slip = Lerp(slip, s.slipBrake, 0.01f * accel);
        else
            slip = Lerp(slip, 1, speed > 1 ? 0.002f : 0.02f);
        // Zero makes the ceiling test in apply_torque_and_steering cut the drive in this same
        // step, and the throttle has to build up again afterwards.
        wantedRPM = 0;
        col.brakeTorque = s.brakePower;
        w.rotation = w_rotate;
    } else if (!brake) {
        col.brakeTorque = accel != 0 ? 0 : kCoastBrake;
        slip = Lerp(slip, 1, 0.02f);
        w_rotate = w.rotation;
    }

    if (rear) {
        // slip starts at 0, but the rear wheel passes through one of the two branches above first,
        // which moves it towards a positive target before this division. At slip 3 the tyre keeps
        // a third of its stiffness.
        col.forwardFriction.stiffness = s.stiffness / slip;
        col.sidewaysFriction.stiffness = s.stiffness / slip;
    }

    // Boost: runs in both wheel passes, so the reserve drains and refills twice per step.
    engine::AudioSource& nitro = *bikeSounds.nitro;
    engine::ParticleSystem& ex1 = *bikeParticles.shiftParticle1;
    engine::ParticleSystem& ex2 = *bikeParticles.shiftParticle2;
    if (shift && currentGear >= 2 && speed > 50 && shifmotor) {
        shifting = true;
        // Two passes drain 20 units a second, so a full reserve lasts 5 s. Once empty, boost stays
        // locked until the reserve passes 20, about 2 s of refilling at 10 a second.
        if (powerShift == 0) shifmotor = false;
        powerShift = Approach(powerShift, 0, 10 * dt);
        nitro.set_volume(Lerp(nitro.volume(), 1, 10 * dt));
        if (!nitro.isPlaying()) nitro.Play();
        curTorque = powerShift > 0 ? s.shiftPower : s.bikePower;
        float rate = powerShift > 0 ? 50.0f : 0.0f;
        ex1.emissionRate = Lerp(ex1.emissionRate, rate, 10 * dt);
        ex2.emissionRate = Lerp(ex2.emissionRate, rate, 10 * dt);
    } else {
        shifting = false;
        if (powerShift > 20) shifmotor = true;
        nitro.set_volume(Approach(nitro.volume(), 0, 2 * dt));
        if (nitro.volume() == 0 && nitro.isPlaying()) nitro.Stop();
        powerShift = Approach(powerShift, 100, 5 * dt);
        curTorque = s.bikePower;
        ex1.emissionRate = Lerp(ex1.emissionRate, 0, 10 * dt);
        ex2.emissionRate = Lerp(ex2.emissionRate, 0, 10 * dt);
    }

    // rpm x 360 / 60 is degrees per second: 100 rpm over a 0.02 s step turns the wheel 12 degrees.
    w.rotation = Wrap(w.rotation + dt * col.rpm() * 360 / 60, 360);
    w.wheel->set_local_rotation(Euler(w.rotation, 0, 0));

    engine::Transform& axle = *w.axle;
    const Vec3 lp = axle.local_position();
    const float travel = bikeWheels.setting.Distance;
    float axle_y;
    engine::WheelHit hit;
    // A wheelie lifts the front wheel off the ground as far as the bike's feedback is concerned.
    const bool counted = col.GetGroundHit(hit) && (rear || Wheelie == 0);
    engine::RigidBody& rb = *myRigidbody;
    if (counted) {
        if (bikeParticles.brakeParticleTemplate) surface_effects(index, w, hit, dt);
        float d = glm::dot(w.wheel->position() - hit.point, transform().up());
        // d is the height of the visible wheel's centre above the contact. With radius 0.3 and d
        // 0.35 the wheel hovers, so the axle drops 0.05, within the travel either side of its rest
        // height.
        axle_y = Clamp(lp.y - (d - col.radius), w.startPos.y - travel, w.startPos.y + travel);
        set_angular_drag(rb, crash ? 0.0f : 10.0f);
        grounded = true;
        switch_skidmarks(w, true);
    } else {
        grounded = false;
        switch_skidmarks(w, false);
        emitter_off(index);
        axle_y = w.startPos.y - travel;
        // Asks the colliders rather than counted, so a wheelie with the front collider still in
        // contact is not treated as a jump.
        if (!wheels[0].collider->isGrounded() && !wheels[1].collider->isGrounded()) {
            set_centre_of_mass(rb, kAirCentreOfMass);
            set_angular_drag(rb, 1.0f);
            rb.add_force({0, -kAirDownForce, 0});
        }
    }
    axle.set_local_position({lp.x, axle_y, lp.z});
}

void BikeControl::apply_torque_and_steering() {
    const BikeSetting& s = bikeSetting;
    const int last = static_cast<int>(efficiencyTable.size()) - 1;
    // 2000 RPM / 250 gives band 8, factor 1.0. 5500 RPM gives 22, one past the default table, and
    // is clamped to 21; an empty table yields no torque.
    int band = engine::saturating_cast<int>(motorRPM / efficiencyTableStep);
    band = band < 0 ? 0 : (band > last ? last : band);
    const float base = curTorque * s.gears[currentGear] * (last >= 0 ? efficiencyTable[band] : 0.0f);

    for (auto& w : wheels) {
        engine::WheelCollider& col = *w.collider;
        if (w.drive) {
            // accel does not scale base, so part throttle works through this ceiling: the wheel is
            // driven only until it turns faster than wantedRPM.
            if (std::abs(col.rpm()) > std::abs(wantedRPM)) {
                col.motorTorque = 0;
            } else if (brake || accel == 0 || NeutralGear) {
                col.motorTorque = 0;
            } else if ((speed < s.LimitForwardSpeed && currentGear > 0) ||
                       (speed < s.LimitBackwardSpeed && currentGear == 0)) {
                // Carrying over 90% of the last torque makes a constant base build up towards ten
                // times its value: 1080 gives 1080, then 2052, nearing 10800. Each cut to 0
                // restarts the build-up.
                col.motorTorque = base + 0.9f * col.motorTorque;
            } else {
                col.motorTorque = 0;
                // Replaces the brake torque wheel_pass has just set, so this has to run after it.
                col.brakeTorque = kOverSpeedBrake;
            }
        }
        // Full lock up to a speed equal to maxSteerAngle, then less: with both angles at 30, speed
        // 90 divides by 3 and leaves 10 degrees.
        col.steerAngle = steer * w.maxSteer / Clamp(speed / s.maxSteerAngle, 1, s.maxSteerAngle);
    }
}

}  // namespace game
