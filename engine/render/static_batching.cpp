/*
 * Bakes many meshes into a few by rewriting their vertices in root's space. A first pass picks the
 * eligible renderers and sorts them into groups; a second appends each group's geometry to new
 * meshes and hangs each one on a child of root. Originals are marked batched only once their
 * combined mesh is in place, and that mark also keeps a later call from folding them in again.
 */
#include "engine/render/static_batching.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/numbers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/components.h"

namespace engine {

namespace {
// Batches stay small enough to be left out when they are out of view or past the draw distance.
constexpr float kCell = 64.0f;
constexpr size_t kMaxVertices = 1 << 20;

struct Group {
    std::string texture_path;
    Asset<Texture> texture;
    bool cast_shadows;
    std::vector<MeshRenderer*> members;
};
}  // namespace

BatchingResult combine_static_meshes(SceneObject& root) {
    BatchingResult result;
    const Mat4 to_root = root.transform().world_to_local();

    std::vector<MeshRenderer*> found = root.get_components_in_children<MeshRenderer>(false);
    std::map<std::tuple<std::string, bool, int, int, int>, Group> groups;
    for (MeshRenderer* mr : found) {
        if (!mr->is_static || mr->batched || !mr->enabled() || !mr->object().active_in_hierarchy()) continue;
        if (mr->color.a < 0.999f) continue;
        auto data = mr->mesh_data();
        if (!data || data->indices.empty()) continue;
        // The centre of the bounds alone decides the cell, so a mesh that straddles a border goes
        // whole into one batch.
        Vec3 centre = Vec3(to_root * mr->mesh_to_world() * Vec4((data->bounds_min + data->bounds_max) * 0.5f, 1));
        // A mesh far out (or at a non-finite place) lands in the outermost cell rather than in an
        // undefined conversion.
        auto cell = [](float c) { return saturating_cast<int>(std::floor(c / kCell)); };
        // Colour is not part of the key because it is baked into the vertices below, so
        // differently coloured meshes can share a batch.
        auto key = std::make_tuple(mr->texture.path, mr->castShadows, cell(centre.x), cell(centre.y), cell(centre.z));
        Group& g = groups[key];
        if (g.members.empty()) {
            g.texture_path = mr->texture.path;
            g.texture = mr->texture;
            g.cast_shadows = mr->castShadows;
        }
        g.members.push_back(mr);
    }

    for (auto& [key, g] : groups) {
        size_t next = 0;
        while (next < g.members.size()) {
            auto mesh = std::make_shared<MeshData>();
            std::vector<MeshRenderer*> taken;
            for (; next < g.members.size(); ++next) {
                MeshRenderer* mr = g.members[next];
                auto data = mr->mesh_data();
                // The mesh that would pass the limit is not consumed and opens the next batch. The
                // check is skipped for an empty batch, so a single mesh above the limit still gets
                // one and the outer loop always advances.
                if (!taken.empty() && mesh->positions.size() + data->positions.size() > kMaxVertices) break;
                const Mat4 m = to_root * mr->mesh_to_world();
                // Normals need the inverse transpose to stay perpendicular under uneven scale:
                // with scale (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) before it is
                // normalised.
                const glm::mat3 nm = glm::inverse(glm::transpose(glm::mat3(m)));
                const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
                const unsigned base = static_cast<unsigned>(mesh->positions.size());
                for (size_t i = 0; i < data->positions.size(); ++i) {
                    mesh->positions.push_back(Vec3(m * Vec4(data->positions[i], 1)));
                    // Missing or zero-length normals become up, and missing uvs zero, so that the
                    // vertex arrays keep equal lengths.
                    Vec3 n = i < data->normals.size() ? nm * data->normals[i] : kUp;
                    mesh->normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : kUp);
                    mesh->uvs.push_back(i < data->uvs.size() ? data->uvs[i] : Vec2(0));
                    Color c = mr->color;
                    if (i < data->colors.size()) {
                        const Color& vc = data->colors[i];
                        c = {c.r * vc.r, c.g * vc.g, c.b * vc.b, c.a * vc.a};
                    }
                    mesh->colors.push_back(c);
                }
                // One or two leftover indices at the end are dropped: 7 indices give two
                // triangles. Adding base shifts each index past the vertices already in the batch.
                for (size_t t = 0; t + 2 < data->indices.size(); t += 3) {
                    unsigned a = base + data->indices[t], b = base + data->indices[t + 1], c = base + data->indices[t + 2];
                    // A negative determinant turns the triangles inside out; swapping two corners
                    // restores their facing.
                    if (mirrored) std::swap(b, c);
                    mesh->indices.insert(mesh->indices.end(), {a, b, c});
                }
                taken.push_back(mr);
            }
            mesh->compute_bounds();

            SceneObject& holder = root.engine().create_object("Combined Mesh", &root.transform());
            auto& batch = holder.add_component<MeshRenderer>();
            batch.set_mesh(mesh);
            batch.mesh = "combined";
            // White, because the vertices already carry each member's colour and another tint
            // would apply on top of it.
            batch.color = {1, 1, 1, 1};
            batch.texture = g.texture;
            batch.castShadows = g.cast_shadows;
            // Already combined: a second pass over the same root leaves it alone.
            batch.is_static = false;
            for (MeshRenderer* mr : taken) mr->batched = true;
            ++result.batches;
            result.combined += static_cast<int>(taken.size());
        }
    }
    log::info("static batching under '" + root.name() + "': " + std::to_string(result.combined) + " meshes in " +
              std::to_string(result.batches) + " batches");
    return result;
}

}  // namespace engine
