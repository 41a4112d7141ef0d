#pragma once
// The run of a level: its clock and its faults on the HUD, its outcome on the completion screen, and
// what it leaves behind. One in every level (the shared level parts), beside the level controller.
//
// The clock counts the fixed steps of the simulation from the moment the bike is out on the course
// until the step it reaches the finish, so a run's time is the same at any frame rate and shows to
// the hundredth; it stands still while the level is paused and runs on through a respawn offer. It
// is separate from a timed level's countdown. Respawns and repositions are the run's faults. A
// restart in place begins a new run.
//
// At the finish the run is offered to the player's records (the fastest run of a level is its
// personal best), earns the level's medal (MedalTimes), and is saved as a replay; a new best also
// saves its poses for the ghost. A level with a personal best shows the ghost bike riding it.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/records/ghost.h"
#include "game/records/medals.h"
#include "game/records/record_book.h"

namespace game {
class Game_Manager;
}

namespace game::records {

// What a run in this process may do beyond being played.
struct RunSettings {
    bool ghost = true;       // show the ghost of the personal best
    bool replaying = false;  // the run is a replay: it is watched, not played, and changes no record
    // The autopilot rides: the run is not the player's, so it sets no personal best (its replay is
    // still kept as the level's last).
    bool autopilot = false;
};
RunSettings& run_settings();

class LevelRun final : public engine::Component {
    ENGINE_COMPONENT(LevelRun)
public:
    static inline engine::Ref<LevelRun> instance;  // the run of the loaded level

    // --- scene fields: the HUD --------------------------------------------------------------------
    engine::Ref<engine::Text> clock_text;   // "0:31.24"
    engine::Ref<engine::Text> faults_text;  // "Faults 1"
    engine::Ref<engine::Text> best_text;    // "Best 0:29.80" once the level has one; may be absent
    // --- scene fields: the completion screen (each may be absent) ---------------------------------
    engine::Ref<engine::Text> result_time_text;    // "Time 0:31.24"
    engine::Ref<engine::Text> result_faults_text;  // "Faults 1"
    engine::Ref<engine::Text> result_cash_text;    // "Cash paid 5000"
    engine::Ref<engine::Text> result_best_text;    // "New personal best!" or "Personal best 0:29.80"
    engine::Ref<engine::Text> result_medal_text;   // "GOLD", in the medal's colour
    std::string ghost_prefab = "ghost_bike";

    void awake() override;
    void start() override;
    void fixed_update() override;
    void update() override;
    void late_update() override;
    void on_destroy() override;

    // --- what the run is -------------------------------------------------------------------------
    bool running() const { return running_; }
    bool finished() const { return finished_; }
    long long steps() const { return steps_; }
    int hundredths() const;
    int faults() const;
    // The best before this run finished (empty when there was none), and the run's own result.
    const Result* previous_best() const { return had_best_ ? &previous_best_ : nullptr; }
    const Result& result() const { return result_; }
    bool new_best() const { return new_best_; }
    // The poses of this run so far, one a frame; the ghost of the level (nullptr without one).
    const GhostTrack& track() const { return track_; }
    GhostRider* ghost() const { return ghost_.get(); }

private:
    void notice_restart();
    void begin_run();
    void finish();
    void show_clock();
    void show_result();
    void spawn_ghost();
    void save_run_files(bool best);
    engine::SceneObject* bike() const;

    engine::Ref<Game_Manager> manager_;
    std::string level_;
    bool running_ = false;
    bool finished_ = false;
    long long steps_ = 0;
    int restarts_seen_ = 0;
    Result result_;
    Result previous_best_;
    bool had_best_ = false;
    bool new_best_ = false;
    GhostTrack track_;
    engine::Ref<GhostRider> ghost_;
    std::string shown_clock_;
};

}  // namespace game::records
