#pragma once
// What the fuzz targets share: a quiet log, an engine set up the way the headless game sets itself
// up (the built content folder with every scene, prefab, clip, sprite and sound, physics, widgets,
// audio without a device, the desktop host and its contract), and a scratch folder in memory for
// the loaders that read files.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/startup.h"
#include "app/subsystems.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fuzz {

inline std::string_view bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Errors are what the fuzzer feeds in; printing each would only slow it down.
inline void quiet() {
    static const bool done = (engine::log::set_stderr_enabled(false), true);
    (void)done;
}

// A folder of this process's own, in memory where the machine has /dev/shm.
inline const std::filesystem::path& scratch_root() {
    static const std::filesystem::path root = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto dir = base / ("motocourse-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return root;
}

// Writes `content` to `relative` under the scratch folder and returns its path.
inline std::filesystem::path scratch_file(const std::string& relative, std::string_view content) {
    auto path = scratch_root() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

// An engine as `motocourse --headless` makes it, in an empty scene. The scratch folder is searched
// first, so that a target can put a file of its own among the game's.
inline std::unique_ptr<engine::Engine> game_engine() {
    quiet();
    auto e = std::make_unique<engine::Engine>();
    e->set_content_roots({scratch_root(), MOTO_GENERATED_CONTENT});
    app::Options options;
    options.headless = true;
    options.frames = 1;
    app::install_subsystems(*e, options, MOTO_GENERATED_CONTENT, app::Platform{});
    e->reset_scene("Fuzz");
    // The listener volume lives for the process; an input may have muted it.
    engine::AudioListener::set_volume(1.0f);
    return e;
}

// Frames at 60 a second, as the game's repeatable runs take them.
inline void run(engine::Engine& e, int frames) { e.run_frames(frames, 1.0f / 60.0f); }

}  // namespace fuzz
