#include "app/subsystems.h"

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    if (!options.headless) {
        if (auto window = engine::Window::open(engine, "Moto Course")) {
            engine::Window& w = *window;
            if (!options.screenshot.empty()) w.keep_last_frame(true);
            engine.add_subsystem(std::move(window));
            engine.add_subsystem(std::make_unique<engine::Renderer>(w));
        } else {
            engine::log::warning("no display: running headless");
            options.headless = true;
        }
    }
}

}  // namespace app
