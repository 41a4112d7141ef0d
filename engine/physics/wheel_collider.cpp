#include "engine/physics/wheel_collider.h"

#include <algorithm>

#include "engine/core/component_set.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

// Below this speed slip is measured against it, so that a wheel at rest has a defined slip.
constexpr float kMinSlipSpeed = 0.5f;
// Below this speed the tyre holds like static friction instead of sliding on its curve.
constexpr float kHoldSpeed = 0.5f;
// Tyre and spin sub-steps inside one fixed step.
constexpr int kSubsteps = 5;
// Part of the motion a holding tyre takes out per step; below 1 it leaves room for the pitch and
// the suspension that the same force stirs.
constexpr float kHoldGain = 0.5f;
constexpr float kTwoPi = 6.28318530718f;
constexpr size_t kMaxWheelsPerBody = 8;  // solved together; more are solved in sets of this many
// Mass of rim and tyre that a wheel of unbounded mass tends to (see spin_inertia).
constexpr float kSpinningMassScale = 20.0f;
// The steepest ground a wheel stands on: cosine of 60 degrees between the face and the suspension.
// A steeper face under the ray is the side of something the tyre rolls over, not ground.
constexpr float kSteepestGround = 0.5f;

float sgn(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }

// Slope of the curve at |slip| (per unit slip), for the implicit tyre step.
float curve_slope(const WheelFrictionCurve& c, float slip) {
    const float s = std::fabs(slip);
    const float es = std::max(c.extremumSlip, 1e-4f);
    const float as = std::max(c.asymptoteSlip, es);
    if (s <= es) return c.stiffness * c.extremumValue * 2 * (1 - s / es) / es;
    if (s < as) {
        const float t = (s - es) / (as - es);
        return c.stiffness * (c.asymptoteValue - c.extremumValue) * 6 * t * (1 - t) / (as - es);
    }
    return 0;
}

float curve_peak(const WheelFrictionCurve& c) {
    return std::max(c.extremumValue, c.asymptoteValue) * c.stiffness;
}

bool curve_ok(const WheelFrictionCurve& c) {
    return std::isfinite(c.extremumSlip) && std::isfinite(c.extremumValue) && std::isfinite(c.asymptoteSlip) &&
           std::isfinite(c.asymptoteValue) && std::isfinite(c.stiffness) && c.extremumSlip >= 0 &&
           c.asymptoteSlip >= 0 && c.extremumValue >= 0 && c.asymptoteValue >= 0 && c.stiffness >= 0;
}

void brake_spin(float& omega, float brake_torque, float inertia, float h) {
    const float d = h * brake_torque / inertia;
    omega = std::fabs(omega) <= d ? 0.0f : omega - sgn(omega) * d;
}

}  // namespace

float WheelCollider::spin_inertia(float mass, float radius) {
    // The collider's mass is the whole wheel as the suspension carries it: rim, tyre, hub, brake and
    // the unsprung share of fork or swing arm. Only the rim and tyre spin, as a ring at 0.8 of the
    // radius, and their share falls as the wheel gets heavier: a 20 kg wheel spins 10 kg, a 1000 kg
    // one under 20 kg. So a wheel of any mass spins up and stops like a road wheel of its size.
    const float spinning = mass * kSpinningMassScale / (mass + kSpinningMassScale);
    const float ring = 0.8f * radius;
    return std::max(spinning * ring * ring, 1e-4f);
}

float WheelFrictionCurve::evaluate(float slip) const {
    const float s = std::fabs(slip);
    if (!std::isfinite(s)) return asymptoteValue * stiffness;
    const float es = std::max(extremumSlip, 1e-4f);
    const float as = std::max(asymptoteSlip, es);
    float f;
    if (s <= es) {
        const float t = s / es;
        f = extremumValue * t * (2 - t);  // steep at first, flat at the peak
    } else if (s < as) {
        const float t = (s - es) / (as - es);
        f = extremumValue + (asymptoteValue - extremumValue) * t * t * (3 - 2 * t);
    } else {
        f = asymptoteValue;
    }
    return f * stiffness;
}

