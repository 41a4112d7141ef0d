#pragma once
// A simulated body. Colliders on its object and on child objects (without their own body) form one
// compound shape. Drag follows the usual engine rule: each step the velocity is multiplied by
// 1 / (1 + drag * dt).

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsWorld;

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,  // about the body's own forward axis: a bike cannot roll
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool has_flag(RigidbodyConstraints set, RigidbodyConstraints f) {
    return (static_cast<int>(set) & static_cast<int>(f)) == static_cast<int>(f);
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class RigidBody final : public Component {
    ENGINE_COMPONENT(RigidBody)
public:
    RigidBody();
    ~RigidBody() override;

    // Scene fields.
    float mass = 1.0f;          // kg; values <= 0 are refused
    float drag = 0.0f;          // 1/s
    float angular_drag = 0.05f; // 1/s
    bool use_gravity = true;
    bool is_kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    void set_mass(float kg);
    void set_drag(float d);
    void set_angular_drag(float d);
    void set_use_gravity(bool on);
    void set_kinematic(bool on);
    void set_constraints(RigidbodyConstraints c);

    // Centre of mass in the body's local frame.
    Vec3 center_of_mass() const;
    void set_center_of_mass(const Vec3& local);

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;  // radians per second, world frame
    void set_angular_velocity(const Vec3& w);
    Vec3 point_velocity(const Vec3& world_point) const;

    // A continuous force (N) applied over the next step; NaN or infinite values are refused.
    void add_force(const Vec3& f, ForceMode mode = ForceMode::Force);
    void add_force_at_position(const Vec3& f, const Vec3& world_point, ForceMode mode = ForceMode::Force);
    void add_torque(const Vec3& t, ForceMode mode = ForceMode::Force);
    void add_relative_force(const Vec3& local_f, ForceMode mode = ForceMode::Force);

    // Rotates the body to `q` on the next step (kinematic and dynamic bodies).
    void move_rotation(const Quat& q);
    void move_position(const Vec3& p);

    // Puts the body and its object at the pose at once, as a move of the transform does, except that
    // a kinematic body jumps there instead of sweeping: the jump pushes nothing on the way and gives
    // the body no speed (a placement, not a push); it reads at rest from the call on.
    void teleport(const Vec3& position, const Quat& rotation);

    Vec3 position() const;
    Quat rotation() const;
    void sleep();
    void wake_up();

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    Impl* impl_;
};

}  // namespace engine
