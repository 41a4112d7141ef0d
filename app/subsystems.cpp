#include "app/subsystems.h"

#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/desktop_host.h"
#include "engine/platform/host.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/host_overlay.h"
#include "engine/ui/ui_system.h"
#include "game/host/desktop_contract.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    // The window first: it pumps the devices before anything reads input, and shows the frame last.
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
    // The world of bodies and contacts runs headless as well: the game plays the same without a window.
    engine.add_subsystem(std::make_unique<engine::PhysicsWorld>(engine));
    // Widgets take input and run their handlers headless too; they draw once a window is up.
    engine.add_subsystem(std::make_unique<engine::UiSystem>(engine));
    // Headless runs have no audio device; sources keep their state and play nothing.
    engine.add_subsystem(options.headless ? engine::AudioSystem::without_device() : engine::AudioSystem::with_device());
    // The host last: it reads whether the run ended up headless when it shows an ad.
    if (options.host == "none") {
        engine.add_subsystem(std::make_unique<engine::NoneHost>());
    } else {
        engine.add_subsystem(std::make_unique<engine::DesktopHost>(engine, game::desktop_contract()));
        engine.add_subsystem(std::make_unique<engine::HostOverlay>(engine));
    }
}

}  // namespace app
