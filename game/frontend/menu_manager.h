#pragma once
// The main menu of the "Menu" scene: slides its three panels (main menu, level select, quit dialog)
// with their clips, keeps buttons and the back key shut while a panel moves, and carries the sound,
// music and graphics-quality switches of the settings panel.

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Menu_Manager final : public engine::Component {
    ENGINE_COMPONENT(Menu_Manager)
public:
    // How long a gated move keeps the buttons shut, and how long they stay shut after the menu
    // appears (s).
    static constexpr float kMoveGate = 1.9f;
    static constexpr float kOpeningGate = 1.0f;

    // Scene fields.
    engine::Ref<engine::SceneObject> menu;            // clip "menu"
    engine::Ref<engine::SceneObject> quitDialogue;    // clip "quit_panel"
    engine::Ref<engine::SceneObject> levelsDialogue;  // clip "levels"
    engine::Ref<engine::SceneObject> settingDialogue;
    engine::Ref<engine::SceneObject> settingBar;
    engine::Ref<engine::SceneObject> loading_panel;  // while it is up the back key is ignored
    engine::Ref<engine::SceneObject> soundOn, soundOff;
    engine::Ref<engine::SceneObject> musicOn, musicOff;
    engine::Ref<engine::SceneObject> car;  // the display vehicle; may be absent
    engine::Ref<engine::Dropdown> quality_dropdown;  // entry index = quality level

    // Handlers.
    void play();
    void more();
    void share();
    void fbShare();
    void setting();
    void backToMenu();
    void noButton();
    void yesButton();
    void sound(bool status);
    void music(bool status);
    void quality_Setting();
    void HideBanner();
    // The main menu's quit button: the same move as the back key on the main menu.
    void quit();
    // The settings panel's close button.
    void closeSetting();

    // Panel moves.
    void menu_animation(bool isFWD);
    void levels_animation(bool isFWD);
    void quit_animation(bool isFWD);
    void enable_menu() { menu_animation(true); }
    void enable_levels() { levels_animation(true); }
    void enable_quit() { quit_animation(true); }
    void disable_menu();
    void disable_levels();
    void disable_quit();
    void isClickable_setTrue() { isClickable = true; }
    void isClickable_setFalse() { isClickable = false; }

    bool clickable() const { return isClickable; }
    bool escape() const { return isEscape; }
    int quality_applied() const { return current_quality_value; }

    void start() override;
    void update() override;

private:
    // Plays `clip` on `panel` forwards from its start, or backwards from its end followed by
    // `follow_up` once it has run.
    void panel_animation(const engine::Ref<engine::SceneObject>& panel, const std::string& clip, bool isFWD,
                         const char* follow_up_name, void (Menu_Manager::*follow_up)());
    float clip_length(const engine::Ref<engine::SceneObject>& panel, const std::string& clip);
    void schedule(const char* name, float delay, void (Menu_Manager::*fn)());
    void shut_gate_for_move();
    void on_back_key();
    void open_quit_panel();
    void show_switch(const engine::Ref<engine::SceneObject>& on, const engine::Ref<engine::SceneObject>& off,
                     bool status);
    void call_on_car(const char* method);

    bool isEscape = false;
    int current_quality_value = 0;
    bool isClickable = false;
};

}  // namespace game
