#pragma once
// A wheel: suspension and tyre friction on casts into the world, applying forces to the body above.
// Lives on its own object under the body; the wheel hangs along the body's down axis from its
// object's position.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/record.h"

namespace engine {

class Collider;
class RigidBody;

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;   // slip at the peak
    float extremumValue = 1.0f;  // force factor at the peak
    float asymptoteSlip = 0.8f;  // slip from which the factor stays flat
    float asymptoteValue = 0.5f; // factor beyond the asymptote
    float stiffness = 1.0f;      // multiplies the whole curve
    // Factor at `slip` (absolute value taken), stiffness included: rises smoothly to the peak,
    // falls smoothly to the asymptote, flat beyond. The tyre force is evaluate(slip) x load.
    float evaluate(float slip) const;

    static constexpr auto fields = std::tuple{
        field("extremumSlip", &WheelFrictionCurve::extremumSlip),
        field("extremumValue", &WheelFrictionCurve::extremumValue),
        field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip),
        field("asymptoteValue", &WheelFrictionCurve::asymptoteValue),
        field("stiffness", &WheelFrictionCurve::stiffness)};
};

// The spring pushes with spring x (compression - targetPosition x suspensionDistance) plus the
// damper on the compression speed, and never pulls: at rest a wheel carrying load L sits at
// compression targetPosition x suspensionDistance + L / spring.
struct JointSpring {
    float spring = 35000.0f;      // N/m
    float damper = 4000.0f;       // N s/m
    float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed, rest point

    static constexpr auto fields = std::tuple{
        field("spring", &JointSpring::spring),
        field("damper", &JointSpring::damper),
        field("targetPosition", &JointSpring::targetPosition)};
};

struct WheelHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec3 forwardDir{0, 0, 1};
    Vec3 sidewaysDir{1, 0, 0};
    float force = 0;          // suspension force, N
    float forwardSlip = 0;    // slip ratio
    float sidewaysSlip = 0;   // slip angle, radians
    Collider* collider = nullptr;
};

class WheelCollider final : public Component {
    ENGINE_COMPONENT(WheelCollider)
public:
    // Scene fields (defaults are the engine's).
    float radius = 0.5f;              // m
    float mass = 20.0f;               // kg
    float suspensionDistance = 0.3f;  // m of travel
    float forceAppPointDistance = 0;  // m above the contact patch where the tyre forces apply
    float wheelDampingRate = 0.25f;
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    Vec3 center{0, 0, 0};

    float motorTorque = 0;  // N m
    float brakeTorque = 0;  // N m, always >= 0
    float steerAngle = 0;   // degrees about the body's up axis

    // Moment of inertia about the axle, kg m², from the mass and radius: only a road wheel's rim and
    // tyre spin, so even a very heavy wheel spins up and stops like a real one (see wheel_collider.cpp).
    float inertia() const;
    static float spin_inertia(float mass, float radius);

    float rpm() const;
    bool isGrounded() const;
    // False when not grounded.
    bool GetGroundHit(WheelHit& hit) const;
    // World pose of the wheel's centre after suspension, and its rotation with steer and spin.
    void GetWorldPose(Vec3& pos, Quat& rot) const;
    // Compression travel in 0..suspensionDistance.
    float compression() const;
    RigidBody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    struct Impl;
    Impl& impl() { return *impl_; }
    WheelCollider();
    ~WheelCollider() override;

private:
    Impl* impl_;
};

}  // namespace engine

