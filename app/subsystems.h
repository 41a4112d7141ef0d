#pragma once
// The engine's parts that the executable switches on: one place, so that each area adds its line.

#include <filesystem>

#include "app/options.h"
#include "engine/core/engine.h"

namespace app {

struct Platform;

// Adds the subsystems before the first scene loads. `options.headless` is set here when no display
// can be had and the run may go on without one. False, after saying why, when the run cannot go
// on: no display for a run that would never end, no picture for --screenshot.
bool install_subsystems(engine::Engine& engine, Options& options, const std::filesystem::path& data,
                        const Platform& platform);

// Keeps the window's place, size and fullscreen for the next start (the "window" settings).
void remember_window(engine::Engine& engine);

}  // namespace app
