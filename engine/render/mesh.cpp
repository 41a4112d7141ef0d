/*
 * Builds triangle meshes in memory, either as named primitives or from raw triangles. Primitives
 * are written through a helper in whatever winding is convenient, and each build ends by turning
 * the triangles to agree with their normals and computing the bounds. Finished primitives go into
 * a mutex-guarded cache and are handed out as shared const data. Raw triangles skip the turning
 * step: they keep their given winding, and flat normals are derived from it.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Positions, normals and uvs grow together, so one index serves all three. The mesh is held by
// reference and must outlive the builder.
class Builder {
public:
    explicit Builder(MeshData& m) : m_(m) {}

    unsigned vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m_.positions.push_back(p);
        m_.normals.push_back(n);
        m_.uvs.push_back(uv);
        return static_cast<unsigned>(m_.positions.size() - 1);
    }
    void triangle(unsigned a, unsigned b, unsigned c) { m_.indices.insert(m_.indices.end(), {a, b, c}); }

    // A flat polygon (3 or 4 corners in order around its edge) facing `n`.
    void face(std::initializer_list<Vec3> corners, Vec3 n, std::initializer_list<Vec2> uvs) {
        unsigned first = static_cast<unsigned>(m_.positions.size());
        auto uv = uvs.begin();
        for (const Vec3& p : corners) vertex(p, n, *uv++);
        // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3), three give just
        // the first. The outline must therefore be convex.
        for (unsigned i = 2; i < corners.size(); ++i) triangle(first, first + i - 1, first + i);
    }

    // One place decides the winding: every triangle turns so its cross product agrees with the
    // normals of its corners.
    void orient() {
        auto& ix = m_.indices;
        for (size_t t = 0; t + 2 < ix.size(); t += 3) {
            Vec3 a = m_.positions[ix[t]], b = m_.positions[ix[t + 1]], c = m_.positions[ix[t + 2]];
            Vec3 n = m_.normals[ix[t]] + m_.normals[ix[t + 1]] + m_.normals[ix[t + 2]];
            // Swapping two corners reverses the cross product. The plane's first triangle, (-5, 0,
            // -5), (5, 0, -5), (5, 0, 5), has cross (0, -100, 0) against an upward normal, so it
            // is turned.
            if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(ix[t + 1], ix[t + 2]);
        }
        m_.compute_bounds();
    }

private:
    MeshData& m_;
};

// Each side has its own four corners, 24 vertices in all, because a corner shared by three sides
// would need three normals.
void build_box(MeshData& m) {
    Builder b(m);
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float s : {-1.0f, 1.0f}) {
            Vec3 n = axes[a] * s;
            Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            Vec3 c = n * 0.5f;
            b.face({c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f}, n,
                   {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        }
    b.orient();
}

// Five faces, not six: the slope meets the floor at z = -0.5, so no wall is needed there. The
// slope runs along (0, 1, 1), at right angles to its normal (0, 1, -1).
void build_ramp(MeshData& m) {
    Builder b(m);
    const float h = 0.5f;
    b.face({{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {0, -1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.face({{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {0, 0, 1}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.face({{-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}}, glm::normalize(Vec3{0, 1, -1}),
           {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.face({{-h, -h, -h}, {-h, -h, h}, {-h, h, h}}, {-1, 0, 0}, {{0, 0}, {1, 0}, {1, 1}});
    b.face({{h, -h, -h}, {h, -h, h}, {h, h, h}}, {1, 0, 0}, {{0, 0}, {1, 0}, {1, 1}});
    b.orient();
}

void build_plane(MeshData& m) {
    Builder b(m);
    b.face({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.orient();
}

void build_cylinder(MeshData& m) {
    Builder b(m);
    const int n = 24;
    const float r = 0.5f, h = 1.0f;
    // h is half the height, so y runs from -1 to 1. The last column repeats the first position
    // with u = 1; without it the final side would run the texture backwards from 23/24 to 0.
    for (int i = 0; i <= n; ++i) {
        float t = 2 * kPi * i / n;
        Vec3 d{std::cos(t), 0, std::sin(t)};
        float u = static_cast<float>(i) / n;
        b.vertex(d * r + Vec3(0, -h, 0), d, {u, 0});
        b.vertex(d * r + Vec3(0, h, 0), d, {u, 1});
    }
    for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
        unsigned a = 2 * i;
        b.triangle(a, a + 2, a + 3);
        b.triangle(a, a + 3, a + 1);
    }
    // The caps repeat the rim vertices because their normals point along y, not outward. Both are
    // wound the same way round, and orient turns the one that faces inward.
    for (float s : {-1.0f, 1.0f}) {
        Vec3 nn{0, s, 0};
        unsigned centre = b.vertex({0, s * h, 0}, nn, {0.5f, 0.5f});
        unsigned first = centre + 1;
        for (int i = 0; i <= n; ++i) {
            float t = 2 * kPi * i / n;
            b.vertex({r * std::cos(t), s * h, r * std::sin(t)}, nn, {0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)});
        }
        for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) b.triangle(centre, first + i, first + i + 1);
    }
    b.orient();
}

// A tyre: a ring about the y axis, 1 across and 1 high, its tube round in the ring's plane and
// stretched along y; the hole is 0.6 across. `size` then gives the tyre's diameter and width.
void build_torus(MeshData& m) {
    Builder b(m);
    const int seg = 32, tube = 12;
    const float ring = 0.4f, a = 0.1f, half_height = 0.5f;
    for (int i = 0; i <= seg; ++i) {
        const float t = 2 * kPi * i / seg;
        const Vec3 d{std::cos(t), 0, std::sin(t)};
        for (int j = 0; j <= tube; ++j) {
            const float p = 2 * kPi * j / tube;
            const Vec3 pos = d * (ring + a * std::cos(p)) + Vec3(0, half_height * std::sin(p), 0);
            // The tube's section is an ellipse, so the normal takes each half-axis from the other
            // direction. At p = 45 degrees it leans 5 parts outward to 1 part up, although the
            // point itself lies 1 to 5.
            const Vec3 n = glm::normalize(d * (half_height * std::cos(p)) + Vec3(0, a * std::sin(p), 0));
            b.vertex(pos, n, {static_cast<float>(i) / seg, static_cast<float>(j) / tube});
        }
    }
    const unsigned row = tube + 1;
    for (unsigned i = 0; i < static_cast<unsigned>(seg); ++i)
        for (unsigned j = 0; j < static_cast<unsigned>(tube); ++j) {
            const unsigned v = i * row + j;
            b.triangle(v, v + row, v + row + 1);
            b.triangle(v, v + row + 1, v + 1);
        }
    b.orient();
}

// A latitude-longitude sphere; `stretch` pulls the two halves apart into a capsule.
void build_round(MeshData& m, float stretch) {
    Builder b(m);
    const int seg = 24, rings = 16;
    const float r = 0.5f;
    auto ring_row = [&](int ring, float lift) {
        float phi = kPi * ring / rings;  // 0 at the top
        for (int i = 0; i <= seg; ++i) {
            float t = 2 * kPi * i / seg;
            Vec3 n{std::sin(phi) * std::cos(t), std::cos(phi), std::sin(phi) * std::sin(t)};
            b.vertex(n * r + Vec3(0, lift, 0), n, {static_cast<float>(i) / seg, 1 - static_cast<float>(ring) / rings});
        }
    };
    int rows = 0;
    for (int ring = 0; ring <= rings; ++ring) {
        bool upper = ring <= rings / 2;
        ring_row(ring, upper ? stretch : -stretch);
        ++rows;
        // A capsule needs two equators, one raised by stretch and one lowered, and the band
        // between them is the straight wall. That makes 18 rows, against 17 for a sphere.
        if (stretch > 0 && ring == rings / 2) {
            ring_row(ring, -stretch);  // the equator again, at the bottom of the straight part
            ++rows;
        }
    }
    const unsigned w = seg + 1;
    for (unsigned row = 0; row + 1 < static_cast<unsigned>(rows); ++row)
        for (unsigned i = 0; i < static_cast<unsigned>(seg); ++i) {
            unsigned a = row * w + i, c = a + w;
            b.triangle(a, c, c + 1);
            b.triangle(a, c + 1, a + 1);
        }
    // Drop the slivers at the poles where a triangle has collapsed to a line.
    auto& ix = m.indices;
    std::vector<unsigned> kept;
    // In the top row all vertices share one point, so a, c + 1, a + 1 has no area while a, c, c +
    // 1 stays. Only indices are dropped; the vertices remain.
    for (size_t t = 0; t < ix.size(); t += 3) {
        Vec3 p0 = m.positions[ix[t]], p1 = m.positions[ix[t + 1]], p2 = m.positions[ix[t + 2]];
        if (glm::length(glm::cross(p1 - p0, p2 - p0)) > 1e-9f) kept.insert(kept.end(), {ix[t], ix[t + 1], ix[t + 2]});
    }
    ix = std::move(kept);
    b.orient();
}

}  // namespace

void MeshData::compute_bounds() {
    if (positions.empty()) {
        bounds_min = bounds_max = Vec3(0);
        return;
    }
    // Starting from a real point keeps the origin out of the bounds of a mesh that lies away from
    // it.
    bounds_min = bounds_max = positions[0];
    for (const Vec3& p : positions) {
        bounds_min = glm::min(bounds_min, p);
        bounds_max = glm::max(bounds_max, p);
    }
}

// Gives each triangle three vertices of its own, since a shared one cannot hold several face
// normals: a quad of 4 vertices and 6 indices becomes 6 and 6. Indices must be in range, and
// colors, unless empty, must cover each vertex used.
void MeshData::compute_flat_normals() {
    std::vector<Vec3> pos;
    std::vector<unsigned> ix;
    normals.clear();
    std::vector<Vec2> uv;
    std::vector<Color> col;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Vec3 a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        // A triangle without area has no direction, so it takes kUp instead of dividing by zero.
        n = len > 1e-12f ? n / len : kUp;
        for (int k = 0; k < 3; ++k) {
            unsigned src = indices[t + k];
            pos.push_back(positions[src]);
            normals.push_back(n);
            uv.push_back(src < uvs.size() ? uvs[src] : Vec2(0));
            if (!colors.empty()) col.push_back(colors[src]);
            ix.push_back(static_cast<unsigned>(pos.size() - 1));
        }
    }
    positions = std::move(pos);
    indices = std::move(ix);
    uvs = std::move(uv);
    colors = std::move(col);
    compute_bounds();
}

std::shared_ptr<const MeshData> primitive_mesh(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> cache;
    // Held through the build, so two threads asking for one name cannot both make it. Unknown
    // names return before the emplace and are not cached.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto m = std::make_shared<MeshData>();
    if (name == "box") build_box(*m);
    else if (name == "ramp") build_ramp(*m);
    else if (name == "plane") build_plane(*m);
    else if (name == "cylinder") build_cylinder(*m);
    else if (name == "sphere") build_round(*m, 0.0f);
    else if (name == "capsule") build_round(*m, 0.5f);
    else if (name == "torus") build_torus(*m);
    else return nullptr;
    cache.emplace(std::string(name), m);
    return m;
}

std::shared_ptr<MeshData> mesh_from_triangles(const std::vector<Vec3>& vertices, const std::vector<unsigned>& indices) {
    auto m = std::make_shared<MeshData>();
    m->positions = vertices;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        // compute_flat_normals indexes positions unchecked, so out-of-range triangles are dropped
        // here: with 4 vertices, (1, 2, 4) goes. If none remain the result is an empty mesh, not
        // null.
        bool ok = indices[t] < vertices.size() && indices[t + 1] < vertices.size() && indices[t + 2] < vertices.size();
        if (ok) m->indices.insert(m->indices.end(), {indices[t], indices[t + 1], indices[t + 2]});
    }
    m->compute_flat_normals();
    return m;
}

}  // namespace engine
