#include "app/startup.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "app/data_folder.h"
#include "app/subsystems.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/quality.h"
#include "engine/platform/application.h"
#include "engine/platform/desktop_config.h"
#include "engine/platform/input_recorder.h"
#include "engine/platform/input_script.h"
#include "game/common/play_settings.h"
#include "game/course/autopilot.h"
#include "game/course/level_contract.h"
#include "game/frontend/store_manager.h"
#include "game/progress/data_utility.h"
#include "game/props/shortcuts.h"
#include "game/records/level_run.h"

namespace app {

namespace {

// Everything that can be refused is refused before a file is opened for writing: a bad option must
// not cost the trace of an earlier run, nor an input script that is also named as an output.
bool check_before_writing(const Options& o, const Platform& platform, std::string* error) {
    if (!o.watches.empty() && o.trace.empty()) {
        *error = "--watch needs --trace";
        return false;
    }
    for (auto& w : o.watches)
        if (!engine::Trace::check_watch(w, error)) return false;
    const std::pair<const char*, const std::string*> files[] = {
        {"--input", &o.input}, {"--trace", &o.trace}, {"--screenshot", &o.screenshot}, {"--stats", &o.stats},
        {"--record", &o.record}, {"--replay", &o.replay}};
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (!files[i].second->empty() && !files[j].second->empty() &&
                engine::same_file(*files[i].second, *files[j].second)) {
                *error = std::string(files[i].first) + " and " + files[j].first + " name the same file '" +
                         *files[j].second + "'";
                return false;
            }
    if (platform.windowless && !o.screenshot.empty()) {
        *error = "--screenshot needs a window of the game's own, and there is none here";
        return false;
    }
    return true;
}

}  // namespace

void Platform::tell(const std::string& why) const {
    if (say)
        say(why);
    else
        std::fprintf(stderr, "motocourse: %s\n", why.c_str());
}

std::optional<int> start_game(engine::Engine& engine, Options& options, Running& running, const Platform& platform) {
    engine::log::set_stderr_level(options.verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);
    std::string error;
    if (!check_before_writing(options, platform, &error)) {
        platform.tell(error);
        return 2;
    }

    const DataFolder data = find_data_folder(options.data);
    if (!data.found) {
        platform.tell(describe_missing(data));
        return options.data.empty() ? 1 : 2;
    }
    engine.set_content_roots({*data.found});
    engine::log::debug("data: " + data.found->string());
    // A run that follows another in the same process (a phone's activity started again) starts clean.
    engine::Application::clear_quit();
    engine::Application::set_screen_size(platform.screen.value_or(engine::Application::kDefaultScreen));

    // A check for authors: no window, no run, one line a fault, and the exit status says which.
    if (!options.check_scene.empty()) {
        auto faults = game::check_level_scene(engine, options.check_scene);
        for (auto& f : faults) std::printf("%s\n", f.text().c_str());
        if (faults.empty()) std::printf("%s: holds everything a level needs\n", options.check_scene.c_str());
        return faults.empty() ? 0 : 1;
    }

    // A replay is started as its run was: the scene, the vehicle and the frame times it gives, its
    // events as the input script, no host (the host's reports are among the events) and no records.
    if (!options.replay.empty()) {
        auto head = engine::read_replay_head(options.replay, &error);
        if (head && head->vehicle > kLastVehicle) error = "\"vehicle\" is a store vehicle number from 0 to 9";
        if (!head || !error.empty()) {
            platform.tell("replay '" + options.replay + "' cannot be played: " + error);
            return 2;
        }
        options.scene = head->scene;
        options.vehicle = head->vehicle;
        options.fps = head->fps;
        options.input = options.replay;
        options.host = "none";
        running.frame_times = std::move(head->frame_times);
        game::records::run_settings().replaying = true;
    }

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        if (!script) return 2;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    // A trace that cannot be written whole ends the run: it is the record the run was asked for.
    if (!options.trace.empty()) {
        running.trace = std::make_unique<engine::Trace>(engine, options.trace);
        if (!running.trace->ok()) {
            finish_trace(running, platform);
            return 1;
        }
        for (auto& w : options.watches) running.trace->add_watch(w);
    }

    game::settings::set_touch_device(platform.touch_screen);
    game::settings::attach(platform.keep_settings ? &engine::DesktopConfig::user() : nullptr);
    game::settings::load_controls(engine.input());

    if (!install_subsystems(engine, options, *data.found, platform)) return 1;
    game::install_shortcuts(engine);
    // After the devices, so that the rider's inputs are the frame's last word.
    if (options.autopilot) engine.add_subsystem(std::make_unique<game::Autopilot>(engine));
    game::records::run_settings().autopilot = options.autopilot;
    // Last, so that it keeps the frame's input as the game will read it.
    auto recorder = std::make_unique<engine::InputRecorder>(engine);
    recorder->set_fixed_fps(running.frame_times.empty() ? options.fps : std::nullopt);
    engine.add_subsystem(std::move(recorder));

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    running.vehicle = game::Store_Manager::current_vehicle_no;
    if (!engine.load_scene_now(options.scene)) return 1;
    // The menu's choice, made before the first frame is drawn: the store keeps it for later scenes.
    if (options.quality) {
        engine::Quality::set_level(*options.quality);
        if (game::data_utility::instance) game::data_utility::instance->quality_value = *options.quality;
    }
    return std::nullopt;
}

bool finish_trace(Running& running, const Platform& platform) {
    if (!running.trace || (running.trace->ok() && running.trace->close())) return true;
    platform.tell("the trace failed: " + running.trace->error());
    return false;
}

bool finish_record(engine::Engine& engine, const Options& options, const Running& running, const Platform& platform) {
    if (options.record.empty()) return true;
    auto* recorder = engine.subsystem<engine::InputRecorder>();
    if (!recorder) return true;
    std::string error;
    const std::string text = recorder->replay(options.scene, running.vehicle, 1, engine.frame_count());
    if (engine::write_file_atomic(options.record, text, &error)) return true;
    platform.tell("the replay was not written: " + error);
    return false;
}

}  // namespace app
