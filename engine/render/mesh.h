#pragma once
// Triangle meshes on the CPU: the primitive shapes the course is built from, and meshes made by
// code or by static batching. Physics builds its mesh colliders from the same data, so a ramp
// that is drawn is the ramp that is driven on.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;      // per vertex; empty means white
    std::vector<unsigned> indices;  // three per triangle a, b, c with cross(b - a, c - a) outward
    // Bounds in the mesh's own frame.
    Vec3 bounds_min{0, 0, 0}, bounds_max{0, 0, 0};

    size_t triangle_count() const { return indices.size() / 3; }
    void compute_bounds();
    // Faceted normals for meshes given as positions and indices only.
    void compute_flat_normals();
};

// The primitives of a unit size (1 m across, centred on the origin):
//   "box", "cylinder" (along y), "sphere", "capsule" (along y, 2 m tall, like the capsule collider),
//   "plane" (10 x 10 m in x and z, facing up), "ramp" (a box whose top face slopes from y = -0.5 at
//   z = -0.5 up to y = +0.5 at z = +0.5), "torus" (a tyre about y, 1 m across and 1 m high, with a
//   hole 0.6 m across).
// nullptr for an unknown name. Built once and shared.
std::shared_ptr<const MeshData> primitive_mesh(std::string_view name);

// A mesh from bare triangles (a mesh collider's vertices and indices), with flat normals.
std::shared_ptr<MeshData> mesh_from_triangles(const std::vector<Vec3>& vertices, const std::vector<unsigned>& indices);

}  // namespace engine