// --- the wheel's step ------------------------------------------------------------------------------

bool WheelCollider::Impl::values_valid() {
    const WheelCollider& w = owner;
    const JointSpring& s = w.suspensionSpring;
    std::string why;
    if (!(std::isfinite(w.radius) && w.radius > 0)) why = "radius must be above zero";
    else if (!(std::isfinite(w.mass) && w.mass > 0)) why = "mass must be above zero";
    else if (!(std::isfinite(w.suspensionDistance) && w.suspensionDistance >= 0)) why = "suspension distance must not be below zero";
    else if (!(std::isfinite(s.spring) && s.spring >= 0 && std::isfinite(s.damper) && s.damper >= 0))
        why = "spring and damper must not be below zero";
    else if (!(std::isfinite(s.targetPosition) && s.targetPosition >= 0 && s.targetPosition <= 1))
        why = "target position must lie in 0..1";
    else if (!curve_ok(w.forwardFriction) || !curve_ok(w.sidewaysFriction)) why = "friction curves need finite values not below zero";
    else if (!std::isfinite(w.motorTorque)) why = "motor torque is not a finite value";
    else if (!(std::isfinite(w.brakeTorque) && w.brakeTorque >= 0)) why = "brake torque must be a finite value not below zero";
    else if (!std::isfinite(w.steerAngle)) why = "steer angle is not a finite value";
    else if (!finite(w.center) || !std::isfinite(w.forceAppPointDistance) || !std::isfinite(w.wheelDampingRate))
        why = "values are not finite numbers";
    if (why.empty()) {
        refused = false;
        return true;
    }
    if (!refused) log::error("WheelCollider on '" + owner.object().path() + "': " + why + "; the wheel does nothing");
    refused = true;
    return false;
}

void WheelCollider::Impl::spin_free(float dt) {
    const WheelCollider& w = owner;
    const float inertia = WheelCollider::spin_inertia(w.mass, w.radius);
    omega += dt * (w.motorTorque - w.wheelDampingRate * omega) / inertia;
    brake_spin(omega, w.brakeTorque, inertia, dt);
    spin_angle = wrap_degrees_360(spin_angle + omega * dt * 57.2957795f);
    extension = w.suspensionDistance;
    was_grounded = false;
}

bool WheelCollider::Impl::probe(float dt) {
    WheelCollider& w = owner;
    grounded = false;
    touching = false;
    hit = WheelHit{};
    compression = 0;
    load = 0;
    ground = nullptr;
    body = nullptr;
    if (!values_valid()) {
        was_grounded = false;
        return false;
    }
    // The body above, looked up again when the wheel is moved to another parent or now and then.
    const Transform* parent = w.transform().parent();
    if (!cached_body.valid() || parent != cached_parent || ++lookups_since >= 50) {
        cached_body.reset(w.get_component_in_parent<RigidBody>());
        cached_parent = parent;
        lookups_since = 0;
    }
    RigidBody* rb = cached_body.get();
    RigidBody::Impl* bi = rb ? &rb->impl() : nullptr;
    top = w.transform().transform_point(w.center);
    if (!bi || !bi->live() || bi->world != world) {
        body_rot = w.transform().rotation();
        spin_free(dt);
        return false;
    }
    body = rb;
    btRigidBody& body_bt = *bi->body;
    body_rot = glm::normalize(from_bt(body_bt.getWorldTransform().getRotation()));
    up = body_rot * kUp;
    const float sd = w.suspensionDistance, r = w.radius;
    if (!world->cast_ray(top, top - up * (sd + r), rb, false, ray)) {
        spin_free(dt);
        return false;
    }
    // A ray that slips into the gap between two planks (or past a step's edge) meets the side of the
    // next one. A tyre spans that gap and rolls onto the top, so the side is taken as ground facing
    // up the suspension: with its own normal, the speed along the road would count as compression,
    // and the damper would throw the bike (and the plank) metres in one step.
    if (glm::dot(ray.normal, up) < kSteepestGround) ray.normal = up;
    extension = std::clamp(ray.distance - r, 0.0f, sd);
    compression = sd - extension;
    const Vec3 com = from_bt(body_bt.getWorldTransform().getOrigin());
    v_rel = from_bt(body_bt.getVelocityInLocalPoint(to_bt(ray.point - com)));
    ground = ray.rigidbody ? &ray.rigidbody->impl() : nullptr;
    if (ground && ground->body)
        v_rel -= from_bt(ground->body->getVelocityInLocalPoint(
            to_bt(ray.point - from_bt(ground->body->getWorldTransform().getOrigin()))));
    // Compression speed from the motion into the ground, so that rolling onto a slope counts too.
    c_dot = -glm::dot(v_rel, ray.normal) / std::max(glm::dot(up, ray.normal), 0.3f);
    touching = true;
    return true;
}

