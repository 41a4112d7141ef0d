/*
 * Runs the clock of a level attempt and turns its finish into a result, a medal, a record and
 * saved files. Fixed steps start the run, count it and end it; each rendered frame records a pose,
 * moves the ghost and redraws the HUD. The step count is the common time base of clock, poses and
 * ghost. Every callback first checks for a restart, so that nothing of the old attempt leaks into
 * the new one.
 */
#include "game/records/level_run.h"

#include <cmath>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/input_recorder.h"
#include "game/level/game_manager.h"
#include "game/level/level_links.h"
#include "game/records/level_badges.h"

namespace game::records {

namespace {

// An hour's ride at 60 frames a second; a longer run keeps no ghost.
constexpr size_t kMaxPoses = 216'000;

// The text fields are optional in a scene; an absent one is passed over.
void set(engine::Ref<engine::Text>& label, const std::string& text) {
    if (auto* t = label.get()) t->text = text;
}

// Writes a file, creating its folder first. A folder that can't be made is not reported by itself,
// because the write then fails and logs the reason.
bool write_beside(const std::filesystem::path& file, const std::string& text, const char* what) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    if (engine::write_file_atomic(file, text, &error)) return true;
    engine::log::error(std::string(what) + " not saved: " + error);
    return false;
}

}  // namespace

// One instance for the whole process, created on first use; the ghost switch writes to the same
// one.
RunSettings& run_settings() {
    static RunSettings settings;
    return settings;
}

void LevelRun::awake() {
    instance.reset(this);
    level_ = engine::Engine::current().active_scene_name();
}

void LevelRun::on_destroy() {
    // Clears the shared reference only while it still points here, so a run that has already taken
    // its place is kept.
    if (instance.get() == this) instance.reset();
}

// The order matters: the restart count is noted first so that earlier restarts don't look like new
// ones, and begin_run looks up the best run, which spawn_ghost needs.
void LevelRun::start() {
    manager_.reset(Game_Manager::instance.get());
    if (auto* gm = manager_.get()) restarts_seen_ = gm->run_tally().restarts;
    begin_run();
    spawn_ghost();
    show_clock();
}

// Null until there is a manager with an active vehicle; the run can't start and no pose is taken
// while it is.
engine::SceneObject* LevelRun::bike() const {
    auto* gm = manager_.get();
    auto* car = gm ? gm->current_car.get() : nullptr;
    return car && car->active_in_hierarchy() ? car : nullptr;
}

// Derived from the step count alone and rounded to the nearest hundredth. With a fixed step of
// 0.02 s, for example, 1562 steps give 3124, shown as 0:31.24.
int LevelRun::hundredths() const {
    return static_cast<int>(std::lround(static_cast<double>(steps_) * engine::Time::kFixedDeltaTime * 100.0));
}

int LevelRun::faults() const {
    auto* gm = manager_.get();
    return gm ? gm->run_tally().respawns + gm->run_tally().repositions : 0;
}

// Resets the attempt's state. The ghost is left alone: with the step count back at 0, it rides
// again from its start.
void LevelRun::begin_run() {
    running_ = finished_ = new_best_ = false;
    steps_ = 0;
    track_ = {};
    track_.level = level_;
    result_ = {};
    had_best_ = false;
    if (!run_settings().replaying)
        if (const Result* best = RecordBook::user().best(level_)) {
            // A copy, so the completion screen can still name the old time after this run has
            // replaced the record.
            previous_best_ = *best;
            had_best_ = true;
        }
}

// Detects a restart by a changed count in the manager's tally, and so needs no call from it. It
// runs at the top of each callback because whichever comes first after the restart must already
// see a fresh run.
void LevelRun::notice_restart() {
    auto* gm = manager_.get();
    if (!gm || gm->run_tally().restarts == restarts_seen_) return;
    restarts_seen_ = gm->run_tally().restarts;
    begin_run();
}

