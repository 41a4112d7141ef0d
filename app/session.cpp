#include "app/session.h"

#include <iterator>
#include <utility>

#include "app/subsystems.h"
#include "engine/core/output_file.h"
#include "engine/platform/application.h"
#include "engine/platform/input_script.h"
#include "engine/platform/window.h"
#include "game/frontend/store_manager.h"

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
        {"--input", &o.input}, {"--trace", &o.trace}, {"--screenshot", &o.screenshot}};
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (!files[i].second->empty() && !files[j].second->empty() &&
                engine::same_file(*files[i].second, *files[j].second)) {
                *error = std::string(files[i].first) + " and " + files[j].first + " name the same file '" +
                         *files[j].second + "'";
                return false;
            }
    if (!o.screenshot.empty() && (o.headless || platform.windowless)) {
        *error = o.headless ? "--screenshot needs a window, and --headless has none"
                            : "--screenshot needs a window, and the game draws none here";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Session> Session::start(Options options, Platform platform, int* exit_code, std::string* error) {
    error->clear();
    *exit_code = 2;
    if (!check_before_writing(options, platform, error)) return nullptr;

    std::unique_ptr<Session> s(new Session());
    s->engine_ = std::make_unique<engine::Engine>();
    engine::Engine& engine = *s->engine_;
    engine.set_content_roots(std::move(platform.content_roots));
    // A run that follows another in the same process (a phone activity started again) starts clean.
    engine::Application::clear_quit();
    engine::Application::set_screen_size(platform.screen.value_or(engine::Application::kDefaultScreen));

    if (!options.input.empty()) {
        auto script = engine::InputScript::load(options.input);
        if (!script) return nullptr;
        engine.add_subsystem(std::make_unique<engine::InputScriptPlayer>(engine, std::move(*script)));
    }

    // A trace that cannot be written whole ends the run: it is the record the run was asked for.
    *exit_code = 1;
    if (!options.trace.empty()) {
        s->trace_ = std::make_unique<engine::Trace>(engine, options.trace);
        if (!s->trace_->ok()) {
            *error = "the trace failed: " + s->trace_->error();
            return nullptr;
        }
        for (auto& w : options.watches) s->trace_->add_watch(w);
    }

    // Hosts and widgets ask whether pictures are shown while they are set up; the window may still
    // fail to open, which makes the run headless after all.
    engine::Application::set_headless(options.headless || platform.windowless);
    install_subsystems(engine, options, platform);
    engine::Application::set_headless(options.headless || platform.windowless);
    if (!options.screenshot.empty() && !engine.subsystem<engine::Window>()) {
        *error = "--screenshot needs a window, and there is no display";
        return nullptr;
    }

    // The store's choice, as if the player had picked this vehicle before the level.
    if (options.vehicle) game::Store_Manager::current_vehicle_no = *options.vehicle;
    if (!engine.load_scene_now(options.scene)) return nullptr;
    *exit_code = 0;
    s->options_ = std::move(options);
    return s;
}

Session::~Session() = default;

void Session::frame(float real_seconds) {
    if (finished()) return;
    engine_->frame(options_.fps ? 1.0f / *options_.fps : real_seconds);
    ++frames_run_;
    if (trace_ && !trace_->ok()) error_ = "the trace failed: " + trace_->error();
}

bool Session::finished() const {
    return !error_.empty() || engine::Application::quit_requested() ||
           (options_.frames > 0 && frames_run_ >= options_.frames);
}

int Session::finish() {
    if (!error_.empty()) return 1;
    if (!options_.screenshot.empty() && !engine_->subsystem<engine::Window>()->save_last_frame(options_.screenshot))
        return 1;
    if (trace_ && !trace_->close()) {
        error_ = "the trace failed: " + trace_->error();
        return 1;
    }
    return 0;
}

}  // namespace app
