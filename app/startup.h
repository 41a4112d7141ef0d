#pragma once
// The game's start-up, shared by every program that runs it: the data folder, the trace and its
// watches, the input script, the subsystems, the chosen vehicle and the first scene.

#include <memory>
#include <optional>

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"

namespace app {

struct Running {
    std::unique_ptr<engine::Trace> trace;
};

// Starts the game in `engine` as `options` ask. Nullopt when it is running; otherwise the exit status
// to stop with, after the reason was said.
std::optional<int> start_game(engine::Engine& engine, Options& options, Running& running);

// Closes the trace, if there is one. False, after saying why, when it could not be written whole.
bool finish_trace(Running& running);

}  // namespace app