void LevelRun::fixed_update() {
    notice_restart();
    auto* gm = manager_.get();
    // A finished run stays frozen until a restart clears finished_.
    if (!gm || finished_) return;
    if (!running_) {
        // The run starts with the first step the bike is out on the course.
        if (!bike() || gm->current_Status != GameStatus::Game_Play) return;
        running_ = true;
    }
    // The finish was touched in the step before this one.
    if (gm->current_Status == GameStatus::Game_Complete) {
        finish();
        return;
    }
    // The step that starts the run is counted too, so recorded poses begin at step 1 or later.
    // Once running, any status but Game_Complete keeps the clock going.
    ++steps_;
}

// A second way to the finish: if the completion dialogue is already showing, the run ends here
// without waiting for another fixed step. The finished_ flag keeps the two ways from both firing.
void LevelRun::update() {
    notice_restart();
    if (running_ && !finished_)
        if (auto* gm = manager_.get(); gm && gm->completeDialogue.get() && gm->completeDialogue->active_in_hierarchy())
            finish();
    show_clock();
}

void LevelRun::late_update() {
    notice_restart();
    // Recorded under the current step count, so frames between two fixed steps share a step.
    // Without an active bike the frame leaves a gap, which pose_at later bridges by blending.
    if (running_ && !finished_)
        if (auto* b = bike(); b && track_.poses.size() < kMaxPoses) track_.poses.push_back(pose_of(b->transform(), steps_));
    // Called on every frame, also before the start and after the finish. At step 0 a ghost
    // recorded here waits at its first pose.
    if (auto* g = ghost_.get()) g->show_step(steps_);
}

void LevelRun::show_clock() {
    const std::string clock = format_time(hundredths());
    // The clock's text is set only when the shown hundredth has changed.
    if (clock != shown_clock_) {
        shown_clock_ = clock;
        set(clock_text, clock);
    }
    set(faults_text, "Faults " + std::to_string(faults()));
    set(best_text, had_best_ ? "Best " + format_time(previous_best_.hundredths) : "");
}

// Closes the run once. The flags change first, then the result is filled in completely, because
// the record, the saved files and the screen all read it.
void LevelRun::finish() {
    finished_ = true;
    running_ = false;
    result_.hundredths = hundredths();
    result_.faults = faults();
    result_.vehicle = level_links::chosen_vehicle();
    result_.date = date_now();
    // Without medal times, or with times that don't make sense, the medal stays None.
    if (auto* medals = engine::Engine::current().find_object_of_type<MedalTimes>(); medals && medals->fault().empty())
        result_.medal = medal_for(result_.hundredths, medals->limits());
    track_.vehicle = result_.vehicle;
    track_.hundredths = result_.hundredths;
    engine::log::debug("run: " + level_ + " finished in " + format_time(result_.hundredths) + " with " +
                       std::to_string(result_.faults) + " faults, medal " + medal_name(result_.medal));
    if (!run_settings().replaying) {
        if (!run_settings().autopilot) {
            // Only a run the player rode is offered. With the autopilot new_best_ stays false, so
            // the call below saves just the last replay.
            new_best_ = RecordBook::user().offer(level_, result_);
            if (new_best_) engine::log::info("records: a personal best on " + level_ + ", " + format_time(result_.hundredths));
        }
        save_run_files(new_best_);
    }
    show_result();
}

// Writes the files of a finished run, and nothing when the record book is not attached. Each write
// stands alone: one that fails is logged and the others still go ahead.
void LevelRun::save_run_files(bool best) {
    RecordBook& book = RecordBook::user();
    if (!book.attached()) return;
    auto& e = engine::Engine::current();
    if (auto* recorder = e.subsystem<engine::InputRecorder>()) {
        // The level's replay from its first frame, a restart and all: played from the level's load,
        // the run is the same.
        const std::string replay = recorder->replay(level_, result_.vehicle, recorder->scene_first_frame(), e.frame_count());
        write_beside(book.last_replay_file(level_), replay, "replay");
        if (best) write_beside(book.best_replay_file(level_), replay, "replay");
    }
    // A track that has reached the limit may have been cut short, so it is not saved as a ghost.
    if (best && track_.poses.size() < kMaxPoses) write_beside(book.ghost_file(level_), track_.to_text(), "ghost");
}

