#include "game/course/deck_shape.h"

#include <memory>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"

namespace game {

void DeckShape::on_validate() { rebuild(); }

void DeckShape::awake() {
    if (!built_) rebuild();
}

void DeckShape::rebuild() {
    std::string error;
    if (!course::check_deck(*this, &error)) throw engine::FieldError(error);
    course::DeckGeometry g = course::build_deck(*this);
    line_length_ = g.line_length;

    if (auto* renderer = get_component<engine::MeshRenderer>()) {
        auto mesh = std::make_shared<engine::MeshData>();
        mesh->positions = g.positions;
        mesh->normals = g.normals;
        mesh->colors = g.colors;
        mesh->indices = g.indices;
        mesh->compute_bounds();
        renderer->set_mesh(std::move(mesh));
    }
    if (auto* collider = get_component<engine::MeshCollider>()) collider->set_mesh(g.positions, g.indices);
    if (engine::Transform* exit = transform().find("Exit")) {
        exit->set_local_position(g.exit_position);
        exit->set_local_rotation(engine::euler(0, g.exit_heading, 0));
    }
    built_ = true;
}

course::DeckStation DeckShape::world_station(float t) const {
    course::DeckStation s = course::deck_station(*this, t);
    const engine::Transform& tr = transform();
    return {tr.transform_point(s.position), tr.transform_direction(s.forward), tr.transform_direction(s.right),
            tr.transform_direction(s.up)};
}

ENGINE_REGISTER_COMPONENT(DeckShape) {
    type.field("length", &DeckShape::length)
        .field("width", &DeckShape::width)
        .field("thickness", &DeckShape::thickness)
        .field("rise", &DeckShape::rise)
        .field("profile", &DeckShape::profile)
        .field("steps", &DeckShape::steps)
        .field("turn", &DeckShape::turn)
        .field("radius", &DeckShape::radius)
        .field("bank", &DeckShape::bank)
        .field("bank_ease", &DeckShape::bank_ease)
        .field("kerb", &DeckShape::kerb)
        .field("walls", &DeckShape::walls)
        .field("wall_height", &DeckShape::wall_height)
        .field("wall_width", &DeckShape::wall_width)
        .field("color", &DeckShape::color)
        .field("kerb_color", &DeckShape::kerb_color)
        .field("wall_color", &DeckShape::wall_color);
}

}  // namespace game
