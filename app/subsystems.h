#pragma once
// The engine's parts that the game switches on: one place, so that each area adds its line.

#include "app/options.h"
#include "engine/core/engine.h"

namespace app {

struct Platform;

// Adds the subsystems before the first scene loads. `options.headless` is set here when no display
// can be had.
void install_subsystems(engine::Engine& engine, Options& options, const Platform& platform);

}  // namespace app
