#include "game/level/load_level.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/level/game_manager.h"

namespace game {

void Load_level::on_enable() { start_sequence("loading_animation", loading_animation()); }

// Single-precision hundredths: the value first reaches 1 on the 101st addition (1.01).
engine::Task Load_level::loading_animation() {
    float value = 0;
    while (value < 1) {
        value += 0.01f;
        if (auto* slider = loading_slider.get()) slider->set_value(value);
        co_await engine::next_frame();
    }
    load_level_();
}

// A scene that does not load takes the loading screen down rather than leave it full.
void Load_level::load_level_() {
    if (level_name.empty()) return;
    engine::Ref<Load_level> self(this);
    engine::Engine::current().load_scene(level_name, [self](const std::string&) {
        if (auto* screen = self.get()) screen->object().set_active(false);
    });
}

ENGINE_REGISTER_COMPONENT(Load_level) {
    type.field("level_name", &Load_level::level_name).field("loading_slider", &Load_level::loading_slider);
}

void fade_out::on_enable() {
    fill_amount = 0.15f;
    img.reset(get_component<engine::Image>());
    img.set_label("fade_out.img");
    img->fillAmount = 0.15f;
    start_sequence("_Update", _Update());
}

// 0.003 off a fill of 0.15 a frame: at or below 0 after the 50th subtraction.
engine::Task fade_out::_Update() {
    while (fill_amount > 0) {
        fill_amount -= 0.003f;
        img->fillAmount = fill_amount;
        co_await engine::next_frame();
    }
    Game_Manager& gm = *Game_Manager::instance;
    if (gm.isReposition_dialogue())
        gm.hide_RepositionDialogue();
    else
        gm.Respawn_dialogue(false);
    stop_all_sequences();
}

ENGINE_REGISTER_COMPONENT(fade_out) {}

}  // namespace game
