#pragma once
// The Bullet world of the loaded scene: a subsystem stepped once per fixed step, then contact and
// trigger callbacks, delivered in a deterministic order. Queries for the components.

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"

namespace engine {

class Collider;
class RigidBody;
class Engine;

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
};

class PhysicsWorld final : public Subsystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The world of the running engine; nullptr when physics is not installed.
    static PhysicsWorld* current();

    Vec3 gravity() const;
    void set_gravity(const Vec3& g);

    // Closest hit along the ray within max_distance; `ignore` skips one body (and its colliders).
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                      const RigidBody* ignore = nullptr, bool hit_triggers = false) const;
    std::optional<RaycastHit> spherecast(const Vec3& origin, float radius, const Vec3& direction, float max_distance,
                                         const RigidBody* ignore = nullptr) const;

    void fixed_step(float dt) override;
    void scene_unloading() override;
    void scene_loaded() override;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
