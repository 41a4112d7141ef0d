#include "app/startup.h"

#include <cstdio>

#include "app/data_folder.h"
#include "app/subsystems.h"
#include "engine/core/log.h"
#include "engine/platform/input_script.h"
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

    if (!options.trace.empty()) {
        running.trace = std::make_unique<engine::Trace>(engine, options.trace);
        if (!running.trace->ok()) return 1;
        for (auto& w : options.watches)
            if (!running.trace->add_watch(w)) return 2;
    } else if (!options.watches.empty()) {
        std::fprintf(stderr, "motocourse: --watch needs --trace\n");
        return 2;
    }

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        if (!script) return 2;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    if (!install_subsystems(engine, options, *data.found)) return 1;

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    if (!engine.load_scene_now(options.scene)) return 1;
    return std::nullopt;
}

}  // namespace app