// One step of the wheel on the ground: the tyre's frame and the masses it moves, the tyre's forces and
// the wheel's spin in sub-steps, the hold near rest, the shared grip, then the forces on the bodies.
void WheelCollider::Impl::drive(float dt) {
    const TyreFrame f = tyre_frame();
    float fx = 0, fy = 0;
    float om = omega;
    if (load > 1e-3f) {
        tyre_forces(f, dt, om, fx, fy);
        hold_at_rest(f, dt, om, fx, fy);
        share_grip(fx, fy);
    } else {
        om += dt * (owner.motorTorque - owner.wheelDampingRate * om) / f.inertia;
        brake_spin(om, owner.brakeTorque, f.inertia, dt);
    }
    omega = om;
    spin_angle = wrap_degrees_360(spin_angle + omega * dt * 57.2957795f);
    push_bodies(f, fx, fy);

    grounded = true;
    was_grounded = true;
    prev_compression = compression;
    const float r = owner.radius;
    hit.point = f.contact;
    hit.normal = f.n;
    hit.forwardDir = f.fwd;
    hit.sidewaysDir = f.side;
    hit.force = load;
    hit.forwardSlip = (omega * r - f.vx) / std::max(std::fabs(f.vx), kMinSlipSpeed);
    hit.sidewaysSlip = std::atan2(f.vy, std::max(std::fabs(f.vx), kMinSlipSpeed));
    hit.collider = ray.collider;
}

