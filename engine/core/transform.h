#pragma once
// Position, rotation and scale of a scene object, with its parent and children. Every scene object
// has exactly one, created with it.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Told when a watched transform changes (itself or through a parent), so that a subsystem holding
// many transforms need not look at each one every step. Physics watches its static shapes this way.
class TransformWatcher {
public:
    virtual ~TransformWatcher() = default;
    virtual void transform_changed(Transform& t) = 0;
    // The transform is being freed; the watcher must forget it.
    virtual void transform_gone(Transform& t) = 0;
};

class Transform final : public Component {
public:
    ~Transform() override;
    const char* type_name() const override { return "Transform"; }

    // Local values, relative to the parent.
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& q);
    void set_local_scale(const Vec3& s);
    Vec3 local_euler_angles() const { return to_euler(local_rotation_); }
    void set_local_euler_angles(const Vec3& e) { set_local_rotation(euler(e)); }

    // World values.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const { return to_euler(rotation()); }
    Vec3 lossy_scale() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    void set_euler_angles(const Vec3& e) { set_rotation(euler(e)); }
    void set_position_and_rotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }

    Mat4 local_to_world() const;
    Mat4 world_to_local() const { return glm::inverse(local_to_world()); }
    Vec3 transform_point(const Vec3& p) const;
    Vec3 inverse_transform_point(const Vec3& p) const;
    Vec3 transform_direction(const Vec3& d) const { return rotation() * d; }
    Vec3 inverse_transform_direction(const Vec3& d) const { return glm::inverse(rotation()) * d; }

    void look_at(const Vec3& world_point, const Vec3& world_up = kUp);
    void look_at(const Transform& target, const Vec3& world_up = kUp) { look_at(target.position(), world_up); }
    void rotate(const Vec3& euler_degrees, bool world_space = false);
    void translate(const Vec3& d, bool world_space = false);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Reparents; with keep_world the world pose stays as it was.
    void set_parent(Transform* parent, bool keep_world = true);
    const std::vector<Transform*>& children() const { return children_; }
    Transform* child(int i) const { return children_.at(i); }
    // Child by name, or by a path of names separated by '/'. Inactive children count.
    Transform* find(std::string_view path) const;
    Transform* root();
    bool is_child_of(const Transform& other) const;

    // Bumped on every change; physics and rendering read it to notice moved objects.
    unsigned long long version() const { return version_; }
    // Several may watch one transform (two colliders on one object); each is told once.
    void add_watcher(TransformWatcher* w);
    void remove_watcher(TransformWatcher* w);
    bool watched_by(const TransformWatcher* w) const;

private:
    friend class Engine;
    void touched();
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    unsigned long long version_ = 0;
    std::vector<TransformWatcher*> watchers_;
};

}  // namespace engine
