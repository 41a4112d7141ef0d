#pragma once
// What the physics components and the world share behind their public headers: the Bullet objects
// each component owns and the bookkeeping that keeps them in step with the scene. Only the physics
// sources include this.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

inline btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion to_bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline bool finite(float f) { return std::isfinite(f); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Serial numbers in creation order: contact reports and wheels are processed in this order, so a
// run with the same scene is the same run.
unsigned long long next_physics_serial();

enum class ShapeKind { Box, Sphere, Capsule, Cylinder, Mesh };

// Everything a built shape depends on; a change rebuilds the shape.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    Vec3 dims{0, 0, 0};  // box size; or radius, height, direction
    Vec3 center{0, 0, 0};
    Vec3 scale{1, 1, 1};
    size_t mesh_vertices = 0, mesh_indices = 0;
    unsigned mesh_version = 0;
    std::string primitive;
    bool operator==(const ShapeKey&) const = default;
};

// The components of one object that hear contacts (physics components aside), looked up again only
// when the object's components change.
class ContactListeners {
public:
    const std::vector<Component*>& of(SceneObject& obj);

private:
    SceneObject* object_ = nullptr;
    std::vector<Component*> listen_, seen_;
    std::vector<std::weak_ptr<char>> lives_;
};

// Set as the user pointer of every Bullet object we own: who it belongs to.
struct ObjectTag {
    RigidBody::Impl* body = nullptr;     // the body whose compound this is, or the body a trigger rides on
    Collider::Impl* collider = nullptr;  // for objects made of one collider (static and trigger objects)
    bool trigger = false;
    bool dynamic() const;
};

struct Collider::Impl final : TransformWatcher {
    explicit Impl(Collider& c) : owner(c), serial(next_physics_serial()) {}
    void transform_changed(Transform&) override;
    void transform_gone(Transform&) override { tf = nullptr; }
    bool queued = false;  // in the world's list of moved colliders
    Collider& owner;
    PhysicsWorld::Impl* world = nullptr;
    unsigned long long serial;
    ShapeKind kind = ShapeKind::Box;
    unsigned mesh_version = 0;

    // The built shape (in the collider's own frame, scale applied, centre offset not applied).
    std::unique_ptr<btCollisionShape> shape;
    std::vector<btScalar> mesh_vertices;
    std::vector<int> mesh_indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_data;
    bool has_key = false;
    ShapeKey key;
    bool refused = false;  // the last shape values were refused (logged once per change)
    float volume = 0;

    // Placement.
    RigidBody::Impl* body = nullptr;  // attached body, or nullptr for a static collider
    int child_index = -1;             // index in the body's compound
    bool trigger_built = false;       // the is_trigger value the placement was made with
    std::unique_ptr<btCollisionObject> object;  // own object: static colliders and triggers
    ObjectTag tag;
    unsigned long long seen_version = ~0ull;

    Transform* tf = nullptr;  // the collider's transform, kept at hand for the per-step check
    float applied_friction = -1, applied_bounciness = -1;

    ShapeKey make_key(bool with_scale) const;
    // The shape fields still equal those the shape was built from (scale aside).
    bool same_fields() const;
    bool build_shape(const ShapeKey& k);
    // The components on the collider's own object, unless that object carries its body: those
    // hear the body's contacts instead (RigidBody::Impl::listeners).
    const std::vector<Component*>& own_listeners();
    ContactListeners own_listen;

    // World pose of the shape (centre offset applied).
    btTransform world_pose() const;
    void remove_object();
};

struct RigidBody::Impl {
    explicit Impl(RigidBody& b) : owner(b), serial(next_physics_serial()) {}
    RigidBody& owner;
    PhysicsWorld::Impl* world = nullptr;
    unsigned long long serial;

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    ObjectTag tag;
    std::vector<Collider::Impl*> children;  // solid colliders, in compound order
    std::vector<Collider::Impl*> riders;    // trigger colliders that move with the body
    bool in_world = false;
    bool structure_dirty = true;
    bool children_moved = false;
    bool direct = false;  // the body's shape is its one collider's, not the compound

    bool com_explicit = false;
    Vec3 com{0, 0, 0};       // explicit centre of mass, body-local
    Vec3 com_used{0, 0, 0};  // the one in effect
    btVector3 inertia{1, 1, 1};

