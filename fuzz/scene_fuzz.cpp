// Scene files: any bytes are refused with an error or built, committed and run for a few frames with
// physics, widgets and the host; never a crash, a hang, a leak or undefined behaviour.
#include "engine/core/data_file.h"
#include "engine/core/scene_loader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto e = fuzz::game_engine();
    std::string error;
    auto doc = engine::parse_json_bounded(fuzz::bytes(data, size), engine::kDataFileLimits, &error);
    if (!doc) return 0;
    try {
        engine::SceneLoader loader(*e);
        e->commit_objects(loader.build_json(*doc, "fuzz.json"));
    } catch (const engine::SceneError&) {
        return 0;
    }
    fuzz::run(*e, 3);
    return 0;
}
