#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

Transform::~Transform() {
    if (watcher_) watcher_->transform_gone(*this);
}

void Transform::touched() {
    ++version_;
    if (watcher_) watcher_->transform_changed(*this);
    for (auto* c : children_) c->touched();
}

void Transform::set_local_position(const Vec3& p) {
    local_position_ = p;
    touched();
}
void Transform::set_local_rotation(const Quat& q) {
    local_rotation_ = glm::normalize(q);
    touched();
}
void Transform::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    touched();
}

Mat4 Transform::local_to_world() const {
    Mat4 local = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                 glm::scale(Mat4(1.0f), local_scale_);
    return parent_ ? parent_->local_to_world() * local : local;
}

Vec3 Transform::position() const {
    return parent_ ? Vec3(parent_->local_to_world() * Vec4(local_position_, 1.0f)) : local_position_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

Vec3 Transform::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

void Transform::set_position(const Vec3& p) {
    local_position_ = parent_ ? Vec3(parent_->world_to_local() * Vec4(p, 1.0f)) : p;
    touched();
}

void Transform::set_rotation(const Quat& q) {
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touched();
}

void Transform::set_position_and_rotation(const Vec3& p, const Quat& q) {
    set_position(p);
    set_rotation(q);
}

Vec3 Transform::transform_point(const Vec3& p) const { return Vec3(local_to_world() * Vec4(p, 1.0f)); }
Vec3 Transform::inverse_transform_point(const Vec3& p) const { return Vec3(world_to_local() * Vec4(p, 1.0f)); }

void Transform::look_at(const Vec3& world_point, const Vec3& world_up) {
    Vec3 d = world_point - position();
    if (glm::length(d) < 1e-6f) return;
    set_rotation(look_rotation(d, world_up));
}

void Transform::rotate(const Vec3& e, bool world_space) {
    Quat r = euler(e);
    if (world_space)
        set_rotation(r * rotation());
    else
        set_local_rotation(local_rotation_ * r);
}

void Transform::translate(const Vec3& d, bool world_space) {
    set_position(position() + (world_space ? d : rotation() * d));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->is_child_of(*this)) return;  // would make a loop
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossy_scale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keep_world) {
        set_position(wp);
        set_rotation(wr);
        Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1);
        local_scale_ = ws / glm::max(ps, Vec3(1e-6f));
    }
    touched();
    object().engine().on_activation_changed(object());
}

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* c : at->children_)
            if (!c->object().destroyed() && c->object().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::is_child_of(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
