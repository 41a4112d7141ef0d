#pragma once
// Puts a course's dropped platforms back whenever the bike is put back: on a respawn at a checkpoint
// and on a restart, so that a falling bridge the bike fell from is whole for the next try. It calls
// reset_position() of the reset_rigid_positions on its own object.

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/rules/game_status.h"

namespace game {

class ResetOnRespawn final : public engine::Component {
    ENGINE_COMPONENT(ResetOnRespawn)
public:
    void update() override;

private:
    GameStatus last_ = GameStatus::Game_Play;
};

}  // namespace game
