/*
 * Turns the scene fields of colliders into Bullet collision shapes and answers geometric questions
 * about them. The physics world takes a key of the fields, compares it with the key of the last
 * build and has the shape built again when they differ. Poses and closest points are worked out
 * from that stored key, not from the live fields, so they describe the shape as last built.
 * Enabling a collider enters its Impl in the current world; disabling, destroying or deleting it
 * takes it out. At the end the component types and their scene fields are registered.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <atomic>

#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"

namespace engine {

// Counting starts at 1, so a pair key left at its default 0 matches no real object. The atomic
// counter gives distinct numbers even to callers on different threads.
unsigned long long next_physics_serial() {
    static std::atomic<unsigned long long> serial{1};
    return serial++;
}

bool ObjectTag::dynamic() const { return body && body->dynamic(); }

// Puts the collider in the world's moved list at most once: queued stays set until the next sync
// empties the list. Moves made by write_back are skipped, because they come from Bullet and must
// not be fed back to it as changes.
void Collider::Impl::transform_changed(Transform&) {
    if (queued || !world || world->writing_back) return;
    queued = true;
    world->moved.push_back(this);
}

namespace {

const std::string kNoText;

Vec3 abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

std::string collider_label(const Collider& c) {
    return std::string(c.type_name()) + " on '" + c.object().path() + "'";
}

}  // namespace

// Both accessors return a reference, so the case without another object needs a string that
// outlives the call; kNoText serves for that.
const std::string& Collision::other_tag() const { return other ? other->tag() : kNoText; }
const std::string& Collision::other_name() const { return other ? other->name() : kNoText; }

// Replaces the contents of v and i for a known name. For an unknown one it returns false and
// leaves both as they were, which build_shape turns into a refusal.
bool primitive_mesh(const std::string& name, std::vector<Vec3>& v, std::vector<unsigned>& i) {
    if (name != "ramp") return false;
    // A wedge in the unit box: flat bottom, upright back at +z, the slope rising from -z to +z.
    v = {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f},
         {0.5f, -0.5f, -0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    // The corners are listed so that each face's normal points out of the wedge. The first
    // triangle, 0 1 2, has edges (0,0,1) and (0,1,1), whose cross product is (-1,0,0), away from
    // the solid on the -x side.
    i = {0, 1, 2,  3, 5, 4,         // sides
         0, 3, 4,  0, 4, 1,         // bottom
         1, 4, 5,  1, 5, 2,         // back
         0, 2, 5,  0, 5, 3};        // slope
    return true;
}

// --- Collider ------------------------------------------------------------------------------------

Collider::Collider() : impl_(new Impl(*this)) {}

Collider::~Collider() {
    // The world's lists hold plain pointers to the Impl, so it has to leave them before it is
    // deleted.
    if (impl_->world) impl_->world->remove(impl_);
    delete impl_;
}

void Collider::on_enable() {
    // Without a world nothing happens here; a world made later picks up enabled colliders through
    // adopt_existing.
    if (auto* w = PhysicsWorld::current()) w->impl().add(impl_);
}
void Collider::on_disable() {
    if (impl_->world) impl_->world->remove(impl_);
}
void Collider::on_destroy() {
    // This may follow on_disable: the first removal clears impl_->world, so the second finds
    // nothing to do.
    if (impl_->world) impl_->world->remove(impl_);
}

void Collider::set_trigger(bool on) {
    is_trigger = on;
    // The dirty flag makes the next sync visit each collider. A plain write to is_trigger waits
    // until the rotating field check reaches this one.
    if (impl_->world) impl_->world->structure_dirty = true;  // looked at on the next step, not in turn
}

RigidBody* Collider::attached_rigidbody() const {
    // Once sync has attached the collider, the answer is the body it is really part of. Before
    // that, or for a static collider, the parents are searched.
    if (impl_->body && impl_->world) return &impl_->body->owner;
    return get_component_in_parent<RigidBody>();
}

// Without a built shape (not synced yet, or its values refused) the bounds shrink to a single
// point at the transform's position.
std::pair<Vec3, Vec3> Collider::bounds() const {
    if (impl_->shape) {
        btVector3 lo, hi;
        impl_->shape->getAabb(impl_->world_pose(), lo, hi);
        return {from_bt(lo), from_bt(hi)};
    }
    Vec3 p = transform().position();
    return {p, p};
}

// Works in the shape's own frame: the point is brought in with the inverse pose, clamped there and
// taken back out. The casts below rely on key.kind, which build_shape stores together with the
// shape.
Vec3 Collider::closest_point(const Vec3& p) const {
    if (!impl_->shape) return transform().position();
    btTransform pose = impl_->world_pose();
    btVector3 local = pose.invXform(to_bt(p));
    const ShapeKey& k = impl_->key;
    btVector3 out = local;
    switch (k.kind) {
    case ShapeKind::Box: {
        btVector3 h = static_cast<btBoxShape*>(impl_->shape.get())->getHalfExtentsWithMargin();
        for (int a = 0; a < 3; ++a) out[a] = std::clamp(local[a], -h[a], h[a]);
        break;
    }
    case ShapeKind::Sphere: {
        btScalar r = static_cast<btSphereShape*>(impl_->shape.get())->getRadius();
        if (local.length() > r) out = local.normalized() * r;
        break;
    }
    case ShapeKind::Capsule: {
        auto* cap = static_cast<btCapsuleShape*>(impl_->shape.get());
        int axis = cap->getUpAxis();
        btScalar half = cap->getHalfHeight(), r = cap->getRadius();
        // The nearest point on the capsule's inner segment comes first, then a step of at most one
        // radius from it. With radius 0.5, half length 0.5 and the local point (2, 0.2, 0), seg is
        // (0, 0.2, 0) and the result (0.5, 0.2, 0).
        btVector3 seg(0, 0, 0);
        seg[axis] = std::clamp(local[axis], -half, half);
        btVector3 d = local - seg;
        out = d.length() > r ? seg + d.normalized() * r : local;
        break;
    }
    // Cylinders and meshes are answered with their local bounding box.
    default: {
        btVector3 lo, hi;
        impl_->shape->getAabb(btTransform::getIdentity(), lo, hi);
        for (int a = 0; a < 3; ++a) out[a] = std::clamp(local[a], lo[a], hi[a]);
        break;
    }
    }
    return from_bt(pose(out));
}

void MeshCollider::set_mesh(std::vector<Vec3> v, std::vector<unsigned> i) {
    vertices = std::move(v);
    indices = std::move(i);
    // New data may have the same number of vertices and indices as the old, so the counter is what
    // tells same_fields and make_key of the change. Writing into the vectors directly is noticed
    // only when their sizes change.
    ++impl_->mesh_version;
}

// --- shapes ----------------------------------------------------------------------------------------

ShapeKey Collider::Impl::make_key(bool with_scale) const {
    ShapeKey k;
    k.kind = kind;
    k.center = owner.center;
    // Reading the world scale walks more than this collider's own fields, so the caller asks for
    // it only when the transform changed or there is no key yet; otherwise the last scale is kept.
    k.scale = with_scale ? owner.transform().lossy_scale() : key.scale;
    switch (kind) {
    case ShapeKind::Box:
        k.dims = static_cast<const BoxCollider&>(owner).size;
        break;
    case ShapeKind::Sphere:
        k.dims = {static_cast<const SphereCollider&>(owner).radius, 0, 0};
        break;
    case ShapeKind::Capsule: {
        auto& c = static_cast<const CapsuleCollider&>(owner);
        k.dims = {c.radius, c.height, float(c.direction)};
        break;
    }
    case ShapeKind::Cylinder: {
        auto& c = static_cast<const CylinderCollider&>(owner);
        k.dims = {c.radius, c.height, float(c.direction)};
        break;
    }
    case ShapeKind::Mesh: {
        auto& m = static_cast<const MeshCollider&>(owner);
        k.mesh_vertices = m.vertices.size();
        k.mesh_indices = m.indices.size();
        k.mesh_version = mesh_version;
        k.primitive = m.primitive;
        break;
    }
    }
    return k;
}

// A cheap test made on visits where the transform has not changed. It must cover the same fields
// as make_key, apart from the scale, or a change to the one left out goes unseen until something
// else forces a new key.
bool Collider::Impl::same_fields() const {
    if (owner.center != key.center) return false;
    switch (kind) {
    case ShapeKind::Box: return static_cast<const BoxCollider&>(owner).size == key.dims;
    case ShapeKind::Sphere: return static_cast<const SphereCollider&>(owner).radius == key.dims.x;
    case ShapeKind::Capsule: {
        auto& c = static_cast<const CapsuleCollider&>(owner);
        return c.radius == key.dims.x && c.height == key.dims.y && float(c.direction) == key.dims.z;
    }
    case ShapeKind::Cylinder: {
        auto& c = static_cast<const CylinderCollider&>(owner);
        return c.radius == key.dims.x && c.height == key.dims.y && float(c.direction) == key.dims.z;
    }
    case ShapeKind::Mesh: {
        auto& m = static_cast<const MeshCollider&>(owner);
        return m.vertices.size() == key.mesh_vertices && m.indices.size() == key.mesh_indices &&
               mesh_version == key.mesh_version && m.primitive == key.primitive;
    }
    }
    return false;
}

bool Collider::Impl::build_shape(const ShapeKey& k) {
    // The key is stored even if the values are refused below, so the same bad values count as
    // already handled on later visits. The shape then stays null, which keeps the collider out of
    // the world.
    key = k;
    has_key = true;
    // The mesh shape points into mesh_data, so the shape goes first.
    shape.reset();
    mesh_data.reset();
    const Vec3 s = abs3(k.scale);
    auto refuse = [&](const std::string& why) {
        // NaN does not equal itself, so such a collider is tried again on each visit; the flag
        // holds the log to one line until a shape is built.
        if (!refused) log::error(collider_label(owner) + ": " + why + "; the collider is left out");
        refused = true;
        return false;
    };
    if (!finite(k.scale) || !finite(k.center) || !finite(k.dims)) return refuse("values are not finite numbers");
    // The height takes the scale along its axis, the radius the larger of the other two. Radius
    // 0.5 and height 2 along y under scale (2, 3, 1) give r = 1 and h = 6.
    auto axis_dims = [&](int dir, float& r, float& h) {
        float sr = 0, sh = 0;
        for (int a = 0; a < 3; ++a) {
            if (a == dir) sh = s[a];
            else sr = std::max(sr, s[a]);
        }
        r = k.dims.x * sr;
        h = k.dims.y * sh;
    };
    switch (k.kind) {
    case ShapeKind::Box: {
        Vec3 size = k.dims * s;
        if (!(size.x > 0 && size.y > 0 && size.z > 0)) return refuse("box size must be above zero on every axis");
        btVector3 half = to_bt(size * 0.5f);
        // Thin boxes (ground plates) keep a margin that fits inside them.
        btScalar m = std::min<btScalar>(0.04f, half.minAxis() * 0.5f);
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(m);
        shape = std::move(box);
        // rebuild_body uses the volumes as weights when it shares out a body's mass and finds its
        // centre.
        volume = size.x * size.y * size.z;
        break;
    }
    case ShapeKind::Sphere: {
        // A Bullet sphere cannot be stretched, so the largest scale is used for all axes.
        float r = k.dims.x * std::max({s.x, s.y, s.z});
        if (!(r > 0)) return refuse("radius must be above zero");
        shape = std::make_unique<btSphereShape>(r);
        volume = 4.18879f * r * r * r;
        break;
    }
    case ShapeKind::Capsule: {
        int dir = int(k.dims.z);
        if (dir < 0 || dir > 2) return refuse("direction must be 0, 1 or 2");
        float r, h;
        axis_dims(dir, r, h);
        if (!(r > 0) || !(h >= 0)) return refuse("radius must be above zero and height not negative");
        // Bullet wants the length between the cap centres, while the field is measured end to end:
        // h = 6 and r = 1 leave 4. A height below two radii gives 0, which is a sphere.
        float cyl = std::max(0.0f, h - 2 * r);
        if (dir == 0) shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (dir == 1) shape = std::make_unique<btCapsuleShape>(r, cyl);
        else shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        volume = 3.14159f * r * r * cyl + 4.18879f * r * r * r;
        break;
    }
    case ShapeKind::Cylinder: {
        int dir = int(k.dims.z);
        if (dir < 0 || dir > 2) return refuse("direction must be 0, 1 or 2");
        float r, h;
        axis_dims(dir, r, h);
        if (!(r > 0) || !(h > 0)) return refuse("radius and height must be above zero");
        if (dir == 0) shape = std::make_unique<btCylinderShapeX>(btVector3(h / 2, r, r));
        else if (dir == 1) shape = std::make_unique<btCylinderShape>(btVector3(r, h / 2, r));
        else shape = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h / 2));
        volume = 3.14159f * r * r * h;
        break;
    }
    case ShapeKind::Mesh: {
        auto& m = static_cast<const MeshCollider&>(owner);
        std::vector<Vec3> verts = m.vertices;
        std::vector<unsigned> idx = m.indices;
        // Vertices set on the component win over the named primitive.
        if (verts.empty() && !m.primitive.empty() && !primitive_mesh(m.primitive, verts, idx))
            return refuse("unknown primitive mesh '" + m.primitive + "'");
        if (verts.empty() || idx.empty() || idx.size() % 3 != 0) return refuse("mesh needs vertices and three indices per triangle");
        mesh_vertices.clear();
        mesh_indices.clear();
        for (auto& v : verts) {
            if (!finite(v)) return refuse("mesh vertices are not finite numbers");
            // The signed scale is used here, not s, so a negative scale mirrors the mesh.
            Vec3 p = v * k.scale;
            mesh_vertices.insert(mesh_vertices.end(), {p.x, p.y, p.z});
        }
        for (unsigned i : idx) {
            if (i >= verts.size()) return refuse("mesh index out of range");
            mesh_indices.push_back(int(i));
        }
        // Bullet keeps pointers into these two vectors and copies nothing, so they must be filled
        // before this line and left alone while the shape lives.
        mesh_data = std::make_unique<btTriangleIndexVertexArray>(
            int(mesh_indices.size() / 3), mesh_indices.data(), int(3 * sizeof(int)), int(verts.size()),
            mesh_vertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh_data.get(), true);
        // Next to siblings that have a volume, a mesh takes no share of the mass.
        volume = 0;
        break;
    }
    }
    refused = false;
    return true;
}

btTransform Collider::Impl::world_pose() const {
    const Transform& t = owner.transform();
    Quat r = t.rotation();
    Vec3 p = t.position();
    // The offset is scaled and then turned with the object: centre (0, 1, 0) under scale 2 lies
    // two units along the object's own up axis.
    Vec3 c = key.center * key.scale;
    return btTransform(to_bt(r), to_bt(p + r * c));
}

// The object must leave the Bullet world before it is freed, since the world keeps a plain pointer
// to it.
void Collider::Impl::remove_object() {
    if (object && world && world->world) world->world->removeCollisionObject(object.get());
    object.reset();
}

// --- registration ----------------------------------------------------------------------------------

// The fields every collider shares; Collider itself is never made by a scene.
static StaticRegistration collider_base_registration([] {
    TypeBuilder<Collider>(TypeRegistry::get().add("Collider"))
        .field("is_trigger", &Collider::is_trigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness);
});

ENGINE_REGISTER_COMPONENT(BoxCollider) { type.base("Collider").field("size", &BoxCollider::size); }

ENGINE_REGISTER_COMPONENT(SphereCollider) { type.base("Collider").field("radius", &SphereCollider::radius); }

ENGINE_REGISTER_COMPONENT(CapsuleCollider) {
    type.base("Collider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

ENGINE_REGISTER_COMPONENT(CylinderCollider) {
    type.base("Collider")
        .field("radius", &CylinderCollider::radius)
        .field("height", &CylinderCollider::height)
        .field("direction", &CylinderCollider::direction);
}

ENGINE_REGISTER_COMPONENT(MeshCollider) {
    type.base("Collider")
        .field("vertices", &MeshCollider::vertices)
        .field("indices", &MeshCollider::indices)
        .field("primitive", &MeshCollider::primitive);
}

}  // namespace engine
