// motocourse: the game, from the menu or from any scene, in a window or headless.

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/frame_stats.h"
#include "app/options.h"
#include "app/startup.h"
#include "app/subsystems.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/user_folders.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "game/records/ghost_switch.h"
#include "game/records/record_book.h"

int main(int argc, char** argv) {
    std::string error;
    auto parsed = app::parse_options(argc, argv, &error);
    if (!parsed) {
        if (error.empty()) return 0;
        std::fprintf(stderr, "motocourse: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    app::Options options = *parsed;
    engine::user_folders::set_program_name("motocourse");

    engine::Engine engine;
    app::Running running;
    if (auto status = app::start_game(engine, options, running)) return *status;
    // The player's personal bests, replays and ghosts, read before the first frame of a level.
    game::records::RecordBook::user().attach(engine::user_folders::data());
    game::records::load_ghost_setting();

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    const float fixed_dt = options.fps ? 1.0f / *options.fps : 0.0f;
    app::FrameStats stats;
    for (long long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (engine::Application::quit_requested()) break;
        auto now = clock::now();
        float real_dt = std::chrono::duration<float>(now - last).count();
        last = now;
        const std::string scene = engine.active_scene_name();
        const auto played = static_cast<size_t>(frame);
        engine.frame(played < running.frame_times.size() ? running.frame_times[played]
                     : options.fps                        ? fixed_dt
                                                          : real_dt);
        if (!options.stats.empty()) {
            const auto* renderer = engine.subsystem<engine::Renderer>();
            stats.frame(scene, engine.active_scene_name(), std::chrono::duration<double>(clock::now() - now).count(),
                        renderer ? renderer->stats().render_scale : 1.0f);
        }
        // A trace that could not be written whole ends the run; finish_trace says why.
        if (running.trace && !running.trace->ok()) break;
        // A headless run at real time still paces itself like a 60 Hz display.
        if (options.headless && !options.fps) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }

    app::remember_window(engine);
    // Every run that asked for a picture has a window, on screen or off.
    if (!options.screenshot.empty() && !engine.subsystem<engine::Window>()->save_last_frame(options.screenshot))
        return 1;
    if (!app::finish_record(engine, options, running)) return 1;
    if (!options.stats.empty()) {
        std::string why;
        if (!stats.write(options.stats, &why)) {
            std::fprintf(stderr, "motocourse: %s\n", why.c_str());
            return 1;
        }
    }
    if (!app::finish_trace(running)) return 1;
    return 0;
}