WheelCollider::Impl::TyreFrame WheelCollider::Impl::tyre_frame() const {
    const WheelCollider& w = owner;
    TyreFrame f;
    const float r = w.radius;
    f.inertia = WheelCollider::spin_inertia(w.mass, r);
    const btRigidBody& body_bt = *body->impl().body;
    f.n = ray.normal;
    f.contact = ray.point;
    f.dynamic_body = !body->is_kinematic;
    const Vec3 n = f.n;
    const Vec3 contact = f.contact;
    const bool dynamic_body = f.dynamic_body;

    // Tyre frame on the ground.
    const Vec3 steer_fwd = angle_axis(w.steerAngle, up) * (body_rot * kForward);
    Vec3 fwd = steer_fwd - n * glm::dot(steer_fwd, n);
    if (glm::length(fwd) < 1e-4f) fwd = glm::cross(body_rot * kRight, n);
    fwd = glm::normalize(fwd);
    const Vec3 side = glm::normalize(glm::cross(n, fwd));
    f.fwd = fwd;
    f.side = side;
    // The tyre pushes where it touches (raised by forceAppPointDistance): driving lifts the nose and
    // braking dips it, moving load between the wheels as on a real bike. Slip is measured there.
    const Vec3 com = from_bt(body_bt.getWorldTransform().getOrigin());
    const Vec3 app = contact + up * w.forceAppPointDistance;
    f.app = app;
    Vec3 v_tyre = from_bt(body_bt.getVelocityInLocalPoint(to_bt(app - com)));
    if (ground && ground->body)
        v_tyre -= from_bt(ground->body->getVelocityInLocalPoint(
            to_bt(contact - from_bt(ground->body->getWorldTransform().getOrigin()))));
    f.vx = glm::dot(v_tyre, fwd);
    f.vy = glm::dot(v_tyre, side);

    // The share of the body this wheel carries, from its load, for the downhill pull; and the mass
    // its tyre moves, from the body's real response at the contact shared with the other wheels on
    // it (they push the same body), so that the tyre never overshoots.
    // The suspension carries the share of gravity along its axis; what the tyre must hold is the
    // rest of that share, across the axis.
    f.g = world->gravity;
    const float g_up = glm::dot(-f.g, up);
    const float body_mass = dynamic_body ? float(1.0 / std::max<btScalar>(body_bt.getInvMass(), 1e-9)) : 1e9f;
    float m_share = g_up > 0.5f ? load / g_up : body_mass * 0.5f;
    m_share = std::clamp(m_share, 1e-3f, body_mass);
    f.m_share = m_share;
    auto moved_mass = [&](const Vec3& dir) {
        if (!dynamic_body) return m_share;
        const btScalar k = body_bt.computeImpulseDenominator(to_bt(app), to_bt(dir));
        const float m_eff = k > 0 ? float(1 / k) : body_mass;
        return std::clamp(std::min(m_share, m_eff / float(std::max(1, group_size))), 1e-3f, body_mass);
    };
    f.m_x = moved_mass(fwd);
    f.m_y = moved_mass(side);
    return f;
}

// Tyre and wheel spin in sub-steps. Each is implicit in the slip, with the motor, the brake and the
// tyre solved together, so that the stiff curves and a light wheel stay stable: a brake that the tyre
// can hold lets the wheel roll at the slip where the tyre carries the brake's torque, and one it
// cannot hold locks the wheel until the tyre turns it again.
void WheelCollider::Impl::tyre_forces(const TyreFrame& f, float dt, float& om, float& fx, float& fy) const {
    const WheelCollider& w = owner;
    const float r = w.radius;
    const float inertia = f.inertia;
    const float vx = f.vx, vy = f.vy, m_x = f.m_x, m_y = f.m_y;
    const float h = dt / kSubsteps;
    float v = vx, vl = vy, sum_x = 0, sum_y = 0;
    for (int i = 0; i < kSubsteps; ++i) {
        const float denom = std::max(std::fabs(v), kMinSlipSpeed);
        const float s = (om * r - v) / denom;
        const float f0 = sgn(s) * w.forwardFriction.evaluate(s) * load;
        // One implicit step with the curve's slope k = dF/d(slip); the slip moves by r / denom
        // per unit of spin and by 1 / denom per unit of ground speed.
        auto solve = [&](float k, float& d_om, float& f1) {
            const float c = 1 + k * h / (denom * m_x);
            const float spin_gain = h * r * k * r / (denom * c);  // tyre torque per unit spin change
            const float drive_torque = w.motorTorque - w.wheelDampingRate * om - r * f0 / c;
            const float resist = inertia + h * w.wheelDampingRate + spin_gain;
            if (om == 0) {
                // A locked wheel stays locked while the brake holds what turns it.
                d_om = std::fabs(drive_torque) <= w.brakeTorque
                           ? 0.0f
                           : h * (drive_torque - sgn(drive_torque) * w.brakeTorque) / resist;
            } else {
                d_om = h * (drive_torque - sgn(om) * w.brakeTorque) / resist;
                // The brake stops the wheel; it never turns it the other way.
                if (w.brakeTorque > 0 && sgn(om + d_om) != sgn(om)) d_om = -om;
            }
            f1 = (f0 + k * r * d_om / denom) / c;
        };
        float d_om, f1;
        solve(std::max(0.0f, load * curve_slope(w.forwardFriction, s)), d_om, f1);
        // Past the peak the curve is flat or falling, and a tyre sliding with all its grip could
        // flip the slip past zero within a sub-step; then the curve's chord to zero slip stands
        // in for its slope, which lands the slip at zero at the most.
        const float s_new = ((om + d_om) * r - (v + h * f1 / m_x)) / denom;
        if (s != 0 && sgn(s_new) != sgn(s)) solve(std::max(f0 / s, load * curve_slope(w.forwardFriction, s)), d_om, f1);
        om += d_om;
        v += h * f1 / m_x;

        const float dl = std::max(std::fabs(v), kMinSlipSpeed);
        const float a = std::atan2(vl, dl);
        float f2 = -sgn(a) * w.sidewaysFriction.evaluate(a) * load;
        // Slope or chord, whichever is steeper: the sideways slide never flips within a sub-step.
        const float chord_a = std::fabs(a) > 1e-6f ? std::fabs(f2 / a) : 0.0f;
        const float ka = std::max(load * curve_slope(w.sidewaysFriction, a), chord_a) * dl / (dl * dl + vl * vl);
        f2 /= 1 + h * ka / m_y;
        vl += h * f2 / m_y;
        sum_x += f1;
        sum_y += f2;
    }
    fx = sum_x / kSubsteps;
    fy = sum_y / kSubsteps;
}