void LevelRun::show_result() {
    set(result_time_text, "Time " + format_time(result_.hundredths));
    set(result_faults_text, "Faults " + std::to_string(result_.faults));
    set(result_cash_text, "Cash paid " + std::to_string(level_reward_cash(level_)));
    // Replay is tested before autopilot, so a run that is both reads as a replay.
    if (run_settings().replaying)
        set(result_best_text, "Replay");
    else if (run_settings().autopilot)
        set(result_best_text, "Autopilot: no record kept");
    else if (new_best_)
        set(result_best_text, had_best_ ? "New personal best! (was " + format_time(previous_best_.hundredths) + ")"
                                        : "New personal best!");
    else
        set(result_best_text, "Personal best " + format_time(previous_best_.hundredths));
    if (auto* t = result_medal_text.get()) {
        auto* medals = engine::Engine::current().find_object_of_type<MedalTimes>();
        // The bronze time is quoted as a target only if the level's times are valid; otherwise a
        // run without a medal leaves this text empty.
        const bool has_medals = medals && medals->fault().empty();
        if (result_.medal != Medal::None)
            t->text = std::string(medal_label(result_.medal)) + " MEDAL";
        else if (has_medals)
            t->text = "No medal: bronze is " + format_time(static_cast<int>(std::lround(medals->bronze * 100.0)));
        else
            t->text.clear();
        t->color = medal_colour(result_.medal);
    }
}

// Creates the ghost only for a played level that has a best run and a readable track of the same
// level. Each failure just leaves the level without a ghost.
void LevelRun::spawn_ghost() {
    if (run_settings().replaying || !run_settings().ghost || !had_best_) return;
    const auto file = RecordBook::user().ghost_file(level_);
    std::error_code ec;
    // A best run may have no ghost file, so its absence passes without a warning.
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    std::string error;
    auto track = GhostTrack::load(file, &error);
    if (!track || track->level != level_ || track->poses.empty()) {
        engine::log::warning("ghost '" + file.string() + "' is not used: " + (track ? "it is of another level" : error));
        return;
    }
    auto& e = engine::Engine::current();
    // The first pose is read here, before the track is moved into the rider below.
    engine::SceneObject* obj = e.instantiate(ghost_prefab, track->poses.front().position, track->poses.front().rotation);
    if (!obj) return;
    auto* rider = obj->get_component<GhostRider>();
    // The prefab need not carry a GhostRider; one is added when it is missing.
    if (!rider) rider = &obj->add_component<GhostRider>();
    rider->set_track(std::move(*track));
    ghost_.reset(rider);
}

ENGINE_REGISTER_COMPONENT(LevelRun) {
    type.field("clock_text", &LevelRun::clock_text)
        .field("faults_text", &LevelRun::faults_text)
        .field("best_text", &LevelRun::best_text)
        .field("result_time_text", &LevelRun::result_time_text)
        .field("result_faults_text", &LevelRun::result_faults_text)
        .field("result_cash_text", &LevelRun::result_cash_text)
        .field("result_best_text", &LevelRun::result_best_text)
        .field("result_medal_text", &LevelRun::result_medal_text)
        .field("ghost_prefab", &LevelRun::ghost_prefab);
    // Makes a setter that refuses the value, so these properties can be read by name but not set
    // from a scene. It keeps only the pointer to the name, which is why string literals are
    // passed.
    auto read_only = [](const char* name) {
        return [name](LevelRun&, const auto&) { throw engine::FieldError(std::string(name) + " is not set from a scene"); };
    };
    type.property<int>("hundredths", [](const LevelRun& r) { return r.hundredths(); }, read_only("hundredths"))
        .property<int>("faults", [](const LevelRun& r) { return r.faults(); }, read_only("faults"))
        .property<bool>("finished", [](const LevelRun& r) { return r.finished(); }, read_only("finished"));
}

}  // namespace game::records
