#pragma once
// Shapes that collide. A collider on an object with a RigidBody, or under one, is part of that body;
// otherwise it is static (moved only by its transform). Triggers report overlaps and push nothing.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RigidBody;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    // Scene fields.
    bool is_trigger = false;
    Vec3 center{0, 0, 0};     // in the collider's local frame
    float friction = 0.6f;    // dynamic friction coefficient
    float bounciness = 0.0f;

    void set_trigger(bool on);
    // The body this collider belongs to, or nullptr for a static collider.
    RigidBody* attached_rigidbody() const;
    // World-space bounds (min, max).
    std::pair<Vec3, Vec3> bounds() const;
    // The point of this collider closest to `p` (p itself when inside).
    Vec3 closest_point(const Vec3& p) const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    struct Impl;
    Impl& impl() { return *impl_; }

protected:
    Impl* impl_;
};

class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};  // m, before the transform's scale
};

class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;  // m
};

// Along the local axis `direction` (0 x, 1 y, 2 z).
class CapsuleCollider final : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;  // m
    float height = 2.0f;  // m, end to end
    int direction = 1;
};

class CylinderCollider final : public Collider {
    ENGINE_COMPONENT(CylinderCollider)
public:
    float radius = 0.5f;  // m
    float height = 2.0f;  // m
    int direction = 1;
};

// Static triangle mesh, for the course's shaped pieces. Vertices in the local frame.
class MeshCollider final : public Collider {
    ENGINE_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> vertices;
    std::vector<unsigned> indices;  // three per triangle
    // Named primitive mesh built by code ("ramp"), used when vertices are empty.
    std::string primitive;
    void set_mesh(std::vector<Vec3> v, std::vector<unsigned> i);
};

struct ContactPoint {
    Vec3 point;
    Vec3 normal;      // pointing from the other collider to this one
    float separation; // negative when penetrating
};

// What a collision callback receives, seen from the receiving object.
struct Collision {
    SceneObject* other = nullptr;        // object of the other collider
    Collider* other_collider = nullptr;
    RigidBody* other_rigidbody = nullptr;
    Collider* this_collider = nullptr;
    std::vector<ContactPoint> contacts;
    Vec3 relative_velocity{0, 0, 0};
    Vec3 impulse{0, 0, 0};
    const std::string& other_tag() const;
    const std::string& other_name() const;
};

}  // namespace engine