// Near rest the tyre holds: it stops the sideways motion and carries its share of the downhill pull,
// so a parked bike does not creep. A braked wheel holds along its roll too.
void WheelCollider::Impl::hold_at_rest(const TyreFrame& f, float dt, float& om, float& fx, float& fy) const {
    const WheelCollider& w = owner;
    const float r = w.radius;
    const float vx = f.vx, vy = f.vy, m_x = f.m_x, m_y = f.m_y, m_share = f.m_share;
    const bool dynamic_body = f.dynamic_body;
    const Vec3 g = f.g, fwd = f.fwd, side = f.side;
    const float speed = std::max(std::fabs(vx), std::fabs(vy));
    const float hold = std::clamp(1 - speed / kHoldSpeed, 0.0f, 1.0f);
    if (hold > 0 && dynamic_body) {
        const Vec3 g_across = g - up * glm::dot(g, up);
        const float peak_y = curve_peak(w.sidewaysFriction) * load;
        const float hold_y = std::clamp(-(kHoldGain * m_y * vy / dt + m_share * glm::dot(g_across, side)), -peak_y, peak_y);
        fy = hold * hold_y + (1 - hold) * fy;
        if (w.brakeTorque > 0 && std::fabs(om * r) < kHoldSpeed) {
            const float peak_x = std::min(curve_peak(w.forwardFriction) * load, w.brakeTorque / r);
            const float hold_x = std::clamp(-(kHoldGain * m_x * vx / dt + m_share * glm::dot(g_across, fwd)), -peak_x, peak_x);
            fx = hold * hold_x + (1 - hold) * fx;
            if (hold >= 1) om = 0;
        }
    }
}

// Both directions share one grip.
void WheelCollider::Impl::share_grip(float& fx, float& fy) const {
    const WheelCollider& w = owner;
    const float peak = std::max(curve_peak(w.forwardFriction), curve_peak(w.sidewaysFriction)) * load;
    const float total = std::sqrt(fx * fx + fy * fy);
    if (total > peak && total > 0) {
        fx *= peak / total;
        fy *= peak / total;
    }
}

void WheelCollider::Impl::push_bodies(const TyreFrame& f, float fx, float fy) {
    if (!f.dynamic_body) return;
    const Vec3 tyre = f.fwd * fx + f.side * fy;
    body->add_force_at_position(up * load, f.contact);
    body->add_force_at_position(tyre, f.app);
    if (ground && ground->body && !ground->owner.is_kinematic)
        ground->owner.add_force_at_position(-(up * load + tyre), f.contact);
}

