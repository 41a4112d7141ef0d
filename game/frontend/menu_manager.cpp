/*
 * Moves the menu's panels by playing one clip per panel forwards to bring it in and backwards to
 * send it out, with named delayed calls doing what follows. A typical move sends one panel out and
 * schedules the next to come in after the clip's length. isClickable is the shared gate that most
 * handlers test first; moves that shut it reopen it by a timer. isEscape remembers that the quit
 * panel is up, which decides what the back key does. The settings handlers write the progress
 * store, save it and then update the switches or the engine.
 */
#include "game/common/controls.h"
#include "game/frontend/menu_manager.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/quality.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "game/common/level_handover.h"
#include "game/host/ads_manager.h"
#include "game/progress/data_utility.h"
#include "game/sound/play_sound.h"

namespace game {

namespace {

// Each clip must exist on the Animation of its own panel; panel_state throws when it is missing.
constexpr const char* kMenuClip = "menu";
constexpr const char* kLevelsClip = "levels";
constexpr const char* kQuitClip = "quit_panel";

void click() { PlaySound::instance->PlayButtonSound(); }

data_utility& progress() { return *data_utility::instance; }

// Turns a missing Animation component and a missing clip into the same error, which names the
// panel and the clip. The state is returned by reference because panel_animation sets its speed
// and time.
engine::AnimationState& panel_state(const engine::Ref<engine::SceneObject>& panel, const std::string& clip) {
    auto* anim = panel->get_component<engine::Animation>();
    engine::AnimationState* state = anim ? anim->state(clip) : nullptr;
    if (!state) throw engine::MissingReference("panel '" + panel->name() + "' has no clip \"" + clip + "\"");
    return *state;
}

}  // namespace

// --- lifecycle -------------------------------------------------------------------------------------

void Menu_Manager::start() {
    // Time scale is global to the engine, so a value left by an earlier scene would otherwise slow
    // or stop the menu's timing.
    engine::Time::set_time_scale(1.0f);
    isEscape = false;

    data_utility& store = progress();
    // A stored value other than 0 or 1 leaves the pair of switch objects as the scene set them.
    if (store.music == 1 || store.music == 0) show_switch(musicOn, musicOff, store.music == 1);
    if (store.sound == 1 || store.sound == 0) show_switch(soundOn, soundOff, store.sound == 1);

    // Set when the player should land directly on the level list, in which case the main menu is
    // hidden without any slide.
    if (handover::isLevelShow) {
        levelsDialogue->set_active(true);
        menu->set_active(false);
        click();
    } else {
        menu->set_active(true);
        levelsDialogue->set_active(false);
        settingDialogue->set_active(false);
        quitDialogue->set_active(false);
    }

    if (current_quality_value != engine::Quality::level()) {
        engine::Quality::set_level(store.quality_value);
        current_quality_value = store.quality_value;
        // Set without notifying, so that showing the stored level does not count as the player
        // choosing one, which would save and click.
        quality_dropdown->set_value_without_notify(store.quality_value);
    }

    // isClickable starts false, so gated handlers and the back key do nothing for the first
    // second.
    schedule("isClickable_setTrue", kOpeningGate, &Menu_Manager::isClickable_setTrue);
    engine::Application::set_sleep_timeout(engine::Application::kNeverSleep);
}

void Menu_Manager::update() {
    if (engine::Engine::current().input().get_button_down(controls::kBack)) on_back_key();
}

// One key closes whatever is on top, tested in this order: quit panel, level list, settings. With
// none of them up it opens the quit panel.
void Menu_Manager::on_back_key() {
    if (loading_panel->active_in_hierarchy() || !isClickable) return;
    // The old value is kept because the flag is flipped before the branches. The flip is right for
    // opening or closing the quit panel; the level list and settings branches set it back to
    // false, since no quit panel appears there.
    const bool quit_panel_up = isEscape;
    isEscape = !isEscape;
    if (quit_panel_up) {
        shut_gate_for_move();
        quit_animation(false);
        schedule("enable_menu", clip_length(quitDialogue, kQuitClip), &Menu_Manager::enable_menu);
    } else if (levelsDialogue->active_in_hierarchy()) {
        shut_gate_for_move();
        levels_animation(false);
        schedule("enable_menu", clip_length(levelsDialogue, kLevelsClip), &Menu_Manager::enable_menu);
        // Without this the next back press would try to close a quit panel that is not up.
        isEscape = false;
    } else if (settingDialogue->active_in_hierarchy()) {
        settingDialogue->set_active(false);
        menu->set_active(true);
        isEscape = false;
    } else {
        open_quit_panel();
    }
    click();
}

// Shared by the back key and the quit button. The caller sets isEscape beforehand, since this
// function does not touch it. The quit panel comes in once the menu has slid out.
void Menu_Manager::open_quit_panel() {
    shut_gate_for_move();
    menu_animation(false);
    schedule("enable_quit", clip_length(menu, kMenuClip), &Menu_Manager::enable_quit);
}

void Menu_Manager::quit() {
    if (!isClickable) return;
    // The back key then closes the quit panel again, as after calling it up with the back key.
    isEscape = true;
    open_quit_panel();
    click();
}

void Menu_Manager::closeSetting() {
    settingDialogue->set_active(false);
    click();
}

// --- panels ----------------------------------------------------------------------------------------

void Menu_Manager::schedule(const char* name, float delay, void (Menu_Manager::*fn)()) {
    // The name identifies the delayed call to the engine, while the lambda does the work through
    // the member pointer, so one helper serves all the parameterless steps.
    invoke(name, delay, [this, fn] { (this->*fn)(); });
}

// The gate reopens after a fixed 1.9 s counted from the start of the move, not when the clips end.
// Clips made longer than that in total would let clicks through while a panel is still moving.
void Menu_Manager::shut_gate_for_move() {
    isClickable = false;
    schedule("isClickable_setTrue", kMoveGate, &Menu_Manager::isClickable_setTrue);
}

float Menu_Manager::clip_length(const engine::Ref<engine::SceneObject>& panel, const std::string& clip) {
    return panel_state(panel, clip).length();
}

// The follow-up name and function are used only on the way out; a panel coming in needs no later
// step.
void Menu_Manager::panel_animation(const engine::Ref<engine::SceneObject>& panel, const std::string& clip,
                                   bool isFWD, const char* follow_up_name, void (Menu_Manager::*follow_up)()) {
    // Activated before playing, because the panel was hidden when it last slid out.
    if (isFWD) panel->set_active(true);
    // A panel on its way out takes neither a click nor the focus of keys and a controller.
    if (auto* group = panel->get_component<engine::CanvasGroup>()) group->interactable = isFWD;
    engine::AnimationState& state = panel_state(panel, clip);
    if (isFWD) {
        state.speed = 1.0f;
        state.time = 0.0f;
    } else {
        // Playing backwards has to begin at the end: a clip of 0.5 s starts at time 0.5 and runs
        // down to 0. Starting at 0 with a negative speed would leave nothing to play.
        state.speed = -1.0f;
        state.time = state.length();
    }
    // The Animation is known to exist here, since panel_state has already thrown if it does not.
    panel->get_component<engine::Animation>()->Play(clip);
    // The panel stays up while it slides away; the follow-up hides it once the clip has run.
    if (!isFWD) schedule(follow_up_name, state.length(), follow_up);
}

void Menu_Manager::menu_animation(bool isFWD) {
    panel_animation(menu, kMenuClip, isFWD, "disable_menu", &Menu_Manager::disable_menu);
}
void Menu_Manager::levels_animation(bool isFWD) {
    panel_animation(levelsDialogue, kLevelsClip, isFWD, "disable_levels", &Menu_Manager::disable_levels);
}
void Menu_Manager::quit_animation(bool isFWD) {
    panel_animation(quitDialogue, kQuitClip, isFWD, "disable_quit", &Menu_Manager::disable_quit);
}

void Menu_Manager::disable_menu() { menu->set_active(false); }
void Menu_Manager::disable_levels() { levelsDialogue->set_active(false); }
// Brings the menu back as well as hiding the panel, so closing the quit dialog needs no further
// step from noButton.
void Menu_Manager::disable_quit() {
    quitDialogue->set_active(false);
    menu_animation(true);
}

// --- handlers --------------------------------------------------------------------------------------

void Menu_Manager::play() {
    if (!isClickable) return;
    isClickable = false;
    menu_animation(false);
    // Timed with the same clip length that menu_animation uses for disable_menu, so the level list
    // starts in as the menu is hidden.
    schedule("enable_levels", clip_length(menu, kMenuClip), &Menu_Manager::enable_levels);
    schedule("isClickable_setTrue", kMoveGate, &Menu_Manager::isClickable_setTrue);
    click();
}

void Menu_Manager::more() {
    if (isClickable) click();
}

void Menu_Manager::share() {
    if (isClickable) click();
}

void Menu_Manager::fbShare() {
    engine::Application::open_url("");
    click();
}

void Menu_Manager::setting() {
    if (!isClickable) return;
    settingBar->set_active(true);
    click();
}

void Menu_Manager::backToMenu() {
    if (!isClickable) return;
    levels_animation(false);
    schedule("enable_menu", clip_length(levelsDialogue, kLevelsClip), &Menu_Manager::enable_menu);
    settingDialogue->set_active(false);
    click();
}

void Menu_Manager::noButton() {
    if (!isClickable) return;
    // The panel is going away, so the next back press must count as a request to open it, not to
    // close it.
    isEscape = false;
    quit_animation(false);
    click();
}

void Menu_Manager::yesButton() {
    if (!isClickable) return;
    engine::Application::quit();
    click();
}

// Exactly one of the two objects is active afterwards, so the pair reads as a single switch.
void Menu_Manager::show_switch(const engine::Ref<engine::SceneObject>& on, const engine::Ref<engine::SceneObject>& off,
                               bool status) {
    on->set_active(status);
    off->set_active(!status);
}

// Calls the first component that has a method of this name, with no arguments, and stops there. No
// vehicle, or no such method, means nothing happens.
void Menu_Manager::call_on_car(const char* method) {
    auto* vehicle = car.get();
    if (!vehicle) return;
    // The display vehicle's controller comes from the vehicle kit; it is reached by its operation's
    // name so the menu does not depend on which controller the scene gives it.
    auto& registry = engine::TypeRegistry::get();
    for (auto& c : vehicle->components())
        if (auto* m = registry.find_method(c->type_name(), method)) {
            m->call(*c, {});
            return;
        }
}

// The new value is stored and saved before PlaySound is told to check, and the vehicle is then
// switched to match. music follows the same pattern without the vehicle.
void Menu_Manager::sound(bool status) {
    data_utility& store = progress();
    store.sound = status ? 1 : 0;
    store.save_data();
    store.load_file();
    show_switch(soundOn, soundOff, status);
    PlaySound::instance->soundCheck();
    call_on_car(status ? "SoundsInitialize" : "sound_off");
    click();
}

void Menu_Manager::music(bool status) {
    data_utility& store = progress();
    store.music = status ? 1 : 0;
    store.save_data();
    store.load_file();
    PlaySound::instance->BgMusicCheck();
    show_switch(musicOn, musicOff, status);
    click();
}

void Menu_Manager::quality_Setting() {
    const int v = quality_dropdown->value();
    // The dropdown index is used directly as the quality level; the range test keeps an index
    // outside 0 to kLevels - 1 from reaching the engine.
    if (v >= 0 && v < engine::Quality::kLevels) engine::Quality::set_level(v);
    current_quality_value = v;
    data_utility& store = progress();
    store.quality_value = v;
    store.save_data();
    store.load_file();
    click();
}

void Menu_Manager::HideBanner() {
    // Instance may return null, in which case there is no banner to hide.
    if (auto* ads = AdsManager::Instance()) ads->hideBanner();
}

// Makes the fields and handlers reachable by name. isClickable can be read this way, but writing
// it throws, so outside changes to the gate have to go through its two setter methods.
ENGINE_REGISTER_COMPONENT(Menu_Manager) {
    type.field("menu", &Menu_Manager::menu)
        .field("quitDialogue", &Menu_Manager::quitDialogue)
        .field("levelsDialogue", &Menu_Manager::levelsDialogue)
        .field("settingDialogue", &Menu_Manager::settingDialogue)
        .field("settingBar", &Menu_Manager::settingBar)
        .field("loading_panel", &Menu_Manager::loading_panel)
        .field("soundOn", &Menu_Manager::soundOn)
        .field("soundOff", &Menu_Manager::soundOff)
        .field("musicOn", &Menu_Manager::musicOn)
        .field("musicOff", &Menu_Manager::musicOff)
        .field("car", &Menu_Manager::car)
        .field("quality_dropdown", &Menu_Manager::quality_dropdown)
        .property<bool>("isClickable", [](const Menu_Manager& m) { return m.clickable(); },
                        [](Menu_Manager&, const bool&) {
                            throw engine::FieldError("isClickable is the menu's own: its moves set it");
                        })
        .method("play", &Menu_Manager::play)
        .method("more", &Menu_Manager::more)
        .method("share", &Menu_Manager::share)
        .method("fbShare", &Menu_Manager::fbShare)
        .method("setting", &Menu_Manager::setting)
        .method("backToMenu", &Menu_Manager::backToMenu)
        .method("noButton", &Menu_Manager::noButton)
        .method("yesButton", &Menu_Manager::yesButton)
        .method("sound", &Menu_Manager::sound)
        .method("music", &Menu_Manager::music)
        .method("quality_Setting", &Menu_Manager::quality_Setting)
        .method("HideBanner", &Menu_Manager::HideBanner)
        .method("quit", &Menu_Manager::quit)
        .method("closeSetting", &Menu_Manager::closeSetting)
        .method("menu_animation", &Menu_Manager::menu_animation)
        .method("levels_animation", &Menu_Manager::levels_animation)
        .method("quit_animation", &Menu_Manager::quit_animation)
        .method("enable_menu", &Menu_Manager::enable_menu)
        .method("enable_levels", &Menu_Manager::enable_levels)
        .method("enable_quit", &Menu_Manager::enable_quit)
        .method("disable_menu", &Menu_Manager::disable_menu)
        .method("disable_levels", &Menu_Manager::disable_levels)
        .method("disable_quit", &Menu_Manager::disable_quit)
        .method("isClickable_setTrue", &Menu_Manager::isClickable_setTrue)
        .method("isClickable_setFalse", &Menu_Manager::isClickable_setFalse);
}

}  // namespace game
