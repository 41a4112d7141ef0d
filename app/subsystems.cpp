#include "app/subsystems.h"

#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/ui/ui_system.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    // Widgets take input and run their handlers headless too; they draw once a window is up.
    engine.add_subsystem(std::make_unique<engine::UiSystem>(engine));
    // Headless runs have no audio device; sources keep their state and play nothing.
    engine.add_subsystem(options.headless ? engine::AudioSystem::without_device() : engine::AudioSystem::with_device());
}

}  // namespace app