    // Values last given to Bullet; fields are compared against them every step.
    float applied_mass = 1, applied_drag = 0, applied_angular_drag = 0.05f;
    bool applied_kinematic = false, applied_gravity = true;
    int applied_constraints = 0;
    bool params_valid = false;
    Vec3 applied_gravity_vec{0, 0, 0};

    // A bad value is reported when it comes, then refused without a word while the same bad value
    // keeps coming, until a good one of its kind arrives: a component that computes a non-finite
    // force every step must not fill the log.
    bool accept(bool good, std::string_view what, const std::function<std::string()>& why);
    std::vector<std::pair<std::string, std::string>> refusing;  // kind, and the refusal last reported

    Vec3 pending_force{0, 0, 0}, pending_torque{0, 0, 0};
    Vec3 pending_dv{0, 0, 0}, pending_dw{0, 0, 0};
    bool has_pending_velocity = false, has_pending_angular = false;
    Vec3 pending_velocity{0, 0, 0}, pending_angular{0, 0, 0};
    bool has_move_rotation = false, has_move_position = false;
    // Transform version when the move was asked for: a teleport through the transform after it wins.
    unsigned long long move_version = 0;
    // Transform version of the last teleport: that move of the transform is a jump, not a sweep.
    unsigned long long teleport_version = 0;
    Quat move_rot{1, 0, 0, 0};
    Vec3 move_pos{0, 0, 0};
    unsigned long long seen_version = ~0ull;

    // The components on the body's object: they hear each of its contacts, and each trigger volume
    // once for the whole body, whichever of its colliders are inside.
    const std::vector<Component*>& listeners() { return listen.of(owner.object()); }
    ContactListeners listen;

    bool dynamic() const { return !applied_kinematic; }  // as Bullet has it now
    bool live() const { return body && in_world; }
    // Object pose from the Bullet body (centre of mass removed).
    void object_pose(Vec3& pos, Quat& rot) const;
    btTransform com_transform(const Vec3& pos, const Quat& rot) const;
    void remove_from_world();
    void apply_frozen_rotation();
};

struct WheelCollider::Impl {
    explicit Impl(WheelCollider& w) : owner(w), serial(next_physics_serial()) {}
    WheelCollider& owner;
    PhysicsWorld::Impl* world = nullptr;
    unsigned long long serial;

    float omega = 0;        // spin, rad/s
    float spin_angle = 0;   // degrees, for the visible pose
    bool grounded = false;
    WheelHit hit;
    float compression = 0;
    float prev_compression = 0;
    bool was_grounded = false;
    float extension = 0;  // distance of the wheel centre below its top position
    Vec3 top{0, 0, 0};    // wheel centre at full compression, world
    Quat body_rot{1, 0, 0, 0};
    RigidBody* body = nullptr;
    Ref<RigidBody> cached_body;
    const Transform* cached_parent = nullptr;
    int lookups_since = 0;
    bool refused = false;

    // Found by probe() for this step.
    bool touching = false;
    RaycastHit ray;
    Vec3 up{0, 1, 0};
    Vec3 v_rel{0, 0, 0};
    float c_dot = 0;
    float load = 0;
    int group_size = 1;  // wheels touching the ground under the same body
    RigidBody::Impl* ground = nullptr;

    bool values_valid();
    // Casts for the ground; true when the wheel touches it under a live dynamic or kinematic body.
    bool probe(float dt);
    // Tyre forces and spin with the load found for this step; the forces go to the bodies.
    void drive(float dt);
    // What drive's passes share: the tyre's frame on the ground and what its forces move.
    struct TyreFrame {
        Vec3 n{0}, contact{0}, app{0}, fwd{0}, side{0}, g{0};
        float vx = 0, vy = 0;        // the tyre's speed along its roll and across it
        float m_share = 0, m_x = 0, m_y = 0;
        float inertia = 0;
        bool dynamic_body = false;
    };
    TyreFrame tyre_frame() const;
    void tyre_forces(const TyreFrame& f, float dt, float& om, float& fx, float& fy) const;
    void hold_at_rest(const TyreFrame& f, float dt, float& om, float& fx, float& fy) const;
    void share_grip(float& fx, float& fy) const;
    void push_bodies(const TyreFrame& f, float fx, float fy);
    void spin_free(float dt);
};

