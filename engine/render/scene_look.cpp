#include "engine/render/scene_look.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace engine {

const SceneLook* SceneLook::active() {
    Engine* engine = Engine::current_or_null();
    if (!engine) return nullptr;
    for (SceneLook* look : engine->find_objects_of_type<SceneLook>())
        if (look->enabled()) return look;
    return nullptr;
}

ENGINE_REGISTER_COMPONENT(SceneLook) {
    type.field("sky", &SceneLook::sky)
        .field("horizon", &SceneLook::horizon)
        .field("horizon_blend", &SceneLook::horizon_blend)
        .field("ambient_sky", &SceneLook::ambient_sky)
        .field("ambient_ground", &SceneLook::ambient_ground)
        .field("fog_density", &SceneLook::fog_density);
}

}  // namespace engine
