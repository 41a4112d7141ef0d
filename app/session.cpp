#include "app/session.h"

#include <cstdio>

#include "app/subsystems.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/input_script.h"
#include "engine/platform/window.h"
#include "game/frontend/store_manager.h"

namespace app {

std::unique_ptr<Session> Session::start(Options options, Platform platform, int* exit_code) {
    std::unique_ptr<Session> s(new Session());
    s->engine_ = std::make_unique<engine::Engine>();
    engine::Engine& engine = *s->engine_;
    engine.set_content_roots(std::move(platform.content_roots));
    // A run that follows another in the same process (a phone activity started again) starts clean.
    engine::Application::clear_quit();
    engine::Application::set_screen_size(platform.screen.value_or(engine::Application::kDefaultScreen));

    if (!options.trace.empty()) {
        s->trace_ = std::make_unique<engine::Trace>(engine, options.trace);
        *exit_code = 1;
        if (!s->trace_->ok()) return nullptr;
        *exit_code = 2;
        for (auto& w : options.watches)
            if (!s->trace_->add_watch(w)) return nullptr;
    } else if (!options.watches.empty()) {
        std::fprintf(stderr, "motocourse: --watch needs --trace\n");
        *exit_code = 2;
        return nullptr;
    }

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        *exit_code = 2;
        if (!script) return nullptr;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    // Hosts and widgets ask whether pictures are shown while they are set up; the window may still
    // fail to open, which makes the run headless after all.
    engine::Application::set_headless(options.headless || platform.windowless);
    install_subsystems(engine, options, platform);
    engine::Application::set_headless(options.headless || platform.windowless);

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    *exit_code = 1;
    if (!engine.load_scene_now(options.scene)) return nullptr;
    *exit_code = 0;
    s->options_ = std::move(options);
    return s;
}

Session::~Session() = default;

void Session::frame(float real_seconds) {
    engine_->frame(options_.fps ? 1.0f / *options_.fps : real_seconds);
    ++frames_run_;
}

bool Session::finished() const {
    return engine::Application::quit_requested() || (options_.frames > 0 && frames_run_ >= options_.frames);
}

int Session::finish() {
    if (options_.screenshot.empty()) return 0;
    if (auto* window = engine_->subsystem<engine::Window>()) return window->save_last_frame(options_.screenshot) ? 0 : 1;
    engine::log::info("headless run: nothing to capture for --screenshot " + options_.screenshot);
    return 0;
}

}  // namespace app
