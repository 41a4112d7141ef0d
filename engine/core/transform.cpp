/*
 * Stores each pose relative to the parent and derives the world pose on demand. The setters end in
 * touched, which bumps the version, marks the cached world values stale and tells the watchers,
 * here and in everything below; refresh_world rebuilds the cache when a reader needs it. World
 * setters first convert into the parent's frame. Reparenting also reports to the engine, as a new
 * parent can change whether the object is active.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

Transform::~Transform() {
    // The list is emptied before the calls, so a watcher that calls remove_watcher from
    // transform_gone does not disturb this loop.
    for (auto* w : std::exchange(watchers_, {})) w->transform_gone(*this);
}

void Transform::add_watcher(TransformWatcher* w) {
    if (w && !watched_by(w)) watchers_.push_back(w);
}

void Transform::remove_watcher(TransformWatcher* w) { std::erase(watchers_, w); }

bool Transform::watched_by(const TransformWatcher* w) const {
    return std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end();
}

void Transform::touched() {
    ++version_;
    world_stale_ = true;
    // Marked stale first, so a watcher that reads this transform gets the new pose. The loop goes
    // by index because a callback may add a watcher and make the vector reallocate.
    for (size_t i = 0; i < watchers_.size(); ++i) watchers_[i]->transform_changed(*this);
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

// touched() marks this transform and every one below it, so a transform that is not stale has parents
// that are not stale either.
void Transform::refresh_world() const {
    if (!world_stale_) return;
    // Translation x rotation x scale, written out: the same values as the three matrices multiplied.
    Mat4 local = glm::mat4_cast(local_rotation_);
    // Scaling the columns applies scale before rotation.
    local[0] *= local_scale_.x;
    local[1] *= local_scale_.y;
    local[2] *= local_scale_.z;
    local[3] = Vec4(local_position_, 1.0f);
    if (parent_) {
        parent_->refresh_world();
        world_ = parent_->world_ * local;
        // Built from rotations alone, so no scale has to be separated out of the matrix.
        world_rotation_ = parent_->world_rotation_ * local_rotation_;
    } else {
        world_ = local;
        world_rotation_ = local_rotation_;
    }
    world_stale_ = false;
}

// Unlike touched, this leaves the version alone and tells no watcher.
void Transform::forget_world() const {
    world_stale_ = true;
    for (auto* c : children_) c->forget_world();
}

Mat4 Transform::local_to_world() const {
    refresh_world();
    return world_;
}

Vec3 Transform::position() const {
    if (!parent_) return local_position_;
    // Only the parent's matrix is needed, since a transform's own rotation and scale do not move
    // its origin.
    parent_->refresh_world();
    return Vec3(parent_->world_ * Vec4(local_position_, 1.0f));
}

Quat Transform::rotation() const {
    refresh_world();
    return world_rotation_;
}

// Multiplies axis by axis and ignores rotations between levels, so it is only approximate for a
// turned child under an unevenly scaled parent.
Vec3 Transform::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

void Transform::set_position(const Vec3& p) {
    // Under an unrotated, unscaled parent at (10, 0, 0), a world x of 12 is stored as local x 2.
    local_position_ = parent_ ? Vec3(parent_->world_to_local() * Vec4(p, 1.0f)) : p;
    touched();
}

void Transform::set_rotation(const Quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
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
    // A point this close gives no usable direction, so the rotation stays.
    if (glm::length(d) < 1e-6f) return;
    set_rotation(look_rotation(d, world_up));
}

void Transform::rotate(const Vec3& e, bool world_space) {
    Quat r = euler(e);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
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
    // The world pose must be read before the links change; afterwards it would be worked out from
    // the new parent.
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
        // World scale 6 under a parent of scale 2 becomes local 3. The floor keeps a parent scale
        // of zero from dividing by zero.
        local_scale_ = ws / glm::max(ps, Vec3(1e-6f));
    }
    // Needed even after the setters above: the scale was written directly, and without keep_world
    // nothing has marked the cache stale yet.
    touched();
    object().engine().on_activation_changed(object());
}

// An empty path returns this transform. At each level the first living child with the name is
// taken, with no return to a later sibling of the same name if the rest of the path fails.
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

// A transform counts as a child of itself.
bool Transform::is_child_of(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
