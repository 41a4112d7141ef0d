#include "app/subsystems.h"

#include <memory>

#include "engine/ui/ui_system.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    (void)options;
    // Widgets take input and run their handlers headless too; they draw once a window is up.
    engine.add_subsystem(std::make_unique<engine::UiSystem>(engine));
}

}  // namespace app
