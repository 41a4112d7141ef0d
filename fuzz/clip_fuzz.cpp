// Animation clip files: loaded from a file, played on an object with children and widgets (the
// properties clips drive) forwards and backwards, sampled at times outside the clip.
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/ui/widgets.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto e = fuzz::game_engine();
    auto clip = engine::AnimationClip::load(fuzz::scratch_file("anims/fuzz_clip.json", fuzz::bytes(data, size)));
    if (!clip) return 0;
    engine::SceneObject& root = e->create_object("Root");
    root.add_component<engine::RectTransform>();
    root.add_component<engine::CanvasGroup>();
    for (const char* name : {"Arm", "Panel", "Label"}) {
        engine::SceneObject& child = e->create_object(name, &root.transform());
        child.add_component<engine::RectTransform>();
        child.add_component<engine::CanvasGroup>();
    }
    for (float t : {-1.0f, 0.0f, 0.5f, clip->length(), clip->length() * 3 + 0.25f, 1e30f})
        if (std::isfinite(t)) clip->sample(root, t);
    auto& anim = root.add_component<engine::Animation>();
    anim.AddClip(clip, "fuzz");
    anim.Play("fuzz");
    fuzz::run(*e, 4);
    if (auto* state = anim.state("fuzz")) state->speed = -2;
    anim.Play("fuzz");
    fuzz::run(*e, 4);
    return 0;
}