namespace {

// Solves (I + diag(b) dt K) f = a for the suspension forces of the wheels under one body, where
// K couples the wheels through the body's mass and inertia. Implicit in the compression speed, with
// gravity in the prediction, so that the stiff spring and damper stay stable on any body and a body
// at rest sits exactly where spring and load put it. Wheels that would pull are let go and the
// rest solved again.
void solve_suspension(WheelCollider::Impl* const* group, size_t n, const btRigidBody& body, const Vec3& gravity,
                      float dt) {
    btVector3 ang[kMaxWheelsPerBody];
    const btVector3 com = body.getWorldTransform().getOrigin();
    const btMatrix3x3& inv_i = body.getInvInertiaTensorWorld();
    const btScalar inv_m = body.getInvMass();
    for (size_t i = 0; i < n; ++i) ang[i] = (to_bt(group[i]->ray.point) - com).cross(to_bt(group[i]->up));
    double a[kMaxWheelsPerBody], b[kMaxWheelsPerBody], f[kMaxWheelsPerBody];
    bool active[kMaxWheelsPerBody];
    for (size_t i = 0; i < n; ++i) {
        const WheelCollider& w = group[i]->owner;
        const JointSpring& s = w.suspensionSpring;
        const float rest = s.targetPosition * w.suspensionDistance;
        const float c_dot_pred = group[i]->c_dot - dt * glm::dot(gravity, group[i]->up);
        b[i] = s.spring * dt + s.damper;
        a[i] = s.spring * (group[i]->compression - rest) + b[i] * c_dot_pred;
        active[i] = true;
        f[i] = 0;
    }
    constexpr size_t W = kMaxWheelsPerBody + 1;
    for (size_t round = 0; round <= n; ++round) {
        size_t idx[kMaxWheelsPerBody];
        size_t m = 0;
        for (size_t i = 0; i < n; ++i)
            if (active[i]) idx[m++] = i;
        double mat[kMaxWheelsPerBody * W];
        for (size_t r = 0; r < m; ++r) {
            const size_t i = idx[r];
            for (size_t c = 0; c < m; ++c) {
                const size_t j = idx[c];
                const double k = inv_m * to_bt(group[i]->up).dot(to_bt(group[j]->up)) + ang[i].dot(inv_i * ang[j]);
                mat[r * W + c] = (r == c ? 1.0 : 0.0) + b[i] * dt * k;
            }
            mat[r * W + m] = a[i];
        }
        // Gaussian elimination with partial pivoting; the matrix is small and well conditioned.
        for (size_t col = 0; col < m; ++col) {
            size_t piv = col;
            for (size_t r = col + 1; r < m; ++r)
                if (std::fabs(mat[r * W + col]) > std::fabs(mat[piv * W + col])) piv = r;
            if (piv != col)
                for (size_t c = 0; c <= m; ++c) std::swap(mat[col * W + c], mat[piv * W + c]);
            const double d = mat[col * W + col];
            if (std::fabs(d) < 1e-12) continue;
            for (size_t r = 0; r < m; ++r) {
                if (r == col) continue;
                const double factor = mat[r * W + col] / d;
                for (size_t c = col; c < m; ++c) mat[r * W + c] -= factor * mat[col * W + c];
                mat[r * W + m] -= factor * mat[col * W + m];
            }
        }
        bool changed = false;
        for (size_t r = 0; r < m; ++r) {
            const double d = mat[r * W + r];
            f[idx[r]] = std::fabs(d) < 1e-12 ? 0.0 : mat[r * W + m] / d;
            if (f[idx[r]] < 0) {
                active[idx[r]] = false;
                f[idx[r]] = 0;
                changed = true;
            }
        }
        if (!changed) break;
    }
    for (size_t i = 0; i < n; ++i) group[i]->load = float(std::max(0.0, f[i]));
}

}  // namespace

