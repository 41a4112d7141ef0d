// Input scripts: parsed as the game parses --input, then played into the store scene, whose buttons,
// panels and rewarded-video path the keys, clicks, presses and messages reach.
#include <algorithm>

#include "engine/platform/input_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto e = fuzz::game_engine();
    auto script = engine::InputScript::parse(std::string(fuzz::bytes(data, size)), "fuzz.json");
    if (!script) return 0;
    const long long frames = std::min<long long>(script->last_frame() + 2, 40);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(*e, std::move(*script)));
    if (!e->load_scene_now("Store")) return 0;
    fuzz::run(*e, static_cast<int>(frames));
    return 0;
}
