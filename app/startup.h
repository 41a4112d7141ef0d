#pragma once
// The game's start-up, shared by every program that runs it (the desktop program and the phone
// library): the checks made before anything is written, the data folder, the trace and its watches,
// the input script, the subsystems and host, the chosen vehicle and the first scene.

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

struct Running {
    std::unique_ptr<engine::Trace> trace;
    // A replay's own frame times, frame 1 first; the frames after them run at the options' pace.
    std::vector<float> frame_times;
    int vehicle = 0;  // the store's vehicle as the run began
};

// What the program around the game provides besides its options. The desktop program needs none of it.
struct Platform {
    // Makes the host activity's side of the bridge; empty: the one --host names.
    std::function<std::unique_ptr<engine::Host>(engine::Engine&)> host;
    // The platform's own input device, taken before any other (the phone's touches and keys).
    std::function<std::unique_ptr<engine::Subsystem>(engine::Engine&)> input;
    // No window of ours can be shown (the phone's activity owns the screen): none is opened, and the
    // audio device stays unless the options say --headless.
    bool windowless = false;
    // Without a window, the size of the screen the widgets fill and touches land on.
    std::optional<engine::Vec2> screen;
    // The player rides by touch (a phone): the on-screen controls are always there.
    bool touch_screen = false;
    // The player's settings file (the desktop's, in the user's config folder) holds the key mapping,
    // the gearbox and the touch-control choices; without it they last for the run.
    bool keep_settings = true;
    // Hears why a run cannot start or go on; empty: "motocourse: WHY" on stderr.
    std::function<void(const std::string&)> say;

    void tell(const std::string& why) const;
};

// Starts the game in `engine` as `options` ask. Nullopt when it is running; otherwise the exit status
// to stop with (2: the options do not make sense; 1: the run cannot go on), after the reason was said.
// Everything the options can be refused for is refused before any file is opened for writing.
std::optional<int> start_game(engine::Engine& engine, Options& options, Running& running,
                              const Platform& platform = {});

// Closes the trace, if there is one. False, after saying why, when it could not be written whole.
bool finish_trace(Running& running, const Platform& platform = {});

// Writes the replay of the whole run where --record asked. False, after saying why, when it could
// not be written whole (the file is then as it was).
bool finish_record(engine::Engine& engine, const Options& options, const Running& running,
                   const Platform& platform = {});

}  // namespace app
