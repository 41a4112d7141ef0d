// motocourse: the game, from the menu or from any scene, in a window or headless.

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/options.h"
#include "app/subsystems.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/input_script.h"
#include "engine/platform/window.h"
#include "game/frontend/store_manager.h"

int main(int argc, char** argv) {
    std::string error;
    auto parsed = app::parse_options(argc, argv, &error);
    if (!parsed) {
        if (error.empty()) return 0;
        std::fprintf(stderr, "motocourse: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    app::Options options = *parsed;

    engine::Engine engine;
    engine.set_content_roots({MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});

    std::unique_ptr<engine::Trace> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<engine::Trace>(engine, options.trace);
        if (!trace->ok()) return 1;
        for (auto& w : options.watches)
            if (!trace->add_watch(w)) return 2;
    } else if (!options.watches.empty()) {
        std::fprintf(stderr, "motocourse: --watch needs --trace\n");
        return 2;
    }

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        if (!script) return 2;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    engine::Application::set_headless(options.headless);
    app::install_subsystems(engine, options);
    engine::Application::set_headless(options.headless);

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    if (!engine.load_scene_now(options.scene)) return 1;

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    const float fixed_dt = options.fps ? 1.0f / *options.fps : 0.0f;
    for (long long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (engine::Application::quit_requested()) break;
        auto now = clock::now();
        float real_dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.frame(options.fps ? fixed_dt : real_dt);
        // A headless run at real time still paces itself like a 60 Hz display.
        if (options.headless && !options.fps) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }

    if (!options.screenshot.empty()) {
        if (auto* window = engine.subsystem<engine::Window>()) {
            if (!window->save_last_frame(options.screenshot)) return 1;
        } else {
            engine::log::info("headless run: nothing to capture for --screenshot " + options.screenshot);
        }
    }
    return 0;
}
