#include "app/subsystems.h"

#include "engine/audio/audio_system.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    // Headless runs have no audio device; sources keep their state and play nothing.
    engine.add_subsystem(options.headless ? engine::AudioSystem::without_device() : engine::AudioSystem::with_device());
}

}  // namespace app
