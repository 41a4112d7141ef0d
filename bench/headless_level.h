#pragma once
// A level started as the game starts it, headless (physics, widgets, the silent audio device, no host),
// for the benches that time what a level's frame or step costs without pictures.

#include <cstdlib>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace bench_support {

// True when the level runs; the bench then drives `e` itself.
inline bool start_headless_level(engine::Engine& e, app::Running& running, const char* scene) {
    engine::log::set_stderr_enabled(false);
    setenv("ALSOFT_DRIVERS", "null", 0);
    app::Options options;
    options.scene = scene;
    options.headless = true;
    options.host = "none";
    options.frames = 1;
    options.data = MOTO_GENERATED_CONTENT;
    return !app::start_game(e, options, running);
}

}  // namespace bench_support
