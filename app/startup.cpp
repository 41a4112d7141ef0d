#include "app/startup.h"

#include <cstdio>

#include "app/data_folder.h"
#include "app/subsystems.h"
#include "engine/core/log.h"
#include "engine/platform/input_script.h"
#include "game/course/autopilot.h"
#include "game/course/level_contract.h"
#include "game/frontend/store_manager.h"

namespace app {

std::optional<int> start_game(engine::Engine& engine, Options& options, Running& running) {
    engine::log::set_stderr_level(options.verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);

    const DataFolder data = find_data_folder(options.data);
    if (!data.found) {
        std::fprintf(stderr, "motocourse: %s\n", describe_missing(data).c_str());
        return options.data.empty() ? 1 : 2;
    }
    engine.set_content_roots({*data.found});
    engine::log::debug("data: " + data.found->string());

    // A check for authors: no window, no run, one line a fault, and the exit status says which.
    if (!options.check_scene.empty()) {
        auto faults = game::check_level_scene(engine, options.check_scene);
        for (auto& f : faults) std::printf("%s\n", f.text().c_str());
        if (faults.empty()) std::printf("%s: holds everything a level needs\n", options.check_scene.c_str());
        return faults.empty() ? 0 : 1;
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
            finish_trace(running);
            return 1;
        }
        for (auto& w : options.watches) running.trace->add_watch(w);
    }

    if (!install_subsystems(engine, options, *data.found)) return 1;
    // After the devices, so that the rider's inputs are the frame's last word.
    if (options.autopilot) engine.add_subsystem(std::make_unique<game::Autopilot>(engine));

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    if (!engine.load_scene_now(options.scene)) return 1;
    return std::nullopt;
}

bool finish_trace(Running& running) {
    if (!running.trace || (running.trace->ok() && running.trace->close())) return true;
    std::fprintf(stderr, "motocourse: the trace failed: %s\n", running.trace->error().c_str());
    return false;
}

}  // namespace app
