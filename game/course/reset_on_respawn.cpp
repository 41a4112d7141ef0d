#include "game/course/reset_on_respawn.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/level/game_manager.h"
#include "game/props/rigid_fall.h"

namespace game {

void ResetOnRespawn::start() {
    glides_.clear();
    for (auto* glide : object().get_components_in_children<rotate_>(true))
        if (glide->obj_status == rotate_::status::move_once) glides_.emplace_back(glide, glide->transform().position().y);
}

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
    if (!platforms && glides_.empty())
        throw engine::MissingReference("missing reference: ResetOnRespawn needs a reset_rigid_positions or a gliding "
                                       "platform on '" + name() + "'");
    if (platforms) platforms->reset_position();
    for (auto& [ref, rest] : glides_) {
        rotate_* glide = ref.get();
        if (!glide) continue;
        glide->move_once_ = false;
        engine::Vec3 p = glide->transform().position();
        p.y = rest;
        glide->transform().set_position(p);
    }
}

ENGINE_REGISTER_COMPONENT(ResetOnRespawn) {}

}  // namespace game
