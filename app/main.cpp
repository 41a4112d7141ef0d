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
#include "engine/core/output_file.h"
#include "game/frontend/store_manager.h"

namespace {

// Everything that can be refused is refused before a file is opened for writing: a bad option must
// not cost the trace of an earlier run, nor an input script that is also named as an output.
bool check_before_writing(const app::Options& o, std::string* error) {
    if (!o.watches.empty() && o.trace.empty()) {
        *error = "--watch needs --trace";
        return false;
    }
    for (auto& w : o.watches)
        if (!engine::Trace::check_watch(w, error)) return false;
    const std::pair<const char*, const std::string*> files[] = {
        {"--input", &o.input}, {"--trace", &o.trace}, {"--screenshot", &o.screenshot}};
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (!files[i].second->empty() && !files[j].second->empty() &&
                engine::same_file(*files[i].second, *files[j].second)) {
                *error = std::string(files[i].first) + " and " + files[j].first + " name the same file '" +
                         *files[j].second + "'";
                return false;
            }
    if (o.headless && !o.screenshot.empty()) {
        *error = "--screenshot needs a window, and --headless has none";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = app::parse_options(argc, argv, &error);
    if (!parsed) {
        if (error.empty()) return 0;
        std::fprintf(stderr, "motocourse: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    app::Options options = *parsed;
    if (!check_before_writing(options, &error)) {
        std::fprintf(stderr, "motocourse: %s\n", error.c_str());
        return 2;
    }

    engine::Engine engine;
    engine.set_content_roots({MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        if (!script) return 2;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    // A trace that cannot be written whole ends the run: it is the record the run was asked for.
    std::unique_ptr<engine::Trace> trace;
    auto trace_failed = [&] {
        std::fprintf(stderr, "motocourse: the trace failed: %s\n", trace->error().c_str());
        return 1;
    };
    if (!options.trace.empty()) {
        trace = std::make_unique<engine::Trace>(engine, options.trace);
        if (!trace->ok()) return trace_failed();
        for (auto& w : options.watches) trace->add_watch(w);
    }

    engine::Application::set_headless(options.headless);
    app::install_subsystems(engine, options);
    engine::Application::set_headless(options.headless);
    if (!options.screenshot.empty() && !engine.subsystem<engine::Window>()) {
        std::fprintf(stderr, "motocourse: --screenshot needs a window, and there is no display\n");
        return 1;
    }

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
        if (trace && !trace->ok()) return trace_failed();
        // A headless run at real time still paces itself like a 60 Hz display.
        if (options.headless && !options.fps) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }

    if (!options.screenshot.empty() && !engine.subsystem<engine::Window>()->save_last_frame(options.screenshot))
        return 1;
    if (trace && !trace->close()) return trace_failed();
    return 0;
}
