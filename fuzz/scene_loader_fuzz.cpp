// Feeds arbitrary bytes to the scene loader: it must refuse or build, never crash or leak.
#include <cstdint>
#include <string>

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"

// Parses the bytes within the data-file limits, builds and commits objects in an engine local to
// the call, then runs two frames; a SceneError from the build, commit or run ends the input
// normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, so only the first input switches the log off.
    static bool quiet = (engine::log::set_stderr_enabled(false), true);
    (void)quiet;
    engine::Engine e;
    e.reset_scene("Fuzz");
    std::string error;
    auto doc = engine::parse_json_bounded(std::string_view(reinterpret_cast<const char*>(data), size),
                                          engine::kDataFileLimits, &error);
    if (!doc) return 0;
    try {
        engine::SceneLoader loader(e);
        auto built = loader.build_json(*doc, "fuzz.json");
        e.commit_objects(built);
        e.run_frames(2);
    } catch (const engine::SceneError&) {
    }
    return 0;
}
