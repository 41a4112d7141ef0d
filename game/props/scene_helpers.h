#pragma once
// Small helpers that make a course feel alive without touching the rules of play: scenery switched
// on as the player arrives, hit effects where a vehicle collides, and the batching of a course's
// static meshes.

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

// A trigger on the course: the next stretch of scenery comes on when the player reaches it.
class environment_activator final : public engine::Component {
    ENGINE_COMPONENT(environment_activator)
public:
    engine::Ref<engine::SceneObject> upcoming_objects;  // may be empty

    void on_trigger_enter(engine::Collider& other) override;
};

// Spawns a short-lived hit effect at every contact point of a vehicle's collisions, at most once
// every half second of level time.
class CarRayControl final : public engine::Component {
    ENGINE_COMPONENT(CarRayControl)
public:
    std::string hitEffectTemplate;  // prefab of the hit effect
    float lastHitSoundTime = 0;     // level time of the last contact that passed the gate

    void on_collision_enter(const engine::Collision& collision) override;
};

// Batches the static meshes under its object once, when the scene starts.
class MeshCombiner final : public engine::Component {
    ENGINE_COMPONENT(MeshCombiner)
public:
    void start() override;
};

}  // namespace game
