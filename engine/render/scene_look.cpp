/*
 * Enabling a SceneLook puts it in the engine's set of enabled ones and disabling takes it out;
 * active() reads the front of that set, and the registered fields expose the inherited Environment
 * values by name.
 */
#include "engine/render/scene_look.h"

#include "engine/core/component_set.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace engine {

// Null both without an engine and with no look enabled, so callers need a fallback.
const SceneLook* SceneLook::active() {
    Engine* engine = Engine::current_or_null();
    if (!engine) return nullptr;
    const auto& looks = engine->enabled_set<SceneLook>().items();
    return looks.empty() ? nullptr : looks.front();
}

void SceneLook::on_enable() { set_of(*this).add(*this); }
void SceneLook::on_disable() { set_of(*this).remove(*this); }

ENGINE_REGISTER_COMPONENT(SceneLook) {
    type.field("sky", &SceneLook::sky)
        .field("horizon", &SceneLook::horizon)
        .field("horizon_blend", &SceneLook::horizon_blend)
        .field("ambient_sky", &SceneLook::ambient_sky)
        .field("ambient_ground", &SceneLook::ambient_ground)
        .field("fog_density", &SceneLook::fog_density);
}

}  // namespace engine
