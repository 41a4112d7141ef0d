#pragma once
// The level controller: one on the object "Game_Manager" of every level scene. It picks and
// activates the chosen vehicle, owns the level state and the four dialogs (HUD, pause, complete,
// failed), the back key, the time scale and the listener volume during play, completion with its
// unlock and reward, failure, the respawn offer, reposition, restart in place, the video rewards and
// the steering-mode and camera switches. Its class-wide values hand the outcome of a level over to
// the front end after the level scene is gone.

#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/common/level_handover.h"
#include "game/rules/level_play.h"

namespace engine {
class Input;
}

namespace game {

class Game_Manager final : public LevelPlay {
    ENGINE_COMPONENT(Game_Manager)
public:
    // --- class-wide ------------------------------------------------------------------------------
    static engine::Ref<Game_Manager> instance;  // the controller of the loaded level
    static bool isPause;                        // toggled by the pause button and the back key
    // The hand-over values of game/common/level_handover.h under the controller's names: they
    // outlive the level scene.
    static inline bool& isLevelShow = handover::isLevelShow;
    static inline bool& isLoadingADShow = handover::isLoadingADShow;
    static inline std::string& next_level = handover::next_level;

    // --- scene fields, in declaration order --------------------------------------------------------
    GameStatus current_Status = GameStatus::Game_Play;
    std::string menuLevelName = "menu";  // scene loaded by the menu and next buttons
    engine::Ref<engine::SceneObject> gamePlayDialogue;
    engine::Ref<engine::SceneObject> pauseDialogue;
    engine::Ref<engine::SceneObject> completeDialogue;
    engine::Ref<engine::SceneObject> failedDialogue;  // also the respawn offer
    engine::Ref<engine::SceneObject> watchVideo_Button;
    engine::Ref<engine::Text> watch_video_text;       // may be absent
    engine::Ref<engine::SceneObject> button_bg_image;  // shown only with on-screen buttons
    engine::Ref<engine::Image> control_switch_Button;
    std::vector<engine::Asset<engine::Sprite>> control_switch_sprites;  // buttons, tilt, wheel
    engine::Ref<engine::SceneObject> loading_panel;  // may be absent
    engine::Ref<engine::SceneObject> current_car;
    std::vector<engine::Ref<engine::SceneObject>> all_vehicles;  // by the store's vehicle number
    bool isRespawn = true;     // a respawn request is accepted
    bool isTimeBased = false;  // the level has a clock (set by the clock)
    bool isCount_Down = false; // the clock is running
    engine::Ref<engine::Text> loading_text;       // "Loading" label of the revive offer
    engine::Ref<engine::Text> loading_text_repo;  // "Loading" label of the reposition offer

    // --- engine moments ----------------------------------------------------------------------------
    void awake() override;      // creation
    void on_enable() override;
    void start() override;      // level start
    void update() override;     // per-frame step

    // --- level play core ---------------------------------------------------------------------------
    void enable_car();
    void find_player_car();
    void remove_comp();
    void onPauseClick();
    void onResumeClick();
    void onMenuClick();
    void onNextClick();
    void start_loading();
    void reset_time();
    void level_completed();
    void level_reward();
    void Hide_smallBanner();
    engine::Task timeScale();   // slow motion, then freeze
    engine::Task timeScale1();  // the same count, then normal time

    // A vehicle reached the finish: the level completes on the next per-frame step. Once per run: a
    // finish while the level is already complete or its failure or completion screen is up (Halt)
    // is ignored, so a bike that bounces on through the finish neither pays twice nor freezes the
    // time scale again after the player has left the completion screen.
    void finish_reached() override;

    // --- failure, respawn, reposition, restart -----------------------------------------------------
    void onRestartClick();
    void reset_all();
    void respawn_vehicle() override;
    void Respawn_dialogue(bool status);
    bool isReposition_dialogue();
    void hide_RepositionDialogue();
    void Revive_chance();
    void Reposition_Vehicle();
    void watch_videoTo_Revice();
    void tttjili();
    void watch_videoTo_Reposition();
    void grant_Reward_InGamePlay();
    // The host's report of a watched video: the revive video arms the revive (tttjili) and grants
    // it, the reposition video grants the reposition it armed.
    void revive_video_watched();
    void reposition_video_watched();
    void grant_revive_reward();
    void granted_reposition();
    void switch_control();
    void switch_Camera();
    engine::Task isRespawnDelay();     // re-arms respawn requests 50 frames on
    engine::Task loadingVideo_text();  // the "Loading" label animation

    GameStatus status() const override { return current_Status; }
    void set_status(GameStatus status) override { current_Status = status; }

    // What the run has cost so far, for the run clock: respawns and repositions since the level
    // started or was last restarted, and how many restarts there were (each one begins a new run).
    struct RunTally {
        int respawns = 0;
        int repositions = 0;
        int restarts = 0;
    };
    const RunTally& run_tally() const { return tally_; }

    // Read-only views of the private state, for the HUD and for tests.
    int control_number() const { return vehicle_control_number; }
    bool respawn_armed_for_revive() const { return isRespawnCheckPoint; }

private:
    void set_loading_text(engine::Ref<engine::Text>& tex, const std::string& st);
    void ride_controls(const engine::Input& in);
    void show_play_dialogues();
    void start_time_scale();

    int vehicle_control_number = 1;  // position in the steering-mode cycle
    engine::Ref<engine::Text> loading_;
    bool isRespawnCheckPoint = false;  // the armed video reward is a revive, else a reposition
    RunTally tally_;
};

// The cash a completed level pays (0 for scenes outside the table).
int level_reward_cash(const std::string& scene_name);

}  // namespace game
