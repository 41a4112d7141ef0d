#pragma once
// One run of the game from its options: the content roots, the trace and its watches, the input
// script, the engine's subsystems and host, the store's vehicle, the first scene; then frames until
// the player quits or --frames is reached. The desktop program and the phone library both start the
// game through here, so that they cannot drift apart.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/trace.h"
#include "engine/platform/host.h"

namespace app {

// What the program around the game provides.
struct Platform {
    // Where scenes, prefabs and generated assets are looked up, in order.
    std::vector<std::filesystem::path> content_roots;
    // Makes the host activity's side of the bridge; empty: the one `--host` names.
    std::function<std::unique_ptr<engine::Host>(engine::Engine&)> host;
    // The platform's own input device, taken before any other (the phone's touches and keys).
    std::function<std::unique_ptr<engine::Subsystem>(engine::Engine&)> input;
    // Never open a window, whatever the options say (a device whose surface the game cannot draw on),
    // but keep the audio device unless the options ask for a headless run.
    bool windowless = false;
    // The size of the screen the widgets fill and touches land on when there is no window.
    std::optional<engine::Vec2> screen;
};

class Session {
public:
    // Starts the run. Everything the options can be refused for is refused before any file is
    // opened for writing. On failure returns nullptr and sets `exit_code` (1: the run could not
    // start, for instance a missing scene or an unwritable trace; 2: the options do not make sense)
    // and `error` (empty when the engine's log has said why already).
    static std::unique_ptr<Session> start(Options options, Platform platform, int* exit_code, std::string* error);
    ~Session();

    engine::Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }

    // One frame that took `real_seconds`; with --fps the fixed frame time is used instead.
    void frame(float real_seconds);
    // The player quit, the frames that --frames asked for have run, or the run failed (its trace
    // could not be written).
    bool finished() const;
    long long frames_run() const { return frames_run_; }
    // Ends the run (the --screenshot of the last frame, the trace closed); the exit code of the
    // program, with error() saying why when it is not 0.
    int finish();
    const std::string& error() const { return error_; }

private:
    Session() = default;

    Options options_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Trace> trace_;  // after the engine: it goes first
    long long frames_run_ = 0;
    std::string error_;
};

}  // namespace app
