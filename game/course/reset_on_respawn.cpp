#include "game/course/reset_on_respawn.h"

#include "engine/core/scene_object.h"
#include "game/level/game_manager.h"
#include "game/props/rigid_fall.h"

namespace game {

void ResetOnRespawn::update() {
    auto* gm = Game_Manager::instance.get();
    if (!gm) return;
    const GameStatus now = gm->current_Status;
    // Riding again after the respawn offer or a finished run: the bike was put back. A resume from
    // the pause is not a new try.
    const bool put_back = now == GameStatus::Game_Play && last_ != GameStatus::Game_Play && last_ != GameStatus::Game_Pause;
    last_ = now;
    if (!put_back) return;
    auto* platforms = get_component<reset_rigid_positions>();
    if (!platforms)
        throw engine::MissingReference("missing reference: ResetOnRespawn needs a reset_rigid_positions on '" + name() + "'");
    platforms->reset_position();
}

ENGINE_REGISTER_COMPONENT(ResetOnRespawn) {}

}  // namespace game
