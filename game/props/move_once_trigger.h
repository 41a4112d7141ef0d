#pragma once
// Starts a gliding platform's glide when the player's bike enters this object's trigger, so a lift
// rises (or a bridge lowers) as the rider comes up to it.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/props/rotate_.h"

namespace game {

class move_once_trigger : public engine::Component {
    ENGINE_COMPONENT(move_once_trigger)
public:
    engine::Ref<rotate_> platform;  // the rotate_ in mode move_once to set off; optional

    void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace game
