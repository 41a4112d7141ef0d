/*
 * Gathers what game code asks of a body and holds it in Impl until the world's step can apply it.
 * Setters check their input through Impl::accept, then change a scene field or a pending value;
 * forces add up, while a velocity or a move replaces the one before. Reads prefer a pending
 * velocity or a changed transform over the Bullet body, so callers see their own writes before the
 * next step. Bullet places a body by its centre of mass and the object has its own origin, so
 * poses are converted by com_used in both directions.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

bool check_finite(RigidBody& b, const Vec3& v, const char* what) {
    return b.impl().accept(finite(v), what, [&] { return std::string(what) + " is not a finite value and is refused"; });
}

// The finite test is needed for infinity, which would pass v >= 0; NaN fails either way.
bool check_non_negative(RigidBody& b, float v, const char* what) {
    return b.impl().accept(std::isfinite(v) && v >= 0, what, [&] {
        return std::string(what) + " " + std::to_string(v) + " is refused (must be a finite value, not below zero)";
    });
}

}  // namespace

// --- Impl helpers ----------------------------------------------------------------------------------

bool RigidBody::Impl::accept(bool good, std::string_view what, const std::function<std::string()>& why) {
    // One entry per kind of value holds the last refusal text, so a bad value set every frame is
    // logged once. Mass -1 twice logs one line, -2 then logs another, and a good mass erases the
    // entry so that a later -1 is logged again.
    auto it = std::find_if(refusing.begin(), refusing.end(), [&](auto& r) { return r.first == what; });
    if (good) {
        if (it != refusing.end()) refusing.erase(it);
        return true;
    }
    // The text is built only on refusal, so good values cost no string work.
    std::string text = why();
    if (it == refusing.end()) it = refusing.insert(refusing.end(), {std::string(what), ""});
    if (it->second != text) {
        log::error("RigidBody on '" + owner.object().path() + "': " + text);
        it->second = std::move(text);
    }
    return false;
}

// Object pose to Bullet pose. With com_used (0,1,0), an unrotated object at (0,5,0) gives a body
// origin of (0,6,0). object_pose is the inverse and must use the same com_used.
btTransform RigidBody::Impl::com_transform(const Vec3& pos, const Quat& rot) const {
    return btTransform(to_bt(rot), to_bt(pos + rot * com_used));
}

void RigidBody::Impl::object_pose(Vec3& pos, Quat& rot) const {
    const btTransform& t = body->getWorldTransform();
    rot = glm::normalize(from_bt(t.getRotation()));
    // The offset is turned by the rotation just read, so rot has to be set first.
    pos = from_bt(t.getOrigin()) - rot * com_used;
}

// Takes the body out of the Bullet world but keeps it allocated. The flag makes a repeated call do
// nothing.
void RigidBody::Impl::remove_from_world() {
    if (body && in_world && world && world->world) world->world->removeRigidBody(body.get());
    in_world = false;
}

void RigidBody::Impl::apply_frozen_rotation() {
    int c = applied_constraints;
    const int rx = int(RigidbodyConstraints::FreezeRotationX), ry = int(RigidbodyConstraints::FreezeRotationY),
              rz = int(RigidbodyConstraints::FreezeRotationZ);
    if (!(c & (rx | ry | rz)) || !body) return;
    // Bullet's angular factor works on world axes; the freeze is about the body's own axes.
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    // In Bullet, vector * matrix multiplies by the transpose, which for a rotation is the inverse.
    // basis * w below turns the result back to world axes.
    btVector3 w = body->getAngularVelocity() * basis;  // into body axes
    if (c & rx) w.setX(0);
    if (c & ry) w.setY(0);
    if (c & rz) w.setZ(0);
    body->setAngularVelocity(basis * w);
}

// --- RigidBody -------------------------------------------------------------------------------------

RigidBody::RigidBody() : impl_(new Impl(*this)) {}

RigidBody::~RigidBody() {
    // The world was handed this Impl in on_enable, so it has to let go of it before the delete.
    if (impl_->world) impl_->world->remove(impl_);
    delete impl_;
}

void RigidBody::awake() {}
void RigidBody::on_enable() {
    if (auto* w = PhysicsWorld::current()) w->impl().add(impl_);
}
void RigidBody::on_disable() {
    if (impl_->world) impl_->world->remove(impl_);
}
void RigidBody::on_destroy() {
    if (impl_->world) impl_->world->remove(impl_);
}

void RigidBody::set_mass(float kg) {
    if (impl_->accept(std::isfinite(kg) && kg > 0, "mass",
               [&] { return "mass " + std::to_string(kg) + " is refused (must be above zero)"; }))
        mass = kg;
}
void RigidBody::set_drag(float d) {
    if (check_non_negative(*this, d, "drag")) drag = d;
}
void RigidBody::set_angular_drag(float d) {
    if (check_non_negative(*this, d, "angular drag")) angular_drag = d;
}
void RigidBody::set_use_gravity(bool on) { use_gravity = on; }
void RigidBody::set_kinematic(bool on) { is_kinematic = on; }
void RigidBody::set_constraints(RigidbodyConstraints c) { constraints = c; }

// An explicit centre is returned as soon as it is set, even while com_used still has the old one.
Vec3 RigidBody::center_of_mass() const { return impl_->com_explicit ? impl_->com : impl_->com_used; }

void RigidBody::set_center_of_mass(const Vec3& local) {
    if (!check_finite(*this, local, "centre of mass")) return;
    // Setting the same explicit centre again must not mark the structure dirty.
    if (impl_->com_explicit && impl_->com == local) return;
    impl_->com_explicit = true;
    impl_->com = local;
    impl_->structure_dirty = true;
    if (impl_->world) impl_->world->structure_dirty = true;  // before the next cast, too
}

Vec3 RigidBody::velocity() const {
    // A pending velocity hides the body's own. Pushes still waiting in pending_dv or pending_force
    // are not included.
    if (impl_->has_pending_velocity) return impl_->pending_velocity;
    return impl_->body ? from_bt(impl_->body->getLinearVelocity()) : Vec3(0);
}
void RigidBody::set_velocity(const Vec3& v) {
    if (!check_finite(*this, v, "velocity")) return;
    impl_->pending_velocity = v;
    impl_->has_pending_velocity = true;
}
Vec3 RigidBody::angular_velocity() const {
    if (impl_->has_pending_angular) return impl_->pending_angular;
    return impl_->body ? from_bt(impl_->body->getAngularVelocity()) : Vec3(0);
}
void RigidBody::set_angular_velocity(const Vec3& w) {
    if (!check_finite(*this, w, "angular velocity")) return;
    impl_->pending_angular = w;
    impl_->has_pending_angular = true;
}

Vec3 RigidBody::point_velocity(const Vec3& p) const {
    Vec3 v = velocity(), w = angular_velocity();
    Vec3 com = impl_->body ? from_bt(impl_->body->getWorldTransform().getOrigin())
                           : transform().position() + transform().rotation() * impl_->com_used;
    // With w (0,2,0) and p one unit along x from the centre of mass, the spin adds (0,0,-2) to v.
    return v + glm::cross(w, p - com);
}

void RigidBody::add_force(const Vec3& f, ForceMode mode) {
    if (!check_finite(*this, f, "force")) return;
    // Forces and velocity changes are summed apart. For mass 2, an acceleration of 3 is stored as
    // force 6 and an impulse of 6 as a velocity change of 3. The mass is the one at the time of
    // the call.
    switch (mode) {
    case ForceMode::Force: impl_->pending_force += f; break;
    case ForceMode::Acceleration: impl_->pending_force += f * mass; break;
    case ForceMode::Impulse: impl_->pending_dv += f / mass; break;
    case ForceMode::VelocityChange: impl_->pending_dv += f; break;
    }
}

void RigidBody::add_force_at_position(const Vec3& f, const Vec3& p, ForceMode mode) {
    if (!check_finite(*this, f, "force") || !check_finite(*this, p, "force position")) return;
    Vec3 com = impl_->body ? from_bt(impl_->body->getWorldTransform().getOrigin())
                           : transform().position() + transform().rotation() * impl_->com_used;
    add_force(f, mode);
    // The lever arm runs from the centre of mass, so a force through that point gives no torque. A
    // force (0,0,10) applied at an offset of (2,0,0) gives (0,-20,0).
    add_torque(glm::cross(p - com, f), mode);
}

void RigidBody::add_torque(const Vec3& t, ForceMode mode) {
    if (!check_finite(*this, t, "torque")) return;
    switch (mode) {
    case ForceMode::Force: impl_->pending_torque += t; break;
    case ForceMode::Acceleration: impl_->pending_dw += t * Engine::current().delta_time(); break;
    case ForceMode::Impulse:
        // The inverse inertia tensor turns the impulse into a change of spin; it belongs to the
        // Bullet body, so without one the impulse is dropped.
        if (impl_->body) impl_->pending_dw += from_bt(impl_->body->getInvInertiaTensorWorld() * to_bt(t));
        break;
    case ForceMode::VelocityChange: impl_->pending_dw += t; break;
    }
}

void RigidBody::add_relative_force(const Vec3& local_f, ForceMode mode) { add_force(rotation() * local_f, mode); }

void RigidBody::move_rotation(const Quat& q) {
    // A quaternion of almost no length has no direction to normalize, so it is refused like a
    // non-finite one.
    if (!impl_->accept(finite(q) && glm::length(q) >= 1e-6f, "rotation",
                [] { return std::string("rotation is not a finite value and is refused"); }))
        return;
    impl_->move_rot = glm::normalize(q);
    impl_->has_move_rotation = true;
    // Ties the request to the transform's state at this moment. move_position writes the same
    // field, so the later of the two calls sets it.
    impl_->move_version = transform().version();
}

void RigidBody::move_position(const Vec3& p) {
    if (!check_finite(*this, p, "position")) return;
    impl_->move_pos = p;
    impl_->has_move_position = true;
    impl_->move_version = transform().version();
}

void RigidBody::teleport(const Vec3& p, const Quat& q) {
    if (!check_finite(*this, p, "position")) return;
    // Both parts are checked before the transform is touched, so a bad rotation leaves the
    // position alone too.
    if (!finite(q) || glm::length(q) < 1e-6f) {
        log::error("RigidBody on '" + object().path() + "': rotation is not a finite value and is refused");
        return;
    }
    transform().set_position_and_rotation(p, glm::normalize(q));
    // Read after the write above, so that it names the version the teleport itself produced.
    impl_->teleport_version = transform().version();
    // Held where it is put: at rest from now on, also before the next step has applied the jump.
    if (is_kinematic) {
        set_velocity({0, 0, 0});
        set_angular_velocity({0, 0, 0});
    }
}

// A body put somewhere through its transform (or teleported) since the last step is where its
// transform says: that is where the next step starts.
Vec3 RigidBody::position() const {
    // A version other than seen_version means the transform was moved since, so the Bullet pose is
    // out of date.
    if (!impl_->live() || transform().version() != impl_->seen_version) return transform().position();
    Vec3 p;
    Quat r;
    impl_->object_pose(p, r);
    return p;
}

Quat RigidBody::rotation() const {
    if (!impl_->live() || transform().version() != impl_->seen_version) return transform().rotation();
    Vec3 p;
    Quat r;
    impl_->object_pose(p, r);
    return r;
}

void RigidBody::sleep() {
    if (impl_->body && !is_kinematic) impl_->body->setActivationState(ISLAND_SLEEPING);
}
void RigidBody::wake_up() {
    // The true argument forces activation, which Bullet otherwise skips for static and kinematic
    // bodies.
    if (impl_->body) impl_->body->activate(true);
}

ENGINE_REGISTER_COMPONENT(RigidBody) {
    // center_of_mass is a property rather than a field so that writing it runs the setter, which
    // marks the centre explicit and the structure dirty.
    type.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angular_drag", &RigidBody::angular_drag)
        .field("use_gravity", &RigidBody::use_gravity)
        .field("is_kinematic", &RigidBody::is_kinematic)
        .field("constraints", &RigidBody::constraints)
        .property<Vec3>(
            "center_of_mass", [](const RigidBody& b) { return b.center_of_mass(); },
            [](RigidBody& b, const Vec3& v) { b.set_center_of_mass(v); });
}

}  // namespace engine