void step_wheels(PhysicsWorld::Impl& world, const std::vector<WheelCollider::Impl*>& wheels, float dt) {
    std::vector<WheelCollider::Impl*>& touching = world.wheel_scratch;
    touching.clear();
    for (auto* w : wheels)
        if (w->probe(dt)) touching.push_back(w);
    // Group by body, keeping the wheels' own order inside each group.
    std::vector<char>& done = world.wheel_done;
    done.assign(touching.size(), 0);
    std::vector<WheelCollider::Impl*>& group = world.wheel_group;
    for (size_t i = 0; i < touching.size(); ++i) {
        if (done[i]) continue;
        group.clear();
        RigidBody* rb = touching[i]->body;
        for (size_t j = i; j < touching.size(); ++j)
            if (!done[j] && touching[j]->body == rb) {
                group.push_back(touching[j]);
                done[j] = true;
            }
        const btRigidBody& body = *rb->impl().body;
        if (rb->is_kinematic) {
            // Held still: the springs carry nothing, but the wheels still report their ground.
            for (auto* w : group) {
                const JointSpring& s = w->owner.suspensionSpring;
                w->load = std::max(0.0f, s.spring * (w->compression - s.targetPosition * w->owner.suspensionDistance));
            }
        } else {
            // Past the solver's size (never on a vehicle) the wheels are solved in sets.
            for (size_t k = 0; k < group.size(); k += kMaxWheelsPerBody)
                solve_suspension(group.data() + k, std::min(kMaxWheelsPerBody, group.size() - k), body, world.gravity, dt);
        }
        for (auto* w : group) {
            w->group_size = int(group.size());
            w->drive(dt);
        }
    }
}

// --- WheelCollider --------------------------------------------------------------------------------

WheelCollider::WheelCollider() : impl_(new Impl(*this)) {}

WheelCollider::~WheelCollider() {
    if (impl_->world) impl_->world->remove(impl_);
    delete impl_;
}

void WheelCollider::on_enable() {
    if (auto* w = PhysicsWorld::current()) w->impl().add(impl_);
    set_of(*this).add(*this);
}
void WheelCollider::on_disable() {
    if (impl_->world) impl_->world->remove(impl_);
    impl_->grounded = false;
    set_of(*this).remove(*this);
}
void WheelCollider::on_destroy() {
    if (impl_->world) impl_->world->remove(impl_);
    impl_->grounded = false;
}

float WheelCollider::inertia() const { return spin_inertia(mass, radius); }

float WheelCollider::rpm() const { return impl_->omega * 60.0f / kTwoPi; }

bool WheelCollider::isGrounded() const { return impl_->grounded && impl_->world && is_active_and_enabled(); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!isGrounded()) return false;
    hit = impl_->hit;
    return true;
}

float WheelCollider::compression() const { return isGrounded() ? impl_->compression : 0.0f; }

RigidBody* WheelCollider::attached_rigidbody() const { return get_component_in_parent<RigidBody>(); }

void WheelCollider::GetWorldPose(Vec3& pos, Quat& rot) const {
    Quat body_rot = impl_->body_rot;
    Vec3 top = impl_->top;
    float ext = impl_->grounded ? impl_->extension : suspensionDistance;
    if (!impl_->world) {
        // Not simulated: where the wheel would hang now.
        const RigidBody* rb = get_component_in_parent<RigidBody>();
        body_rot = rb ? rb->transform().rotation() : transform().rotation();
        top = transform().transform_point(center);
        ext = suspensionDistance;
    }
    const Vec3 up = body_rot * kUp;
    pos = top - up * ext;
    rot = body_rot * angle_axis(steerAngle, kUp) * angle_axis(impl_->spin_angle, kRight);
}

ENGINE_REGISTER_COMPONENT(WheelCollider) {
    type.field("radius", &WheelCollider::radius)
        .field("mass", &WheelCollider::mass)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("center", &WheelCollider::center)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle);
}

}  // namespace engine
