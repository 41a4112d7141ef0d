/*
 * Runs a level as a state machine: key presses, dialog buttons and reports from other objects
 * change current_Status, and update acts on it once per frame. awake picks the vehicle and
 * publishes the controller, start resets what the previous level left behind, and two delayed
 * calls then activate the vehicle and ready it for riding. Failure and completion are both handled
 * in update, which moves to Halt at once so that neither is handled again on the next frame, then
 * slows and finally freezes the game. Leaving goes through a loading panel and a delayed scene
 * load.
 */
#include "game/level/game_manager.h"

#include <array>
#include <utility>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "game/common/controls.h"
#include "game/common/scene_contract.h"
#include "game/level/level_links.h"
#include "game/level/level_vehicle.h"
#include "game/level/timer.h"

namespace game {

engine::Ref<Game_Manager> Game_Manager::instance;
bool Game_Manager::isPause = false;

namespace {

constexpr std::array<std::pair<const char*, int>, 9> kLevelCash{{
    {"Level1", 5000}, {"Level2", 8000}, {"Level3", 12000}, {"Level4", 15000}, {"Level5", 18000},
    {"Level6", 20000}, {"Level7", 25000}, {"Level8", 30000}, {"Level9", 35000},
}};

// For the four dialogs, which must be set. loading_panel may be absent, so its users test it with
// get() instead.
void show(engine::Ref<engine::SceneObject>& dialog, bool on) { dialog->set_active(on); }

}  // namespace

// The whole name must match, case included: "Level2" pays 8000, while "Level10" does not match
// "Level1" and pays 0.
int level_reward_cash(const std::string& scene_name) {
    for (auto& [name, cash] : kLevelCash)
        if (scene_name == name) return cash;
    return 0;
}

// --- creation and level start -------------------------------------------------------------------

void Game_Manager::awake() {
    instance.reset(this);
    instance.set_label("Game_Manager.instance");
    // The same object is also published through the base class, which is how CarWheel reaches
    // respawn_vehicle without knowing this class.
    loaded.reset(this);
    loaded.set_label("Game_Manager.instance");
    enable_car();
    current_Status = GameStatus::Game_Play;
}

void Game_Manager::enable_car() {
    // A vehicle number past the end of the list rides the "Player" object, as an empty slot does,
    // rather than reading outside the list.
    int n = level_links::chosen_vehicle();
    engine::SceneObject* chosen = nullptr;
    // With three slots, 0 to 2 pick from the list; 3 or -1 leaves chosen null and falls through to
    // the tag search. The vehicle is only chosen here, and find_player_car activates it later.
    if (n >= 0 && n < static_cast<int>(all_vehicles.size())) chosen = all_vehicles[n].get();
    if (!chosen) chosen = engine::Engine::current().find_with_tag(contract::kPlayerTag);
    current_car.reset(chosen);
    current_car.set_label("Game_Manager.current_car");
}

void Game_Manager::on_enable() {
    engine::Application::set_sleep_timeout(engine::Application::kNeverSleep);
    isRespawnCheckPoint = false;
}

void Game_Manager::start() {
    level_links::clear_store_video();
    // The time scale and the static values below are not tied to one scene, so a level entered
    // from a frozen end screen or a pause has to put them back itself.
    engine::Time::set_time_scale(1);
    isPause = false;
    isLevelShow = false;
    isLoadingADShow = false;
    next_level.clear();
    show(gamePlayDialogue, true);
    show(pauseDialogue, false);
    show(completeDialogue, false);
    show(failedDialogue, false);
    invoke("find_player_car", 0.1f, [this] { find_player_car(); });
    Hide_smallBanner();
}

// Runs 0.1 s after start and queues remove_comp for 2.4 s later, so the two steps end about 2.5 s
// into the level. Relies on enable_car having set current_car in awake.
void Game_Manager::find_player_car() {
    current_car->set_active(true);
    invoke("remove_comp", 2.4f, [this] { remove_comp(); });
    // Gives the vehicle a first spawn point, which checkpoints replace as it passes them.
    set_spawn_point(*current_car, start_check_point());
}

void Game_Manager::remove_comp() {
    // A timed level's clock is switched on here, not in start, so the lead-in is not charged to
    // the player. The Animator is optional.
    if (isTimeBased) isCount_Down = true;
    if (auto* animator = current_car->get_component<engine::Animator>()) engine::Engine::current().destroy(*animator);
}

// --- per-frame step ------------------------------------------------------------------------------

void Game_Manager::update() {
    auto& e = engine::Engine::current();
    // A player who turns to another window finds the level paused, as the pause button leaves it.
    const engine::Input& in = e.input();
    // Asked for only in Game_Play because onPauseClick flips isPause: a call while already paused
    // would clear the flag with the pause screen still up.
    if (in.focus_lost() && current_Status == GameStatus::Game_Play) onPauseClick();
    const bool playing = current_Status == GameStatus::Game_Play || current_Status == GameStatus::Game_Pause;
    // The pause control (P, a controller's Start) pauses and resumes as the back key does during play.
    const bool back = in.get_button_down(controls::kBack);
    // The pause control counts only during play or pause, while the back key also goes on to the
    // failed dialog below.
    if (back || (playing && in.get_button_down(controls::kPause))) {
        if (playing) {
            // Flipped first and then read: the first press gives true and pauses, the second gives
            // false and resumes. Status, clock flag, time scale and dialogs change together in
            // each branch and must stay in step.
            isPause = !isPause;
            if (isPause) {
                isCount_Down = false;
                current_Status = GameStatus::Game_Pause;
                engine::Time::set_time_scale(0);
                show(pauseDialogue, true);
                show(gamePlayDialogue, false);
                show(completeDialogue, false);
                show(failedDialogue, false);
            } else {
                isCount_Down = true;
                current_Status = GameStatus::Game_Play;
                engine::Time::set_time_scale(1);
                show(pauseDialogue, false);
                show(gamePlayDialogue, true);
                show(completeDialogue, false);
                show(failedDialogue, false);
                Hide_smallBanner();
            }
            level_links::button_sound();
        } else if (failedDialogue->active_in_hierarchy()) {
            // Backing out of the dialog sets Game_Failed, which the check further down picks up in
            // this same frame, so the dialog returns as the failure screen.
            show(failedDialogue, false);
            current_Status = GameStatus::Game_Failed;
            level_links::button_sound();
        }
    }
    ride_controls(in);

    if (current_Status == GameStatus::Game_Failed) {
        // Leaving Game_Failed at once keeps this block from running again next frame, which would
        // start another freeze sequence and request another interstitial.
        current_Status = GameStatus::Halt;
        isCount_Down = false;
        engine::Time::set_time_scale(0.2f);
        show(gamePlayDialogue, false);
        show(failedDialogue, true);
        level_links::request_interstitial();
        engine::log::debug("sb");
        start_time_scale();
        engine::AudioListener::set_volume(0);
    } else if (current_Status == GameStatus::Game_Complete) {
        // Set before the unlock and the reward for the same reason: if the status stayed
        // Game_Complete, the cash would be added on every frame.
        current_Status = GameStatus::Halt;
        isCount_Down = false;
        engine::Time::set_time_scale(0.2f);
        level_completed();
        level_reward();
        start_time_scale();
    }
}

// The HUD's buttons on keys and a controller: the camera, and back to the last checkpoint (the
// RESET button while riding, the RESPAWN button of the respawn offer).
void Game_Manager::ride_controls(const engine::Input& in) {
    // The reset control depends on the state: it repositions while riding and takes the revive
    // while that is on offer. In pause and in Halt neither control does anything.
    if (current_Status == GameStatus::Game_Play) {
        if (in.get_button_down(controls::kCamera)) switch_Camera();
        if (in.get_button_down(controls::kReset)) Reposition_Vehicle();
    } else if (current_Status == GameStatus::Game_Revive && in.get_button_down(controls::kReset)) {
        Revive_chance();
    }
}

void Game_Manager::start_time_scale() { start_sequence("timeScale", timeScale()); }

// --- completion ---------------------------------------------------------------------------------

void Game_Manager::finish_reached() {
    // Only these two states turn a finish away, so one reached while the revive offer is up still
    // completes the level. The work itself is left to update.
    if (current_Status == GameStatus::Game_Complete || current_Status == GameStatus::Halt) return;
    current_Status = GameStatus::Game_Complete;
}

void Game_Manager::level_completed() {
    isLoadingADShow = true;
    // The unlock is keyed by the active scene's name, so this has to run before the level scene is
    // left. Without stored progress it is skipped, but the completion screen still comes up.
    if (level_links::progress_exists()) level_links::unlock_next_level(engine::Engine::current().active_scene_name());
    show(gamePlayDialogue, false);
    show(completeDialogue, true);
    level_links::request_interstitial();
    engine::log::debug("cg");
    engine::AudioListener::set_volume(0);
}

// Pays on every call; what limits it to one payment per completion is the move to Halt in update.
// It also reads the active scene's name, so the level must still be loaded.
void Game_Manager::level_reward() {
    level_links::add_cash_and_save(level_reward_cash(engine::Engine::current().active_scene_name()));
}

// --- dialog buttons ------------------------------------------------------------------------------

void Game_Manager::onPauseClick() {
    isCount_Down = false;
    current_Status = GameStatus::Game_Pause;
    isPause = !isPause;
    if (isPause) {
        show(pauseDialogue, true);
        show(gamePlayDialogue, false);
        show(completeDialogue, false);
        show(failedDialogue, false);
        engine::AudioListener::set_volume(0);
        engine::Time::set_time_scale(0);
    }
    level_links::button_sound();
}

void Game_Manager::show_play_dialogues() {
    show(pauseDialogue, false);
    show(gamePlayDialogue, true);
    show(completeDialogue, false);
    show(failedDialogue, false);
}

// Sets each value outright where onPauseClick flips isPause, so a second call leaves the same
// state. It also restores the listener volume that onPauseClick silenced.
void Game_Manager::onResumeClick() {
    isCount_Down = true;
    current_Status = GameStatus::Game_Play;
    engine::Time::set_time_scale(1);
    isPause = false;
    show_play_dialogues();
    Hide_smallBanner();
    level_links::button_sound();
    engine::AudioListener::set_volume(1);
}

void Game_Manager::onMenuClick() {
    // A freeze sequence from the end screen may still be counting; left alone, it would set the
    // time scale back to 0 after the next line.
    stop_all_sequences();
    engine::Time::set_time_scale(1);
    isLevelShow = true;
    // onNextClick leaves this value as it is, so whatever was written to it since start reaches
    // the front end only by that route.
    next_level.clear();
    if (auto* panel = loading_panel.get()) panel->set_active(true);
    invoke("start_loading", 3.0f, [this] { start_loading(); });
    Hide_smallBanner();
    level_links::button_sound();
    // Sets the scale to 1 a second time some 51 frames on, which undoes a change made in between.
    // It must start after stop_all_sequences, or it would be stopped too.
    start_sequence("timeScale1", timeScale1());
}

void Game_Manager::onNextClick() {
    stop_all_sequences();
    engine::Time::set_time_scale(1);
    isLevelShow = true;
    if (auto* panel = loading_panel.get()) panel->set_active(true);
    invoke("start_loading", 3.0f, [this] { start_loading(); });
    Hide_smallBanner();
    start_sequence("timeScale1", timeScale1());
    level_links::button_sound();
}

// A menu that does not load leaves the player in the level with its dialogs, not under the loading
// panel.
void Game_Manager::start_loading() {
    // The failure callback may come after this object is gone, so it captures a Ref and checks it,
    // not a bare this pointer.
    engine::Ref<Game_Manager> self(this);
    engine::Engine::current().load_scene(menuLevelName, [self](const std::string& reason) {
        auto* gm = self.get();
        if (!gm) return;
        engine::log::error("the level could not be left: " + reason);
        if (auto* panel = gm->loading_panel.get()) panel->set_active(false);
    });
}

void Game_Manager::reset_time() {
    // The test comes first because only a level with a clock has a Timer to wind back. The count
    // is then switched on again, even if an end screen had stopped it.
    if (!isTimeBased) return;
    Timer::timer_instance->wind_back();
    isCount_Down = true;
}

void Game_Manager::Hide_smallBanner() { level_links::hide_small_banner(); }

// --- time-scale sequences --------------------------------------------------------------------------

// Counted in single-precision steps of 0.4: the count passes 20 on the 51st addition.
engine::Task Game_Manager::timeScale() {
    float i = 0;
    // Counts frames and not seconds, so it advances at any time scale: 51 frames last about 0.85 s
    // at 60 frames per second and 1.7 s at 30.
    while (i < 20) {
        i += 0.4f;
        co_await engine::next_frame();
    }
    // Overwrites whatever scale is set by then, so code that leaves the end screen early has to
    // stop this sequence first.
    engine::Time::set_time_scale(0);
}

engine::Task Game_Manager::timeScale1() {
    float i = 0;
    while (i < 20) {
        i += 0.4f;
        co_await engine::next_frame();
    }
    engine::Time::set_time_scale(1);
}

ENGINE_REGISTER_COMPONENT(Game_Manager) {
    // Scenes refer to the fields by these strings, so a member renamed in C++ should keep its
    // string or the scene's value no longer finds it.
    type.field("current_Status", &Game_Manager::current_Status)
        .field("menuLevelName", &Game_Manager::menuLevelName)
        .field("gamePlayDialogue", &Game_Manager::gamePlayDialogue)
        .field("pauseDialogue", &Game_Manager::pauseDialogue)
        .field("completeDialogue", &Game_Manager::completeDialogue)
        .field("failedDialogue", &Game_Manager::failedDialogue)
        .field("watchVideo_Button", &Game_Manager::watchVideo_Button)
        .field("watch_video_text", &Game_Manager::watch_video_text)
        .field("button_bg_image", &Game_Manager::button_bg_image)
        .field("control_switch_Button", &Game_Manager::control_switch_Button)
        .field("control_switch_sprites", &Game_Manager::control_switch_sprites)
        .field("loading_panel", &Game_Manager::loading_panel)
        .field("current_car", &Game_Manager::current_car)
        .field("all_vehicles", &Game_Manager::all_vehicles)
        .field("isRespawn", &Game_Manager::isRespawn)
        .field("isTimeBased", &Game_Manager::isTimeBased)
        .field("isCount_Down", &Game_Manager::isCount_Down)
        .field("loading_text", &Game_Manager::loading_text)
        .field("loading_text_repo", &Game_Manager::loading_text_repo);
    // The class-wide values, readable by --watch; a scene cannot set them.
    auto class_wide = [](const char* name) {
        // The generic second parameter lets one refusing setter serve the bool, string and int
        // properties. The name is captured so that the error says which one was being set.
        return [name](Game_Manager&, const auto&) {
            throw engine::FieldError(std::string(name) + " is class-wide and is not set from a scene");
        };
    };
    type.property<bool>("isPause", [](const Game_Manager&) { return Game_Manager::isPause; }, class_wide("isPause"))
        .property<bool>("isLevelShow", [](const Game_Manager&) { return Game_Manager::isLevelShow; },
                        class_wide("isLevelShow"))
        .property<bool>("isLoadingADShow", [](const Game_Manager&) { return Game_Manager::isLoadingADShow; },
                        class_wide("isLoadingADShow"))
        .property<std::string>("next_level", [](const Game_Manager&) { return Game_Manager::next_level; },
                               class_wide("next_level"))
        .property<int>("vehicle_control_number", [](const Game_Manager& g) { return g.control_number(); },
                       class_wide("vehicle_control_number"));
    // Registration makes these callable by name, so the strings are part of the interface as well.
    // A call made this way skips the state checks in update: level_reward, for one, pays at once.
    type.method("enable_car", &Game_Manager::enable_car)
        .method("find_player_car", &Game_Manager::find_player_car)
        .method("remove_comp", &Game_Manager::remove_comp)
        .method("onPauseClick", &Game_Manager::onPauseClick)
        .method("onResumeClick", &Game_Manager::onResumeClick)
        .method("onMenuClick", &Game_Manager::onMenuClick)
        .method("onNextClick", &Game_Manager::onNextClick)
        .method("start_loading", &Game_Manager::start_loading)
        .method("reset_time", &Game_Manager::reset_time)
        .method("level_completed", &Game_Manager::level_completed)
        .method("level_reward", &Game_Manager::level_reward)
        .method("finish_reached", &Game_Manager::finish_reached)
        .method("Hide_smallBanner", &Game_Manager::Hide_smallBanner)
        .method("onRestartClick", &Game_Manager::onRestartClick)
        .method("reset_all", &Game_Manager::reset_all)
        .method("respawn_vehicle", &Game_Manager::respawn_vehicle)
        .method("Respawn_dialogue", &Game_Manager::Respawn_dialogue)
        .method("hide_RepositionDialogue", &Game_Manager::hide_RepositionDialogue)
        .method("Revive_chance", &Game_Manager::Revive_chance)
        .method("Reposition_Vehicle", &Game_Manager::Reposition_Vehicle)
        .method("watch_videoTo_Revice", &Game_Manager::watch_videoTo_Revice)
        .method("tttjili", &Game_Manager::tttjili)
        .method("watch_videoTo_Reposition", &Game_Manager::watch_videoTo_Reposition)
        .method("grant_Reward_InGamePlay", &Game_Manager::grant_Reward_InGamePlay)
        .method("revive_video_watched", &Game_Manager::revive_video_watched)
        .method("reposition_video_watched", &Game_Manager::reposition_video_watched)
        .method("grant_revive_reward", &Game_Manager::grant_revive_reward)
        .method("granted_reposition", &Game_Manager::granted_reposition)
        .method("switch_control", &Game_Manager::switch_control)
        .method("switch_Camera", &Game_Manager::switch_Camera);
}

}  // namespace game
