#pragma once
// Puts a course's dropped platforms back whenever the bike is put back: on a respawn at a checkpoint
// and on a restart, so that a falling bridge the bike fell from is whole for the next try. It calls
// reset_position() of the reset_rigid_positions on its own object, and lowers every platform below it
// that glides once (a lift the bike fell from) to where it rested, to glide again on the next ride in.

#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/props/rotate_.h"
#include "game/rules/game_status.h"

namespace game {

class ResetOnRespawn final : public engine::Component {
    ENGINE_COMPONENT(ResetOnRespawn)
public:
    void start() override;
    void update() override;

private:
    GameStatus last_ = GameStatus::Game_Play;
    std::vector<std::pair<engine::Ref<rotate_>, float>> glides_;  // each lift below, and the height it rests at
};

}  // namespace game
