// Prefab files, read from a file as the game reads them, instantiated into a running scene that is
// then destroyed with everything in it.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto e = fuzz::game_engine();
    fuzz::scratch_file("prefabs/fuzz_prefab.json", fuzz::bytes(data, size));
    if (engine::SceneObject* root = e->instantiate("fuzz_prefab", {0, 1, 0}, engine::quat_identity())) {
        fuzz::run(*e, 2);
        e->destroy(*root);
        fuzz::run(*e, 1);
    }
    return 0;
}
