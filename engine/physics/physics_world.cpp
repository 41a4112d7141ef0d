/*
 * Keeps a Bullet world in line with the scene's colliders, bodies and wheels, steps it, and hands
 * poses, contacts and cast results back. Joining and leaving set dirty flags, and sync does the
 * work later, colliders before bodies, because a body's compound is put together from shapes that
 * are already built. A step runs sync, wheels, gathered forces and drag, Bullet's solver, the
 * write-back to the transforms and then the callbacks. Transform versions tell a move made by the
 * scene from one written by physics. Callbacks may remove objects, so the pair lists mark entries
 * dead and are not shortened while events are delivered.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

// Contacts closer than this count as touching (Bullet keeps points a little apart as well).
constexpr btScalar kTouchDistance = 0.01f;

// The user pointer of an object added here is its ObjectTag, held inside the Impl that owns the
// object.
ObjectTag* tag_of(const btCollisionObject* o) { return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr; }

// Which pairs Bullet should look at: a body must take part, two solids need one dynamic body, and
// triggers report against anything a body carries, kinematic ones included.
struct PairFilter final : btOverlapFilterCallback {
    // Bullet asks when two bounds start to overlap and keeps the answer for as long as the pair
    // lasts. Whatever changes the answer, such as a switch to kinematic, therefore has to take the
    // object out of the world and add it again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        ObjectTag* t0 = tag_of(static_cast<btCollisionObject*>(p0->m_clientObject));
        ObjectTag* t1 = tag_of(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!t0 || !t1) return true;
        // A body does not meet its own trigger colliders: a rider's tag names the same body.
        if (t0->body && t0->body == t1->body) return false;
        if (t0->trigger || t1->trigger) return t0->body || t1->body;
        return t0->dynamic() || t1->dynamic();
    }
};

// Finds the collider behind a hit. Static and trigger objects name it in their tag; for a compound
// the index is the child's. A body whose single collider went in directly has no child index, so
// its only child is the answer.
Collider::Impl* resolve(ObjectTag* t, int index) {
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    if (!t->body) return nullptr;
    auto& kids = t->body->children;
    if (index >= 0 && index < int(kids.size())) return kids[index];
    return kids.size() == 1 ? kids[0] : nullptr;
}

// Removes the first match and keeps the order of the rest, which matters because the lists are
// processed by serial. A value that is not in the list is ignored.
template <typename T>
void erase_one(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

// The ignored body's trigger colliders are skipped along with its solid ones, since their tags
// carry the body too.
bool usable_for_query(const btCollisionObject* o, const RigidBody* ignore, bool hit_triggers) {
    ObjectTag* t = tag_of(o);
    if (!t) return true;
    if (t->trigger && !hit_triggers) return false;
    if (ignore && t->body == &const_cast<RigidBody*>(ignore)->impl()) return false;
    return true;
}

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& a, const btVector3& b, const RigidBody* ig)
        : ClosestConvexResultCallback(a, b), ignore(ig) {}
    const RigidBody* ignore;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return usable_for_query(static_cast<const btCollisionObject*>(proxy->m_clientObject), ignore, false);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // For a compound, Bullet puts the child's index in m_triangleIndex; it is kept so that
        // fill_hit can name the collider. Each closer result overwrites the one before.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

void fill_hit(RaycastHit& hit, const btCollisionObject* o, int child) {
    ObjectTag* t = tag_of(o);
    if (!t) return;
    Collider::Impl* c = resolve(t, child);
    hit.collider = c ? &c->owner : nullptr;
    hit.rigidbody = t->body ? &t->body->owner : nullptr;
}

}  // namespace

// --- world -------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) { make_world(); }

// The components can outlive the world, so each is detached: its Bullet objects leave while the
// world still stands, and its world pointer is cleared so that its later removal does nothing.
PhysicsWorld::Impl::~Impl() {
    for (auto* c : colliders) {
        c->remove_object();
        c->body = nullptr;
        c->world = nullptr;
        if (c->tf) c->tf->remove_watcher(c);
    }
    for (auto* b : bodies) {
        b->remove_from_world();
        b->world = nullptr;
    }
    for (auto* w : wheels) w->world = nullptr;
    world.reset();
}

void PhysicsWorld::Impl::make_world() {
    // The old world refers to the dispatcher, broadphase, solver and configuration through plain
    // pointers, so it has to go before they are replaced.
    world.reset();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    filter = std::make_unique<PairFilter>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(to_bt(gravity));
    // Static objects are moved only through us, and we refresh their bounds when we move them.
    world->setForceUpdateAllAabbs(false);
}

// Only books the collider in; shape, owner and placement wait for the next sync. A collider still
// in another world leaves that one first, so it is in one world at a time.
void PhysicsWorld::Impl::add(Collider::Impl* c) {
    if (c->world == this) return;
    if (c->world) c->world->remove(c);
    c->world = this;
    c->tf = &c->owner.transform();
    c->tf->add_watcher(c);
    // No real version is expected to equal this value, so the first visit treats the transform as
    // changed and reads pose and scale afresh.
    c->seen_version = ~0ull;
    c->queued = true;
    moved.push_back(c);
    // The Impl is made in the Collider constructor, when the derived part does not exist yet, so
    // the kind can only be found out now. Box is the default and needs no change; a kind found
    // once is kept.
    if (c->kind == ShapeKind::Box && !dynamic_cast<BoxCollider*>(&c->owner)) {
        if (dynamic_cast<SphereCollider*>(&c->owner)) c->kind = ShapeKind::Sphere;
        else if (dynamic_cast<CapsuleCollider*>(&c->owner)) c->kind = ShapeKind::Capsule;
        else if (dynamic_cast<CylinderCollider*>(&c->owner)) c->kind = ShapeKind::Cylinder;
        else if (dynamic_cast<MeshCollider*>(&c->owner)) c->kind = ShapeKind::Mesh;
    }
    colliders.push_back(c);
    order_dirty = true;
}

// Takes every trace of the collider out of the world: its own object, its place in the lists, its
// transform watch and its contacts. With has_key cleared, a later add builds and places it from
// scratch.
void PhysicsWorld::Impl::remove(Collider::Impl* c) {
    if (c->world != this) return;
    if (c->body) {
        c->body->structure_dirty = true;
        structure_dirty = true;  // the body is rebuilt before the next cast as well
    }
    c->remove_object();
    c->body = nullptr;
    c->has_key = false;
    c->world = nullptr;
    erase_one(colliders, c);
    if (c->tf) c->tf->remove_watcher(c);
    // The moved list holds plain pointers, so an entry left behind would be followed in the next
    // sync.
    if (c->queued) {
        erase_one(moved, c);
        c->queued = false;
    }
    Collider* owner = &c->owner;
    // A collider that leaves the world leaves its contacts without further reports.
    for (auto* list : {&pairs, &old_pairs})
        for (auto& p : *list)
            if (p.a == owner || p.b == owner) p.dead = true;
    drop_overlaps_of(nullptr, owner);
    for (auto* b : bodies) {
        erase_one(b->children, c);
        erase_one(b->riders, c);
    }
}

void PhysicsWorld::Impl::add(RigidBody::Impl* b) {
    if (b->world == this) return;
    if (b->world) b->world->remove(b);
    b->world = this;
    b->structure_dirty = true;
    b->seen_version = ~0ull;
    bodies.push_back(b);
    // Colliders that were static or belonged to a body further up may now be part of this one, so
    // the next sync looks up every owner again.
    structure_dirty = true;
    order_dirty = true;
}

// Sets the body's colliders free without removing them from the world. Having lost their key, they
// are visited by the next sync as if new, and become static or join a body further up.
void PhysicsWorld::Impl::remove(RigidBody::Impl* b) {
    if (b->world != this) return;
    b->remove_from_world();
    drop_overlaps_of(&b->owner, nullptr);
    for (auto* c : b->children) {
        c->body = nullptr;
        c->child_index = -1;
        c->has_key = false;
    }
    for (auto* c : b->riders) {
        c->remove_object();
        c->body = nullptr;
        c->has_key = false;
    }
    b->children.clear();
    b->riders.clear();
    b->world = nullptr;
    erase_one(bodies, b);
    structure_dirty = true;
}

void PhysicsWorld::Impl::add(WheelCollider::Impl* w) {
    if (w->world == this) return;
    w->world = this;
    wheels.push_back(w);
    order_dirty = true;
}

void PhysicsWorld::Impl::remove(WheelCollider::Impl* w) {
    if (w->world != this) return;
    w->world = nullptr;
    w->grounded = false;
    erase_one(wheels, w);
}

// Serves components that were enabled before this world existed. The add calls ignore what is
// already in, so no one is entered twice.
void PhysicsWorld::Impl::adopt_existing() {
    for (auto& o : engine.objects()) {
        if (o->destroyed() || !o->active_in_hierarchy()) continue;
        for (auto& comp : o->components()) {
            if (!comp->is_active_and_enabled()) continue;
            if (auto* c = dynamic_cast<Collider*>(comp.get())) add(&c->impl());
            else if (auto* b = dynamic_cast<RigidBody*>(comp.get())) add(&b->impl());
            else if (auto* w = dynamic_cast<WheelCollider*>(comp.get())) add(&w->impl());
        }
    }
}

// --- keeping Bullet in line with the scene -----------------------------------------------------------

void PhysicsWorld::Impl::place_collider(Collider::Impl& c) {
    // The old object goes first, whatever follows. A collider without a shape ends here and has no
    // part in the simulation.
    c.remove_object();
    c.child_index = -1;
    if (!c.shape) return;
    const bool trigger = c.owner.is_trigger;
    if (c.body && !trigger) return;  // part of the body's compound, placed by rebuild_body
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(c.world_pose());
    c.object->setFriction(c.owner.friction);
    c.object->setRestitution(c.owner.bounciness);
    // The tag decides what the object meets and who hears of it: a trigger on a body names both, a
    // static collider has no body.
    c.tag = ObjectTag{c.body, &c, trigger};
    c.object->setUserPointer(&c.tag);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    // Like Bullet's own static bodies: asleep, so that sleeping bodies on them cost nothing.
    if (!c.body) c.object->setActivationState(ISLAND_SLEEPING);
    else c.object->setActivationState(DISABLE_DEACTIVATION);
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (c.body) c.body->riders.push_back(&c);
}

// Builds the body's compound, centre of mass and inertia from its solid colliders. It expects
// sync_collider to have run, so that their shapes and owners are current, and the collider list to
// be sorted. An existing Bullet body is kept and given the new shape, so its motion carries over.
void PhysicsWorld::Impl::rebuild_body(RigidBody::Impl& b) {
    RigidBody& rb = b.owner;
    Transform& t = rb.transform();
    const Vec3 obj_pos = b.live() ? Vec3() : t.position();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    btVector3 v(0, 0, 0), w(0, 0, 0);
    // Taken before com_used changes: the speed is corrected further down for the distance between
    // the old and the new centre.
    Vec3 old_com_world = pos + rot * b.com_used;
    if (b.body) {
        v = b.body->getLinearVelocity();
        w = b.body->getAngularVelocity();
        old_com_world = from_bt(b.body->getWorldTransform().getOrigin());
    }
    (void)obj_pos;
    b.remove_from_world();

    // The solid colliders of this body, in creation order.
    b.children.clear();
    for (auto* c : colliders)
        if (c->body == &b && c->shape && !c->owner.is_trigger) b.children.push_back(c);

    // Child poses in the body's frame (unscaled), before the centre of mass is taken off.
    const btTransform body_frame(to_bt(rot), to_bt(pos));
    const btTransform inv = body_frame.inverse();
    std::vector<btTransform> rel;
    rel.reserve(b.children.size());
    float total_volume = 0;
    Vec3 centroid(0);
    for (auto* c : b.children) {
        rel.push_back(inv * c->world_pose());
        total_volume += c->volume;
    }
    // Each collider counts by volume at its shape's origin: volumes 3 at x = 0 and 1 at x = 4 put
    // the centre at x = 1. If no collider has a volume, as with meshes only, they count equally.
    for (size_t i = 0; i < b.children.size(); ++i) {
        float wgt = total_volume > 0 ? b.children[i]->volume / total_volume : 1.0f / float(b.children.size());
        centroid += from_bt(rel[i].getOrigin()) * wgt;
    }
    b.com_used = b.com_explicit ? b.com : centroid;

    b.compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // An unusable mass is only worked around here, with the last good one or 1, so that the
    // inertia stays finite. Reporting it and putting the field back is left to apply_body_params.
    const float m = rb.mass > 0 && std::isfinite(rb.mass) ? rb.mass : (b.applied_mass > 0 ? b.applied_mass : 1.0f);
    for (size_t i = 0; i < b.children.size(); ++i) {
        Collider::Impl* c = b.children[i];
        btTransform local = rel[i];
        local.setOrigin(local.getOrigin() - to_bt(b.com_used));
        c->child_index = int(i);
        b.compound->addChildShape(local, c->shape.get());
        float share = total_volume > 0 ? c->volume / total_volume : 1.0f / float(b.children.size());
        float mi = m * share;
        if (mi <= 0) continue;
        btVector3 li;
        c->shape->calculateLocalInertia(mi, li);
        const btMatrix3x3& r = local.getBasis();
        btMatrix3x3 d(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        // Turns the shape's own inertia into the body's axes. A box lying on its side would
        // otherwise resist turning about the wrong axis.
        btMatrix3x3 ti = r * d * r.transpose();
        btVector3 o = local.getOrigin();
        btScalar oo = o.dot(o);
        // The parallel axis term: mass away from the centre resists turning about the axes it is
        // distant from. A share of 2 at (0, 3, 0) gives oo = 9 and adds 18 about x and z, and
        // nothing about y.
        btMatrix3x3 shift(oo - o.x() * o.x(), -o.x() * o.y(), -o.x() * o.z(), -o.y() * o.x(), oo - o.y() * o.y(),
                          -o.y() * o.z(), -o.z() * o.x(), -o.z() * o.y(), oo - o.z() * o.z());
        for (int r0 = 0; r0 < 3; ++r0)
            for (int c0 = 0; c0 < 3; ++c0) tensor[r0][c0] += ti[r0][c0] + mi * shift[r0][c0];
    }
    // A body without solid colliders still needs some inertia to react to torque: a mass of 10
    // gets 1 about each axis.
    if (b.children.empty()) tensor = btMatrix3x3(0.1f * m, 0, 0, 0, 0.1f * m, 0, 0, 0, 0.1f * m);
    // Principal axes are taken as the body's own; the products of inertia are dropped.
    b.inertia = btVector3(std::max<btScalar>(tensor[0][0], 1e-4f * m), std::max<btScalar>(tensor[1][1], 1e-4f * m),
                          std::max<btScalar>(tensor[2][2], 1e-4f * m));

    // One collider sitting at the centre of mass goes in as itself: Bullet's compound pairs cost
    // several times a plain shape's.
    b.direct = false;
    if (b.children.size() == 1) {
        const btTransform& only = b.compound->getChildTransform(0);
        // A quaternion and its negative are the same rotation, so w near 1 or -1 both mean
        // unturned. The shape may stand in for the compound only if it needs neither shift nor
        // turn.
        b.direct = only.getOrigin().length2() < 1e-12f &&
                   std::fabs(std::fabs(only.getRotation().getW()) - 1) < 1e-7f;
    }
    btCollisionShape* shape = b.direct ? b.children[0]->shape.get() : static_cast<btCollisionShape*>(b.compound.get());
    const btTransform pose = b.com_transform(pos, rot);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, shape, b.inertia);
        info.m_startWorldTransform = pose;
        // Bullet's own damping is off because step applies drag itself; with both, speeds would be
        // cut twice.
        info.m_linearDamping = 0;
        info.m_angularDamping = 0;
        b.body = std::make_unique<btRigidBody>(info);
        b.tag = ObjectTag{&b, nullptr, false};
        b.body->setUserPointer(&b.tag);
        // Our own gravity per body; no gyroscopic term, which would fight the frozen axes.
        b.body->setFlags(BT_DISABLE_WORLD_GRAVITY);
        b.params_valid = false;
    } else {
        b.body->setCollisionShape(shape);
        b.body->setWorldTransform(pose);
        // Bullet derives a kinematic body's speed from the gap between these two poses. Setting
        // both keeps a mere shift of the centre from looking like motion.
        b.body->setInterpolationWorldTransform(pose);
        // The same motion seen from the new centre of mass.
        Vec3 new_com = from_bt(pose.getOrigin());
        // With w = (0, 0, 2) and the centre moved by (1, 0, 0), v gains (0, 2, 0), the speed that
        // point of the turning body already had.
        v += w.cross(to_bt(new_com - old_com_world));
        b.body->setLinearVelocity(v);
        b.body->setAngularVelocity(w);
    }
    b.params_valid = false;  // mass properties go in with the parameters
    apply_body_params(b);
    world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.in_world = true;
    b.body->activate(true);
    b.structure_dirty = false;
    b.children_moved = false;
    // The transform's pose has just been used, so follow_transform must not take it for a new
    // teleport.
    b.seen_version = t.version();
}

// Compares the component's fields with the values last given to Bullet and passes on the
// differences. A refused number is replaced in the field by the last good one, so script code
// reads back what is in effect. With params_valid false the mass, constraints and gravity go in
// again, whether changed or not.
void PhysicsWorld::Impl::apply_body_params(RigidBody::Impl& b) {
    RigidBody& rb = b.owner;
    bool mass_changed = false;
    if (rb.mass != b.applied_mass || !b.params_valid) {
        if (b.accept(std::isfinite(rb.mass) && rb.mass > 0, "mass",
                     [&] { return "mass " + std::to_string(rb.mass) + " is refused (must be above zero)"; })) {
            b.applied_mass = rb.mass;
            mass_changed = true;
        } else {
            rb.mass = b.applied_mass;
        }
    }
    if (rb.drag != b.applied_drag) {
        if (b.accept(std::isfinite(rb.drag) && rb.drag >= 0, "drag",
                     [&] { return "drag " + std::to_string(rb.drag) + " is refused"; }))
            b.applied_drag = rb.drag;
        else
            rb.drag = b.applied_drag;
    }
    if (rb.angular_drag != b.applied_angular_drag) {
        if (b.accept(std::isfinite(rb.angular_drag) && rb.angular_drag >= 0, "angular drag",
                     [&] { return "angular drag " + std::to_string(rb.angular_drag) + " is refused"; }))
            b.applied_angular_drag = rb.angular_drag;
        else
            rb.angular_drag = b.applied_angular_drag;
    }
    const int constraints = int(rb.constraints);
    const bool kinematic_changed = rb.is_kinematic != b.applied_kinematic;
    const bool constraints_changed = constraints != b.applied_constraints;
    if (!b.params_valid || mass_changed || kinematic_changed || constraints_changed) {
        // Set before the body is added again below, because the pair filter asks dynamic(), which
        // reads this value.
        b.applied_kinematic = rb.is_kinematic;
        b.applied_constraints = constraints;
        btRigidBody& body = *b.body;
        const bool was_in = b.in_world;
        if (was_in && kinematic_changed) b.remove_from_world();
        if (rb.is_kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            // A mass of zero makes Bullet flag the body as static; the flag is taken off so that
            // it counts as kinematic and its moves give it a speed.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia = b.inertia;
            // Zero inertia becomes zero inverse inertia in Bullet, so no torque or contact can
            // turn the body about that axis.
            if (constraints & int(RigidbodyConstraints::FreezeRotationX)) inertia.setX(0);
            if (constraints & int(RigidbodyConstraints::FreezeRotationY)) inertia.setY(0);
            if (constraints & int(RigidbodyConstraints::FreezeRotationZ)) inertia.setZ(0);
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(b.applied_mass, inertia);
            body.setLinearFactor(btVector3(constraints & int(RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                           constraints & int(RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                           constraints & int(RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
            if (kinematic_changed) {
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                body.forceActivationState(ACTIVE_TAG);
                body.setDeactivationTime(0);
                // Let go at rest, wheels included: a wheel driven against the held body would
                // launch it.
                for (auto* w : wheels)
                    if (w->cached_body.get() == &rb) w->omega = 0;
            }
        }
        // The world-space tensor is derived from the mass properties set above and would otherwise
        // still hold the old values.
        body.updateInertiaTensor();
        // Leaving and joining again makes Bullet drop the body's pairs and ask the filter anew,
        // now with the new kind.
        if (was_in && kinematic_changed) {
            world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            b.in_world = true;
        }
        body.activate(true);
    }
    // A kinematic body gets zero gravity. When it is let go, g differs from the stored vector and
    // gravity is set again, this time with its real mass in place.
    const Vec3 g = rb.use_gravity && !rb.is_kinematic ? gravity : Vec3(0);
    if (g != b.applied_gravity_vec || !b.params_valid) {
        b.applied_gravity = rb.use_gravity;
        b.applied_gravity_vec = g;
        b.body->setGravity(to_bt(g));
        b.body->activate(true);
    }
    b.params_valid = true;
}

// Bullet does not test a sleeping body against a sleeping static object, so something that appears
// or moves next to a resting body would go unnoticed. Dynamic bodies within 0.1 of the object's
// bounds are woken.
void PhysicsWorld::Impl::wake_near(const btCollisionObject& obj) {
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    const btVector3 pad(0.1f, 0.1f, 0.1f);
    broadphase->aabbTest(lo - pad, hi + pad, waker);
}

// Colliders first (shapes, owners, poses), then bodies (rebuilt, moved, asked-for moves and speeds).
void PhysicsWorld::Impl::sync() {
    if (order_dirty) sort_by_serial();
    // A body that came or went may change the owner of any collider below it. The flag is copied
    // and cleared here, and this sync visits all colliders in return.
    const bool recheck_owners = structure_dirty;
    structure_dirty = false;
    gather_collider_visits(recheck_owners);
    for (Collider::Impl* c : visit_list) sync_collider(*c, recheck_owners);
    for (auto* b : bodies) sync_body(*b);
}

// A ray or sphere cast between steps needs only the shapes where the scene has put them: when nothing
// moved and nothing came or went since the last sync, there is nothing to do. Speeds, forces and
// fields written directly wait for the step, as they would have no bearing on a cast.
void PhysicsWorld::Impl::sync_for_query() {
    if (order_dirty || structure_dirty || !moved.empty()) sync();
}

// Bullet meets the scene's objects in the order they were made, whatever order they joined in.
void PhysicsWorld::Impl::sort_by_serial() {
    auto by_serial = [](auto* a, auto* b) { return a->serial < b->serial; };
    // Removal keeps the order, so sorting is needed only after something was added.
    std::sort(colliders.begin(), colliders.end(), by_serial);
    std::sort(bodies.begin(), bodies.end(), by_serial);
    std::sort(wheels.begin(), wheels.end(), by_serial);
    order_dirty = false;
}

// Colliders are looked at when their transform told us it changed, when they are new, and a few each
// sync in turn (for fields written directly); all of them when bodies came or went.
void PhysicsWorld::Impl::gather_collider_visits(bool all) {
    visit_list.clear();
    if (all) {
        visit_list.assign(colliders.begin(), colliders.end());
    } else {
        for (auto* c : moved)
            if (c->world == this) visit_list.push_back(c);
        const size_t count = colliders.size();
        // With 40 colliders and the cursor at 32, this visits 32 to 39 and then 0 to 7, and the
        // cursor moves to 8. A collider that is also in the moved list is visited twice; the
        // second visit finds nothing changed.
        for (size_t k = 0; k < std::min(kFieldChecksPerStep, count); ++k)
            visit_list.push_back(colliders[(field_cursor + k) % count]);
        field_cursor = count ? (field_cursor + kFieldChecksPerStep) % count : 0;
    }
    // Cleared before the visits, so a transform that changes from here on queues its collider for
    // the next sync.
    for (auto* c : moved) c->queued = false;
    moved.clear();
}

// Settles four things in order: has anything changed, which body owns the collider, does its shape
// need building, and does it need placing. Later steps use the results of earlier ones, and the
// seen version is stored at the very end.
void PhysicsWorld::Impl::sync_collider(Collider::Impl& c, bool recheck_owners) {
    const unsigned long long version = c.tf ? c.tf->version() : c.seen_version;
    // Most colliders of a course never change: one look at the version and the fields.
    if (version == c.seen_version && !recheck_owners && c.has_key && c.trigger_built == c.owner.is_trigger &&
        c.same_fields()) {
        if (c.object && (c.applied_friction != c.owner.friction || c.applied_bounciness != c.owner.bounciness))
            apply_surface(c);
        return;
    }
    const bool moved = version != c.seen_version;
    RigidBody::Impl* owner = c.body;
    // The owner can change only through a change above the collider or a body that comes or goes,
    // so the search up the parents is left out otherwise.
    if (moved || recheck_owners || !c.has_key) {
        RigidBody* rb = c.owner.get_component_in_parent<RigidBody>();
        owner = rb && rb->impl().world == this ? &rb->impl() : nullptr;
    }
    const ShapeKey key = c.make_key(moved || !c.has_key);
    const bool reshaped = !c.has_key || !(key == c.key);
    if (reshaped) c.build_shape(key);
    // A new shape always leads to a new placement, because the Bullet object or the compound holds
    // a plain pointer to the shape it was given.
    if (reshaped || owner != c.body || c.trigger_built != c.owner.is_trigger) {
        // The old body has to be rebuilt without this collider, and the new one below with it; if
        // they are the same body, it is rebuilt once, in sync_body.
        if (c.body) {
            c.body->structure_dirty = true;
            erase_one(c.body->riders, &c);
        }
        c.body = owner;
        c.trigger_built = c.owner.is_trigger;
        if (owner) owner->structure_dirty = true;
        place_collider(c);
        if (c.object && !c.body) wake_near(*c.object);
    } else if (moved) {
        // A solid collider on a body has no object of its own. Its new place goes into the
        // compound in refit_children.
        if (c.body && !c.object) {
            c.body->children_moved = true;
        } else if (c.object) {
            c.object->setWorldTransform(c.world_pose());
            world->updateSingleAabb(c.object.get());
            if (!c.body) wake_near(*c.object);
        }
    }
    if (c.object) apply_surface(c);
    c.seen_version = version;
}

void PhysicsWorld::Impl::apply_surface(Collider::Impl& c) {
    c.applied_friction = c.owner.friction;
    c.applied_bounciness = c.owner.bounciness;
    c.object->setFriction(c.owner.friction);
    c.object->setRestitution(c.owner.bounciness);
}

// Brings one body up to date. The order counts: follow_transform marks the children as moved,
// which refit_children then handles, and requested moves and speeds come last so that they
// override the pose and motion found before.
void PhysicsWorld::Impl::sync_body(RigidBody::Impl& b) {
    if (b.structure_dirty || !b.body) {
        rebuild_body(b);
    } else {
        apply_body_params(b);
        follow_transform(b);
        refit_children(b);
    }
    btRigidBody& body = *b.body;
    // Bullet keeps one surface per body: the first collider's.
    if (!b.children.empty()) {
        const Collider& first = b.children.front()->owner;
        if (body.getFriction() != first.friction || body.getRestitution() != first.bounciness) {
            body.setFriction(first.friction);
            body.setRestitution(first.bounciness);
        }
    }
    apply_requested_motion(b);
    // Trigger colliders on the body are separate Bullet objects, so nothing moves them along
    // unless it is done here and in write_back.
    for (auto* c : b.riders) {
        c->object->setWorldTransform(c->world_pose());
        world->updateSingleAabb(c->object.get());
    }
}

// Moved by its transform: a teleport, whatever the body was doing. A kinematic body sweeps there
// instead, so that props turned or animated by their transform carry their speed into what they
// push; unless the move was a teleport of the body.
void PhysicsWorld::Impl::follow_transform(RigidBody::Impl& b) {
    RigidBody& rb = b.owner;
    Transform& t = rb.transform();
    // write_back stores the version it produced, so a difference means that something outside
    // physics moved the transform.
    if (t.version() == b.seen_version) return;
    // A move asked for before the object was put somewhere else is void.
    if (b.move_version != t.version()) b.has_move_position = b.has_move_rotation = false;
    const btTransform pose = b.com_transform(t.position(), t.rotation());
    b.body->setWorldTransform(pose);
    const bool jump = b.teleport_version == t.version();
    // For a kinematic body that merely moved, the old interpolation pose stays in place and Bullet
    // turns the gap into speed: 0.1 m in a step of 0.02 s makes 5 m/s.
    if (!rb.is_kinematic || jump) b.body->setInterpolationWorldTransform(pose);
    if (rb.is_kinematic && jump) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    b.body->activate(true);
    world->updateSingleAabb(b.body.get());
    // Child transforms changed along with the body's, so their places inside it are worked out
    // again.
    b.children_moved = true;
    b.seen_version = t.version();
}

// Colliders that moved within their body: a body of one collider is rebuilt if the collider is no
// longer where the body is; a compound has its children put where they now are.
void PhysicsWorld::Impl::refit_children(RigidBody::Impl& b) {
    if (!b.children_moved) return;
    Transform& t = b.owner.transform();
    const btTransform inv = btTransform(to_bt(t.rotation()), to_bt(t.position())).inverse();
    // A direct body has no compound in use whose child could be shifted, so a collider that has
    // left the centre needs a full rebuild. The limits are wider than those in rebuild_body, so
    // rounding does not make the body switch back and forth.
    if (b.direct) {
        btTransform local = inv * b.children[0]->world_pose();
        local.setOrigin(local.getOrigin() - to_bt(b.com_used));
        if (local.getOrigin().length2() > 1e-10f || std::fabs(std::fabs(local.getRotation().getW()) - 1) > 1e-6f)
            rebuild_body(b);
        b.children_moved = false;
        return;
    }
    for (auto* c : b.children) {
        btTransform local = inv * c->world_pose();
        local.setOrigin(local.getOrigin() - to_bt(b.com_used));
        // The last argument puts off the recalculation of the compound's bounds, which is done
        // once after the loop.
        b.compound->updateChildTransform(c->child_index, local, false);
    }
    b.compound->recalculateLocalAabb();
    b.children_moved = false;
}

// MovePosition and MoveRotation, and speeds set directly, asked for since the last sync.
void PhysicsWorld::Impl::apply_requested_motion(RigidBody::Impl& b) {
    RigidBody& rb = b.owner;
    btRigidBody& body = *b.body;
    if (b.has_move_position || b.has_move_rotation) {
        Vec3 pos;
        Quat rot;
        // Starts from the body's present pose, so that a move of position alone keeps the
        // rotation, and the other way round.
        b.object_pose(pos, rot);
        if (b.has_move_position) pos = b.move_pos;
        if (b.has_move_rotation) rot = b.move_rot;
        const btTransform pose = b.com_transform(pos, rot);
        body.setWorldTransform(pose);
        // Kinematic bodies sweep to the new pose (their speed comes from the move); dynamic ones are
        // put there.
        if (!rb.is_kinematic) body.setInterpolationWorldTransform(pose);
        body.activate(true);
        b.has_move_position = b.has_move_rotation = false;
    }
    if (b.has_pending_velocity) {
        // A kinematic body's speed comes from its moves, so a requested one is dropped and not
        // kept for later.
        if (!rb.is_kinematic) body.setLinearVelocity(to_bt(b.pending_velocity));
        b.has_pending_velocity = false;
        body.activate(true);
    }
    if (b.has_pending_angular) {
        if (!rb.is_kinematic) body.setAngularVelocity(to_bt(b.pending_angular));
        b.has_pending_angular = false;
        body.activate(true);
    }
}

// One fixed step. Wheels run after sync, so they cast against current shapes, and before the
// forces are applied, so what they push goes into the same step. Callbacks come last, when
// transforms already show the new poses.
void PhysicsWorld::Impl::step(float dt) {
    last_dt = dt;
    sync();

    step_wheels(*this, wheels, dt);

    for (auto* b : bodies) {
        btRigidBody& body = *b->body;
        if (b->owner.is_kinematic) {
            // Dropped, not kept: otherwise forces gathered while the body was held would all act
            // at once when it is let go.
            b->pending_force = b->pending_torque = b->pending_dv = b->pending_dw = Vec3(0);
            continue;
        }
        // The test for zero matters because activate restarts the sleep timer; without it no body
        // would come to rest.
        if (b->pending_force != Vec3(0) || b->pending_torque != Vec3(0) || b->pending_dv != Vec3(0) ||
            b->pending_dw != Vec3(0)) {
            body.applyCentralForce(to_bt(b->pending_force));
            body.applyTorque(to_bt(b->pending_torque));
            // applyCentralForce takes the linear factor into account itself, while
            // setLinearVelocity does not, so frozen axes are masked by hand.
            body.setLinearVelocity(body.getLinearVelocity() + to_bt(b->pending_dv) * body.getLinearFactor());
            body.setAngularVelocity(body.getAngularVelocity() + to_bt(b->pending_dw));
            body.activate(true);
            b->pending_force = b->pending_torque = b->pending_dv = b->pending_dw = Vec3(0);
        }
        if (!body.isActive()) continue;
        // Dividing cannot turn the speed round, however large the drag: 100 at dt = 0.02 divides
        // by 3, where multiplying by 1 - 2 would reverse it.
        if (b->applied_drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1 + b->applied_drag * dt));
        if (b->applied_angular_drag > 0)
            body.setAngularVelocity(body.getAngularVelocity() / (1 + b->applied_angular_drag * dt));
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        b->apply_frozen_rotation();
    }

    // With 0 as the maximum of substeps, Bullet advances once by exactly dt and does not split or
    // interpolate the time.
    world->stepSimulation(dt, 0);

    for (auto* b : bodies)
        if (!b->owner.is_kinematic) b->apply_frozen_rotation();
    write_back();
    report_contacts();
}

void PhysicsWorld::Impl::seen(Collider::Impl& c, unsigned long long version) { c.seen_version = version; }

void PhysicsWorld::Impl::write_back() {
    // While this is set, the colliders' transform_changed returns at once, so a moving body does
    // not queue all its colliders for the next sync.
    writing_back = true;
    for (auto* b : bodies) {
        // Kinematic bodies are led by their transforms, and a sleeping body has not moved, so
        // neither is written.
        if (b->owner.is_kinematic || !b->body->isActive()) continue;
        Vec3 pos;
        Quat rot;
        b->object_pose(pos, rot);
        Transform& t = b->owner.transform();
        t.set_position_and_rotation(pos, rot);
        // Storing the new version, here and for the colliders, marks the change as known; the next
        // sync would otherwise take it for a teleport.
        b->seen_version = t.version();
        for (auto* c : b->children)
            if (c->tf) seen(*c, c->tf->version());
        for (auto* c : b->riders) {
            c->object->setWorldTransform(c->world_pose());
            world->updateSingleAabb(c->object.get());
            if (c->tf) seen(*c, c->tf->version());
        }
    }
    writing_back = false;
}

// --- contacts ------------------------------------------------------------------------------------------

const std::vector<Component*>& ContactListeners::of(SceneObject& obj) {
    // Still the same components as last time? Pointers, and their lives (a freed component's place
    // may be taken by a new one).
    bool same = object_ == &obj && obj.components().size() == seen_.size();
    for (size_t k = 0; same && k < seen_.size(); ++k)
        same = seen_[k] == obj.components()[k].get() && !lives_[k].expired();
    if (same) return listen_;
    // The cache is filled anew from the object's components in their order. Physics components and
    // the transform are remembered in seen_ but kept out of listen_, so adding one still shows up
    // as a change.
    object_ = &obj;
    listen_.clear();
    seen_.clear();
    lives_.clear();
    for (auto& comp : obj.components()) {
        Component* c = comp.get();
        seen_.push_back(c);
        lives_.push_back(c->life_token());
        if (dynamic_cast<Transform*>(c) || dynamic_cast<Collider*>(c) || dynamic_cast<RigidBody*>(c) ||
            dynamic_cast<WheelCollider*>(c))
            continue;
        listen_.push_back(c);
    }
    return listen_;
}

const std::vector<Component*>& Collider::Impl::own_listeners() {
    static const std::vector<Component*> none;
    // A collider on the same object as its body adds no listeners of its own; they would hear each
    // solid contact twice.
    if (body && &body->owner.object() == &owner.object()) return none;
    return own_listen.of(owner.object());
}

// Turns Bullet's contact points into pairs of colliders, compares them with the pairs of the step
// before and sends out enter, stay and exit. The events are gathered completely before the first
// callback runs, because callbacks can remove colliders and bodies.
void PhysicsWorld::Impl::report_contacts() {
    // Every touching point of the step, by pair of colliders (lower serial first).
    entries.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        // Resting bodies keep their contacts as they were (below), without reports, as they sleep.
        if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
        ObjectTag* t0 = tag_of(m->getBody0());
        ObjectTag* t1 = tag_of(m->getBody1());
        if (!t0 || !t1) continue;
        const bool trigger = t0->trigger || t1->trigger;
        // A trigger counts only when the shapes really overlap, while solids count as touching up
        // to 0.01 apart, so that a resting body does not lose its contact through tiny gaps.
        const btScalar limit = trigger ? 0 : kTouchDistance;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > limit) continue;
            Collider::Impl* c0 = resolve(t0, pt.m_index0);
            Collider::Impl* c1 = resolve(t1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool swapped = c0->serial > c1->serial;
            Entry e;
            e.a = swapped ? c1 : c0;
            e.b = swapped ? c0 : c1;
            e.trigger = trigger;
            // std::sort may reorder equal elements; the running number keeps the points of a pair
            // in the order they were found.
            e.order = entries.size();
            if (!trigger) {
                // Bullet's normal points from the second object to the first.
                const Vec3 normal = swapped ? -from_bt(pt.m_normalWorldOnB) : from_bt(pt.m_normalWorldOnB);
                e.point.point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
                e.point.normal = normal;
                e.point.separation = float(pt.getDistance());
                e.impulse = normal * float(pt.getAppliedImpulse());
            }
            entries.push_back(e);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        if (x.a->serial != y.a->serial) return x.a->serial < y.a->serial;
        if (x.b->serial != y.b->serial) return x.b->serial < y.b->serial;
        return x.order < y.order;
    });
    // After the swap the old lists hold the last step's result, and the exit events point into
    // them until the next step.
    old_pairs.swap(pairs);
    old_contacts.swap(contacts);
    fresh.clear();
    fresh_contacts.clear();
    for (const Entry& e : entries) {
        // Entries are sorted by key, so those of one pair follow each other, and a new pair starts
        // where the key changes. Several manifolds between the same two colliders merge into one
        // pair with their impulses added up.
        if (fresh.empty() || fresh.back().ka != e.a->serial || fresh.back().kb != e.b->serial) {
            Pair p;
            p.ka = e.a->serial;
            p.kb = e.b->serial;
            p.a = &e.a->owner;
            p.b = &e.b->owner;
            p.trigger = e.trigger;
            p.first = fresh_contacts.size();
            fresh.push_back(p);
        }
        if (!e.trigger) {
            fresh_contacts.push_back(e.point);
            ++fresh.back().count;
            fresh.back().impulse += e.impulse;
        }
    }

    // Enter, stay and exit in the order of the pairs' keys; a pair between sleeping bodies (or a
    // sleeping body and a static collider) carries over unreported.
    auto asleep = [](const Pair& p) {
        for (Collider* c : {p.a, p.b}) {
            RigidBody::Impl* b = c->impl().body;
            if (b && b->body && b->body->isActive()) return false;
            if (!b && c->impl().object && c->impl().object->isActive()) return false;
        }
        return true;
    };
    pairs.clear();
    contacts.clear();
    events.clear();
    auto take = [&](const Pair& p, const std::vector<ContactPoint>& pool) {
        // The points move into another vector, so the copy needs its own start index.
        Pair q = p;
        q.first = contacts.size();
        contacts.insert(contacts.end(), pool.begin() + p.first, pool.begin() + p.first + p.count);
        pairs.push_back(q);
        return pairs.size() - 1;
    };
    size_t i = 0, j = 0;
    auto key_less = [](const Pair& x, const Pair& y) { return x.ka != y.ka ? x.ka < y.ka : x.kb < y.kb; };
    // Both lists are sorted, so one walk compares them. Old keys (1,4), (2,3) against fresh (2,3),
    // (2,5) give an exit for (1,4), a stay for (2,3) and an enter for (2,5).
    while (i < old_pairs.size() || j < fresh.size()) {
        // A dead pair goes without an exit, since one of its colliders has left the world.
        if (i < old_pairs.size() && old_pairs[i].dead) {
            ++i;
            continue;
        }
        if (j == fresh.size() || (i < old_pairs.size() && key_less(old_pairs[i], fresh[j]))) {
            if (asleep(old_pairs[i])) take(old_pairs[i], old_contacts);
            else events.push_back({Phase::Exit, i});
            ++i;
        } else if (i == old_pairs.size() || key_less(fresh[j], old_pairs[i])) {
            events.push_back({Phase::Enter, take(fresh[j++], fresh_contacts)});
        } else {
            events.push_back({Phase::Stay, take(fresh[j++], fresh_contacts)});
            ++i;
        }
    }
    delivering = true;
    for (const PairEvent& ev : events) deliver(ev);
    report_body_overlaps();
    delivering = false;
}

// Trigger pairs seen by the bodies: one overlap per body and other collider, entered when the first
// of the body's colliders touches it, stayed once per step, left when the last one has gone.
void PhysicsWorld::Impl::report_body_overlaps() {
    old_overlaps.swap(overlaps);
    overlaps.clear();
    auto side = [&](Collider* self, Collider* other, bool reported, bool left) {
        RigidBody::Impl* b = self->impl().body;
        // Each pair is offered from both sides; a side without a body, such as a static volume,
        // adds nothing.
        if (!b) return;
        BodyOverlap o;
        o.kb = b->serial;
        o.ko = other->impl().serial;
        o.body = &b->owner;
        o.other = other;
        o.reported = reported;
        o.left = left;
        overlaps.push_back(o);
    };
    // This step's pairs, and the pairs left in this step (as overlaps that may end).
    std::vector<char> stayed(pairs.size(), 0);
    for (const PairEvent& ev : events)
        if (ev.phase != Phase::Exit) stayed[ev.index] = 1;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (!p.trigger || p.dead) continue;
        side(p.a, p.b, stayed[i], false);
        side(p.b, p.a, stayed[i], false);
    }
    for (const PairEvent& ev : events) {
        if (ev.phase != Phase::Exit) continue;
        const Pair& p = old_pairs[ev.index];
        if (!p.trigger || p.dead) continue;
        side(p.a, p.b, false, true);
        side(p.b, p.a, false, true);
    }
    auto key_less = [](const BodyOverlap& x, const BodyOverlap& y) {
        return x.kb != y.kb ? x.kb < y.kb : x.ko < y.ko;
    };
    std::stable_sort(overlaps.begin(), overlaps.end(), key_less);
    // One entry per key: present in this step if any pair of it is, reported if any pair was.
    std::vector<BodyOverlap> merged;
    std::vector<char> present;
    for (const BodyOverlap& o : overlaps) {
        if (merged.empty() || merged.back().kb != o.kb || merged.back().ko != o.ko) {
            merged.push_back(o);
            present.push_back(0);
        } else {
            merged.back().reported = merged.back().reported || o.reported;
            merged.back().left = merged.back().left || o.left;
        }
        // One pair that is still there outweighs any that ended: if one of a body's two colliders
        // leaves a volume and the other stays, the entry is both left and present, and the body
        // hears a stay.
        if (!o.left) present.back() = 1;
    }
    overlaps.clear();
    std::vector<std::pair<size_t, Phase>> due;  // into merged
    size_t i = 0;
    for (size_t j = 0; j < merged.size(); ++j) {
        BodyOverlap& o = merged[j];
        while (i < old_overlaps.size() && key_less(old_overlaps[i], o)) ++i;
        // The cursor stands at the first old entry that is not lower, so equality needs only the
        // other comparison. A dead old entry does not count as having been there.
        const bool before = i < old_overlaps.size() && !key_less(o, old_overlaps[i]) && !old_overlaps[i].dead;
        if (present[j]) {
            o.left = false;
            if (o.reported) due.emplace_back(overlaps.size(), before ? Phase::Stay : Phase::Enter);
            overlaps.push_back(o);
        } else if (before && o.left) {
            due.emplace_back(overlaps.size(), Phase::Exit);
            overlaps.push_back(o);
        }
    }
    // Exits stay in the list until delivered, then go.
    for (auto& [index, phase] : due) deliver_overlap(overlaps[index], phase);
    std::erase_if(overlaps, [](const BodyOverlap& o) { return o.left || o.dead; });
}

void PhysicsWorld::Impl::deliver_overlap(const BodyOverlap& o, Phase phase) {
    // The dead flag is read first because the pointers behind a dead entry may no longer be valid.
    if (o.dead || !o.body->alive() || !o.other->alive() || o.body->object().destroyed()) return;
    // A copy: a callback may add or remove components.
    const std::vector<Component*> targets = o.body->impl().listeners();
    for (Component* comp : targets) {
        if (o.dead || !comp->alive() || !comp->is_active_and_enabled() || !o.other->alive()) continue;
        engine.guarded(*comp, "trigger callback", [&] {
            if (phase == Phase::Enter) comp->on_trigger_enter(*o.other);
            else if (phase == Phase::Stay) comp->on_trigger_stay(*o.other);
            else comp->on_trigger_exit(*o.other);
        });
    }
}

// Marks both lists, and only marks: deliver_overlap works with a reference into overlaps, and the
// loop over due uses indices into it.
void PhysicsWorld::Impl::drop_overlaps_of(const RigidBody* body, const Collider* collider) {
    for (auto* list : {&overlaps, &old_overlaps})
        for (auto& o : *list)
            if ((body && o.body == body) || (collider && o.other == collider)) o.dead = true;
}

// Hands one pair to both of its sides. The same Collision object is reused and turned round for
// the second, and what earlier callbacks may have ended is checked again before each side and each
// component.
void PhysicsWorld::Impl::deliver(const PairEvent& ev) {
    const bool exit = ev.phase == Phase::Exit;
    const Pair& p = exit ? old_pairs[ev.index] : pairs[ev.index];
    if (p.dead) return;
    Collider* a = p.a;
    Collider* b = p.b;
    // Either may have gone during an earlier callback of this step.
    auto usable = [](Collider* c) { return c->alive() && !c->object().destroyed(); };
    if (!usable(a) || !usable(b)) return;
    Collision col;
    bool made = false;
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? a : b;
        Collider* other = side == 0 ? b : a;
        if (p.dead || !usable(self) || !usable(other)) return;
        // A copy: a callback may add or remove components. A trigger pair reaches the collider's
        // own object here; its body hears the volume once, in report_body_overlaps.
        std::vector<Component*> targets = self->impl().own_listeners();
        if (!p.trigger)
            if (RigidBody::Impl* body = self->impl().body) {
                const auto& more = body->listeners();
                targets.insert(targets.end(), more.begin(), more.end());
            }
        if (targets.empty()) continue;
        if (p.trigger) {
            for (Component* comp : targets) {
                if (!comp->alive() || !comp->is_active_and_enabled() || !other->alive()) continue;
                engine.guarded(*comp, "trigger callback", [&] {
                    if (ev.phase == Phase::Enter) comp->on_trigger_enter(*other);
                    else if (ev.phase == Phase::Stay) comp->on_trigger_stay(*other);
                    else comp->on_trigger_exit(*other);
                });
            }
            continue;
        }
        if (!made) {
            const std::vector<ContactPoint>& pool = exit ? old_contacts : contacts;
            // An exit has no contact points to show, but its impulse is still the one from the
            // last step in which the pair touched.
            if (!exit) col.contacts.assign(pool.begin() + p.first, pool.begin() + p.first + p.count);
            made = true;
        }
        auto velocity_of = [](Collider* c) {
            RigidBody::Impl* body = c->impl().body;
            return body && body->body ? from_bt(body->body->getLinearVelocity()) : Vec3(0);
        };
        col.other = &other->object();
        col.other_collider = other;
        col.other_rigidbody = other->impl().body ? &other->impl().body->owner : nullptr;
        col.this_collider = self;
        col.impulse = side == 0 ? p.impulse : -p.impulse;
        // Normals and impulse are stored as seen from a, so they are reversed for b. It holds also
        // when a had no listeners, since the points are then filled in just before.
        if (side == 1)
            for (auto& cp : col.contacts) cp.normal = -cp.normal;
        col.relative_velocity = velocity_of(self) - velocity_of(other);
        for (Component* comp : targets) {
            if (!comp->alive() || !comp->is_active_and_enabled() || !other->alive()) continue;
            engine.guarded(*comp, "collision callback", [&] {
                if (ev.phase == Phase::Enter) comp->on_collision_enter(col);
                else if (ev.phase == Phase::Stay) comp->on_collision_stay(col);
                else comp->on_collision_exit(col);
            });
        }
    }
}

namespace {

// Rays against boxes and spheres are worked out exactly here: Bullet's general ray test runs GJK,
// whose error grows with the size of the shape (centimetres on a large ground plate), which would
// make a wheel standing on it jitter. Other shapes go to Bullet.
struct ExactRay final : btBroadphaseRayCallback {
    btVector3 from, to;
    const RigidBody* ignore;
    bool triggers;
    btScalar best = 1;
    bool found = false;
    btVector3 normal{0, 1, 0};
    const btCollisionObject* object = nullptr;
    int child = -1;

    ExactRay(const btVector3& a, const btVector3& b, const RigidBody* ig, bool trig)
        : from(a), to(b), ignore(ig), triggers(trig) {
        // The broadphase wants the direction, its inverse and the length of the segment. The
        // callers make sure that the ends differ, as a zero length could not be normalized.
        btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(b - a);
    }

    void take(btScalar t, const btVector3& n, const btCollisionObject* o, int c) {
        // Positions are fractions of the segment from 0 to 1. Only a strictly closer hit replaces
        // the present one, so of two equal hits the first found stays.
        if (t < 0 || t >= best) return;
        best = t;
        normal = n;
        object = o;
        child = c;
        found = true;
    }

    void shape(const btCollisionObject* o, const btCollisionShape* sh, const btTransform& pose, int c) {
        // Both ends go into the shape's frame. The pose neither stretches nor shrinks, so a
        // fraction found here is the same in the world and can be compared between shapes.
        const btVector3 a = pose.invXform(from), b = pose.invXform(to), d = b - a;
        switch (sh->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(sh)->getHalfExtentsWithMargin();
            // The ray is cut against three pairs of planes: t0 is the latest entry, t1 the
            // earliest exit, and the box is missed once t0 passes t1. From y = 2 to y = -2 against
            // a half height of 0.5, the y planes give 0.375 and 0.625, so it hits at 0.375 with
            // the normal up.
            btScalar t0 = 0, t1 = best;
            int axis = -1;
            btScalar sign = 1;
            for (int i = 0; i < 3; ++i) {
                // A ray parallel to these planes cannot cross them: it misses if it runs outside
                // them, and otherwise they set no limit.
                if (std::fabs(d[i]) < 1e-12) {
                    if (a[i] < -h[i] || a[i] > h[i]) return;
                    continue;
                }
                btScalar ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
                btScalar s = -1;
                if (ta > tb) {
                    std::swap(ta, tb);
                    s = 1;
                }
                if (ta > t0) {
                    t0 = ta;
                    axis = i;
                    sign = s;
                }
                t1 = std::min(t1, tb);
                if (t0 > t1) return;
            }
            if (axis < 0) return;  // starts inside: no surface to hit on the way out
            btVector3 n(0, 0, 0);
            n[axis] = sign;
            take(t0, pose.getBasis() * n, o, c);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(sh)->getRadius();
            const btScalar qa = d.dot(d), qb = 2 * a.dot(d), qc = a.dot(a) - r * r;
            const btScalar disc = qb * qb - 4 * qa * qc;
            // qc below zero means a start inside the sphere, which gives no hit, just as with
            // boxes.
            if (qc < 0 || disc < 0 || qa <= 0) return;
            // The smaller root is the entry point. Start (0, 2, 0), d = (0, -4, 0) and r = 0.5
            // give qa = 16, qb = -16, qc = 3.75, disc = 16 and t = 0.375.
            const btScalar t = (-qb - std::sqrt(disc)) / (2 * qa);
            take(t, pose.getBasis() * (a + d * t).normalized(), o, c);
            break;
        }
        default: {
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to),
                                            const_cast<btCollisionObject*>(o), sh, pose, cb);
            if (cb.hasHit()) take(cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), o, c);
            break;
        }
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!usable_for_query(o, ignore, triggers)) return true;
        // A compound is tested child by child, so that boxes and spheres inside it get the exact
        // test too, and the index tells which collider was hit.
        const btCollisionShape* sh = o->getCollisionShape();
        if (sh->isCompound()) {
            auto* cs = static_cast<const btCompoundShape*>(sh);
            for (int i = 0; i < cs->getNumChildShapes(); ++i)
                shape(o, cs->getChildShape(i), o->getWorldTransform() * cs->getChildTransform(i), i);
        } else {
            shape(o, sh, o->getWorldTransform(), -1);
        }
        return true;
    }
};

}  // namespace

// hit is written only when something was found. The segment must have a length, and whoever calls
// between steps has to sync first, as raycast does.
bool PhysicsWorld::Impl::cast_ray(const Vec3& a, const Vec3& b, const RigidBody* ignore, bool triggers,
                                  RaycastHit& hit) const {
    const btVector3 from = to_bt(a), to = to_bt(b);
    ExactRay cb(from, to, ignore, triggers);
    broadphase->rayTest(from, to, cb);
    if (!cb.found) return false;
    hit.point = from_bt(from.lerp(to, cb.best));
    hit.normal = glm::normalize(from_bt(cb.normal));
    hit.distance = float(cb.best) * glm::length(b - a);
    fill_hit(hit, cb.object, cb.child);
    return true;
}

// --- PhysicsWorld ----------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    // Components enabled before the world was installed join it now.
    impl_->adopt_existing();
}

// Defined here because destroying the Impl needs its full type.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
    Engine* e = Engine::current_or_null();
    return e ? e->subsystem<PhysicsWorld>() : nullptr;
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::set_gravity(const Vec3& g) {
    if (!finite(g)) {
        log::error("physics: gravity is not a finite value and is refused");
        return;
    }
    // Bodies pick the new value up in the next sync, where apply_body_params sees the difference
    // and wakes them.
    impl_->gravity = g;
    impl_->world->setGravity(to_bt(g));
}

void PhysicsWorld::fixed_step(float dt) { impl_->step(dt); }

// Contacts of the scene that is going away end without exit callbacks.
void PhysicsWorld::scene_unloading() {
    for (auto* list : {&impl_->pairs, &impl_->old_pairs})
        for (auto& p : *list) p.dead = true;
    for (auto* list : {&impl_->overlaps, &impl_->old_overlaps})
        for (auto& o : *list) o.dead = true;
}

void PhysicsWorld::scene_loaded() {
    // A fresh Bullet world for the new scene; what survived the load is rebuilt into it.
    Impl& w = *impl_;
    // The objects must leave the old Bullet world before make_world replaces it. Without key and
    // seen version, each collider is built and placed again in the next sync.
    for (auto* c : w.colliders) {
        c->remove_object();
        c->body = nullptr;
        c->has_key = false;
        c->seen_version = ~0ull;
    }
    w.structure_dirty = true;
    for (auto* b : w.bodies) {
        b->remove_from_world();
        b->children.clear();
        b->riders.clear();
        // With the Bullet body gone, rebuild_body makes a new one at the transform's pose and
        // without its earlier speed.
        b->body.reset();
        b->compound.reset();
        b->structure_dirty = true;
    }
    for (auto* list : {&w.pairs, &w.old_pairs})
        for (auto& p : *list) p.dead = true;
    for (auto* list : {&w.overlaps, &w.old_overlaps})
        for (auto& o : *list) o.dead = true;
    w.make_world();
    w.structure_dirty = true;
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                                const RigidBody* ignore, bool hit_triggers) const {
    // The direction may have any length above the limit; it is scaled to one, so max_distance is
    // in world units. Written as !(len > ...), the test turns away NaN as well.
    const float len = glm::length(direction);
    if (!finite(origin) || !finite(direction) || !(len > 1e-6f) || !std::isfinite(max_distance) ||
        !(max_distance > 0))
        return std::nullopt;
    impl_->sync_for_query();
    const Vec3 dir = direction / len;
    RaycastHit hit;
    if (!impl_->cast_ray(origin, origin + dir * max_distance, ignore, hit_triggers, hit)) return std::nullopt;
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::spherecast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float max_distance, const RigidBody* ignore) const {
    const float len = glm::length(direction);
    if (!finite(origin) || !finite(direction) || !(len > 1e-6f) || !std::isfinite(max_distance) ||
        !(max_distance > 0) || !std::isfinite(radius) || !(radius > 0))
        return std::nullopt;
    // Colliders moved since the last step are brought in first, so the sweep meets the scene as it
    // is now.
    impl_->sync_for_query();
    const Vec3 dir = direction / len;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    const btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), ignore);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = from_bt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(from_bt(cb.m_hitNormalWorld));
    // The sweep runs over exactly max_distance, so the fraction times that length is how far the
    // sphere's centre travelled before touching.
    hit.distance = float(cb.m_closestHitFraction) * max_distance;
    fill_hit(hit, cb.m_hitCollisionObject, cb.child);
    return hit;
}

}  // namespace engine