// Suspension loads of all wheels under one body, solved together (see wheel_collider.cpp), then
// the tyres; in the order given.
void step_wheels(PhysicsWorld::Impl& world, const std::vector<WheelCollider::Impl*>& wheels, float dt);

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e);
    ~Impl();
    Engine& engine;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    Vec3 gravity{0, -9.81f, 0};

    std::vector<Collider::Impl*> colliders;
    // Colliders whose transforms changed since the last step (they tell us), and the ones to look
    // at this step.
    std::vector<Collider::Impl*> moved, visit_list;
    bool writing_back = false;
    size_t field_cursor = 0;
    static constexpr size_t kFieldChecksPerStep = 16;
    void seen(Collider::Impl& c, unsigned long long version);
    std::vector<RigidBody::Impl*> bodies;
    std::vector<WheelCollider::Impl*> wheels;
    std::vector<WheelCollider::Impl*> wheel_scratch, wheel_group;
    std::vector<char> wheel_done;
    bool structure_dirty = true;
    bool order_dirty = true;
    float last_dt = 0.02f;

    // Touching pairs of the step, keyed by the colliders' serials (lower first), sorted by key; the
    // pairs of the step before are kept for the exits.
    struct Pair {
        unsigned long long ka = 0, kb = 0;
        Collider* a = nullptr;
        Collider* b = nullptr;
        bool trigger = false;
        bool dead = false;          // a collider left the world: no more reports
        size_t first = 0, count = 0;  // its points in `contacts`, as seen from a
        Vec3 impulse{0, 0, 0};      // on a
    };
    struct Entry {
        Collider::Impl* a;
        Collider::Impl* b;
        bool trigger;
        size_t order;  // found in this order: keeps the sort deterministic
        ContactPoint point;
        Vec3 impulse{0, 0, 0};
    };
    enum class Phase { Enter, Stay, Exit };
    struct PairEvent {
        Phase phase;
        size_t index;  // into pairs, or old_pairs for exits
    };
    std::vector<Pair> pairs, old_pairs, fresh;
    std::vector<ContactPoint> contacts, old_contacts, fresh_contacts;
    std::vector<Entry> entries;
    std::vector<PairEvent> events;
    bool delivering = false;
    void deliver(const PairEvent& ev);

    // A body inside a trigger volume (or a trigger of a body touching another collider), however
    // many of the body's colliders take part: what the body's object hears.
    struct BodyOverlap {
        unsigned long long kb = 0, ko = 0;  // serials of the body and of the other collider
        RigidBody* body = nullptr;
        Collider* other = nullptr;
        bool reported = false;  // a pair of it was entered or stayed in this step (not asleep)
        bool left = false;      // a pair of it was left in this step (not dropped)
        bool dead = false;      // the body or the collider left the world: no more reports
    };
    std::vector<BodyOverlap> overlaps, old_overlaps;
    void report_body_overlaps();
    void deliver_overlap(const BodyOverlap& o, Phase phase);
    void drop_overlaps_of(const RigidBody* body, const Collider* collider);

    void make_world();
    void add(Collider::Impl* c);
    void remove(Collider::Impl* c);
    void add(RigidBody::Impl* b);
    void remove(RigidBody::Impl* b);
    void add(WheelCollider::Impl* w);
    void remove(WheelCollider::Impl* w);
    void adopt_existing();

    // Brings Bullet in line with the scene: new and changed shapes, bodies and moved objects. The
    // named passes of it follow.
    void sync();
    void sync_for_query();
    void sort_by_serial();
    void gather_collider_visits(bool all);
    void sync_collider(Collider::Impl& c, bool recheck_owners);
    void apply_surface(Collider::Impl& c);
    void sync_body(RigidBody::Impl& b);
    void follow_transform(RigidBody::Impl& b);
    void refit_children(RigidBody::Impl& b);
    void apply_requested_motion(RigidBody::Impl& b);
    void rebuild_body(RigidBody::Impl& b);
    void apply_body_params(RigidBody::Impl& b);
    void place_collider(Collider::Impl& c);
    void write_back();
    void report_contacts();
    void wake_near(const btCollisionObject& obj);
    // Closest non-trigger hit (unless asked for) on the segment, skipping one body. No sync.
    bool cast_ray(const Vec3& from, const Vec3& to, const RigidBody* ignore, bool triggers, RaycastHit& hit) const;
    void step(float dt);
};

// Creates the Bullet shape for a ramp and other named meshes; false for unknown names.
bool primitive_mesh(const std::string& name, std::vector<Vec3>& vertices, std::vector<unsigned>& indices);

}  // namespace engine
