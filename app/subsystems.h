#pragma once
// The engine's parts that the executable switches on: one place, so that each area adds its line.

#include "app/options.h"
#include "engine/core/engine.h"

namespace app {

// Adds the subsystems before the first scene loads. `options.headless` may be set here when no
// display can be had.
void install_subsystems(engine::Engine& engine, Options& options);

}  // namespace app
