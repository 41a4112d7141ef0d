// Feeds arbitrary bytes to the scene loader: it must refuse or build, never crash or leak.
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::log::set_stderr_enabled(false), true);
    (void)quiet;
    engine::Engine e;
    e.reset_scene("Fuzz");
    auto doc = engine::Json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (doc.is_discarded()) return 0;
    try {
        engine::SceneLoader loader(e);
        auto built = loader.build_json(doc, "fuzz.json");
        e.commit_objects(built);
        e.run_frames(2);
    } catch (const engine::SceneError&) {
    }
    return 0;
}
