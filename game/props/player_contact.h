#pragma once
// Whether a contact is with the player's bike. The bike's colliders may sit on child objects, so the
// tag of the body they form counts as well as their own.

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/common/scene_contract.h"

namespace game {

inline bool is_player_contact(const engine::SceneObject* other, const engine::RigidBody* body) {
    return (other && other->compare_tag(contract::kPlayerTag)) ||
           (body && body->object().compare_tag(contract::kPlayerTag));
}

}  // namespace game
