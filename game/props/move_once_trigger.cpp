/*
 * Raises the platform's move_once_ flag when the player enters; rotate_::update() does the
 * gliding. Nothing here lowers the flag, so entering again changes nothing.
 */
#include "game/props/move_once_trigger.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/props/player_contact.h"

namespace game {

ENGINE_REGISTER_COMPONENT(move_once_trigger) { type.field("platform", &move_once_trigger::platform); }

void move_once_trigger::on_trigger_enter(engine::Collider& other) {
    if (!is_player_contact(&other.object(), other.attached_rigidbody())) return;
    if (auto* p = platform.get()) p->move_once_ = true;
}

}  // namespace game
