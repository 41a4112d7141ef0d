/*
 * Reacts to triggers and collisions on a course, and hands an object's meshes to the engine for
 * batching at the start. The three components share no state; only CarRayControl keeps any, the
 * time that spaces out its effects.
 */
#include "game/props/scene_helpers.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/static_batching.h"
#include "game/common/scene_contract.h"

namespace game {

void environment_activator::on_trigger_enter(engine::Collider& other) {
    // The tag must be on the entering collider's own object; its body is not consulted.
    if (!other.object().compare_tag(contract::kPlayerTag)) return;
    if (auto* group = upcoming_objects.get()) group->set_active(true);
}

void CarRayControl::on_collision_enter(const engine::Collision& collision) {
    const float t = engine::Time::time_since_level_load();
    // As lastHitSoundTime begins at 0, contacts in the first half second of a level give no effect
    // either.
    if (!(t - lastHitSoundTime > 0.5f)) return;
    lastHitSoundTime = t;
    // The finish is not an impact; it still holds the gate shut for half a second.
    if (collision.other && collision.other->name().find("Finish") != std::string::npos) return;
    auto& e = engine::Engine::current();
    // Each effect is removed after 2 s, so bursts from up to four collisions can overlap.
    for (const auto& contact : collision.contacts)
        if (auto* effect = e.instantiate(hitEffectTemplate, contact.point, engine::quat_identity()))
            e.destroy_after(*effect, 2.0f);
}

void MeshCombiner::start() { engine::combine_static_meshes(object()); }

ENGINE_REGISTER_COMPONENT(environment_activator) {
    type.field("upcoming_objects", &environment_activator::upcoming_objects);
}

ENGINE_REGISTER_COMPONENT(CarRayControl) { type.field("hitEffectTemplate", &CarRayControl::hitEffectTemplate); }

ENGINE_REGISTER_COMPONENT(MeshCombiner) {}

}  // namespace game
