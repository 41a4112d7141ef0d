#pragma once
// A course piece made from a few numbers (see deck_geometry.h): it builds the deck's mesh and the
// collider the bike rides on from the same triangles, and stands its "Exit" child where the next
// piece joins, so that a course is a chain of pieces each placed "at" the exit of the one before.

#include <string>

#include "engine/core/component.h"
#include "game/course/deck_geometry.h"

namespace game {

// The numbers are the scene's fields, under the names DeckParams gives them.
class DeckShape final : public engine::Component, public course::DeckParams {
    ENGINE_COMPONENT(DeckShape)
public:
    // Builds the mesh, the collider and the exit from `shape`; throws FieldError for numbers that
    // make no deck. Scene files build at load; pieces made by code build when they wake.
    void on_validate() override;
    void awake() override;
    void rebuild();

    // The riding line at t in 0..1 of the piece, in the world.
    course::DeckStation world_station(float t) const;
    float line_length() const { return line_length_; }

private:
    bool built_ = false;
    float line_length_ = 0;
};

}  // namespace game
