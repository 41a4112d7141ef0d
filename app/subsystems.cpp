#include "app/subsystems.h"

namespace app {

void install_subsystems(engine::Engine& engine, Options& options) {
    (void)engine;
    (void)options;
}

}  // namespace app
