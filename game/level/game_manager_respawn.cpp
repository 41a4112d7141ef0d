// Failure, the respawn offer, reposition, restart in place, the video rewards and the steering-mode
// and camera switches of the level controller.

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/level/game_manager.h"
#include "game/level/level_links.h"
#include "game/level/level_vehicle.h"

namespace game {

// Runs the failure side of a level: it opens and closes the respawn offer, puts the vehicle back
// for a restart, revive or reposition, and steps the steering mode. Revive_chance places the bike
// at once, while the video routes wait for a callback that ends in grant_Reward_InGamePlay, which
// picks the reward by isRespawnCheckPoint. Timed work runs as sequences counted in frames;
// stop_all_sequences cancels them together, so a sequence that must survive has to be started
// after that call.
void Game_Manager::onRestartClick() {
    stop_all_sequences();
    engine::Time::set_time_scale(1);
    reset_all();
    start_sequence("timeScale1", timeScale1());
    level_links::button_sound();
    engine::AudioListener::set_volume(1);
}

void Game_Manager::reset_all() {
    engine::Time::set_time_scale(1);
    isPause = false;
    isLevelShow = false;
    isLoadingADShow = false;
    next_level.clear();
    show_play_dialogues();
    // The spawn point goes back to the start before the reset, or the bike would be placed at
    // whichever point was set last.
    set_spawn_point(*current_car, start_check_point());
    bike_reset_at_checkpoint(*current_car);
    // The restart count carries over while the other two counters return to zero: restarts 2
    // becomes 3.
    tally_ = {0, 0, tally_.restarts + 1};
    start_sequence("isRespawnDelay", isRespawnDelay());
    reset_time();
    current_Status = GameStatus::Game_Play;
    Hide_smallBanner();
}

// Not while the completion or failure screen owns the level: a bike that rides on past the finish
// gate and falls off the course must not open the respawn offer over the completion screen.
void Game_Manager::respawn_vehicle() {
    if (!isRespawn || current_Status == GameStatus::Halt || current_Status == GameStatus::Game_Complete) return;
    current_Status = GameStatus::Halt;
    isRespawn = false;
    // Timer::update returns early while this is false, so the level clock stands still behind the
    // offer.
    isCount_Down = false;
    Respawn_dialogue(true);
    watchVideo_Button->set_active(false);
    if (auto* label = watch_video_text.get()) label->text = "请等待.....";
}

// True opens the offer, false records the failure; both cancel running sequences and ask for an
// interstitial. fade_out passes false when its fill runs out and no offer is up.
void Game_Manager::Respawn_dialogue(bool status) {
    stop_all_sequences();
    if (status) {
        current_Status = GameStatus::Game_Revive;
        gamePlayDialogue->set_active(false);
    } else {
        current_Status = GameStatus::Game_Failed;
        stop_all_sequences();
        set_loading_text(loading_text, "");
    }
    failedDialogue->set_active(status);
    level_links::request_interstitial();
    engine::log::debug("111");
}

// Not a plain query: when the offer is visible it also asks for an interstitial. fade_out then
// calls hide_RepositionDialogue, which asks for none, so a fade-out makes one request on either
// branch.
bool Game_Manager::isReposition_dialogue() {
    if (!failedDialogue->active_in_hierarchy()) return false;
    level_links::request_interstitial();
    engine::log::debug("111");
    return true;
}

void Game_Manager::hide_RepositionDialogue() {
    engine::Time::set_time_scale(1);
    if (auto* dialog = failedDialogue.get()) dialog->set_active(false);
    current_Status = GameStatus::Game_Failed;
    stop_all_sequences();
}

void Game_Manager::Revive_chance() {
    start_sequence("isRespawnDelay", isRespawnDelay());
    bike_reset_at_checkpoint(*current_car);
    ++tally_.respawns;
    failedDialogue->set_active(false);
    gamePlayDialogue->set_active(true);
    reset_time();
}

void Game_Manager::Reposition_Vehicle() {
    bike_reset_position(*current_car);
    ++tally_.repositions;
    engine::Time::set_time_scale(1);
}

void Game_Manager::watch_videoTo_Revice() {
    level_links::request_revive_video(*this);
}

// Arms the revive reward by setting isRespawnCheckPoint, so it must run before
// grant_Reward_InGamePlay reads that flag.
void Game_Manager::tttjili() {
    stop_all_sequences();
    set_loading_text(loading_text, "");
    loading_ = loading_text;
    start_sequence("loadingVideo_text", loadingVideo_text());
    start_sequence("isRespawnDelay", isRespawnDelay());
    isRespawnCheckPoint = true;
}

// Asks the host for the rewarded video as the revive video does: a reposition that only armed itself
// was never granted.
void Game_Manager::watch_videoTo_Reposition() {
    // Selects the reposition branch for the video callback; a true left by an earlier revive would
    // send the vehicle to the checkpoint instead.
    isRespawnCheckPoint = false;
    stop_sequence("loadingVideo_text");
    set_loading_text(loading_text_repo, "");
    loading_ = loading_text_repo;
    set_loading_text(loading_text, "");
    start_sequence("loadingVideo_text", loadingVideo_text());
    level_links::request_reposition_video(*this);
}

void Game_Manager::revive_video_watched() {
    tttjili();
    grant_Reward_InGamePlay();
}

void Game_Manager::reposition_video_watched() { grant_Reward_InGamePlay(); }

void Game_Manager::grant_Reward_InGamePlay() {
    if (isRespawnCheckPoint)
        grant_revive_reward();
    else
        granted_reposition();
}

void Game_Manager::grant_revive_reward() {
    car_reset_at_checkpoint(*current_car);
    ++tally_.respawns;
    if (auto* label = loading_.get()) label->text.clear();
    failedDialogue->set_active(false);
    gamePlayDialogue->set_active(true);
    reset_time();
}

void Game_Manager::granted_reposition() {
    engine::Time::set_time_scale(1);
    bike_reset_position(*current_car);
    ++tally_.repositions;
    failedDialogue->set_active(false);
    gamePlayDialogue->set_active(true);
    if (auto* label = loading_.get()) label->text.clear();
    reset_time();
}

// Writes only to a label that is active in the hierarchy; an inactive one keeps its old text. tex
// must refer to a label.
void Game_Manager::set_loading_text(engine::Ref<engine::Text>& tex, const std::string& st) {
    if (tex->object().active_in_hierarchy()) tex->text = st;
}

// Applies the mode held before the press, then steps on: 0 gives buttons, 1 tilt, 2 the wheel, and
// 2 wraps to 0. The button background shows for mode 0 only.
void Game_Manager::switch_control() {
    const int n = vehicle_control_number;
    ++vehicle_control_number;
    auto sprite = [this](size_t i) {
        if (i < control_switch_sprites.size())
            control_switch_Button->sprite = control_switch_sprites[i];
        else
            engine::log::error("Game_Manager.control_switch_sprites has no entry " + std::to_string(i));
    };
    switch (n) {
        case 0:
            set_car_steering(*current_car, false, false);
            sprite(0);
            button_bg_image->set_active(true);
            break;
        case 1:
            set_car_steering(*current_car, true, false);
            sprite(1);
            button_bg_image->set_active(false);
            break;
        case 2:
            set_car_steering(*current_car, false, true);
            sprite(2);
            button_bg_image->set_active(false);
            vehicle_control_number = 0;
            break;
        default:
            break;
    }
}

void Game_Manager::switch_Camera() { switch_vehicle_camera(*current_car); }

// --- sequences -----------------------------------------------------------------------------------

// Half steps counted to 25: respawn requests are accepted again 50 frames after the start.
engine::Task Game_Manager::isRespawnDelay() {
    float i = 0;
    while (i < 25) {
        i += 0.5f;
        co_await engine::next_frame();
    }
    isRespawn = true;
}

engine::Task Game_Manager::loadingVideo_text() {
    int i = 0;
    // 51 passes: the text changes every third frame up to 34, reads "Video Not Found!" from 37 and
    // is cleared at 50.
    while (i <= 50) {
        ++i;
        const char* text = nullptr;
        switch (i) {
            case 1: case 13: case 25: text = "Loading"; break;
            case 4: case 16: case 28: text = "Loading."; break;
            case 7: case 19: case 31: text = "Loading.."; break;
            case 10: case 22: case 34: text = "Loading..."; break;
            case 37: text = "Video Not Found!"; break;
            case 50: text = ""; break;
            default: break;
        }
        // Null leaves the label as it is, while an empty string clears it. loading_ is read on
        // each write, so repointing it moves the text to the new label.
        if (text) set_loading_text(loading_, text);
        co_await engine::next_frame();
    }
    // Reached 51 frames after the start, one frame after an isRespawnDelay started alongside has
    // set isRespawn. A shorter loop could cancel that delay before it finishes.
    stop_all_sequences();
}

}  // namespace game
