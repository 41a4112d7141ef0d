#pragma once
// Platforms that give way: a rigid_fall platform rests frozen and weightless until the player's bike
// touches it, then drops and tumbles; reset_rigid_positions puts a list of them back at rest.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class RigidBody;
}

namespace game {

class rigid_fall : public engine::Component {
    ENGINE_COMPONENT(rigid_fall)
public:
    float x = 0, y = 0, z = 0;  // resting local position; the scene sets it to where the platform starts
    // s from the first touch of the player to the drop; 0 drops it on the touch. A course may hold
    // a plank a moment, so that only a rider who stops or crawls falls with it.
    float delay = 0;

    // Gravity on and every constraint off: the platform falls and tumbles freely.
    void fall_obj();
    // Every position and rotation axis frozen.
    void freez_rig();
    // Back at (x, y, z), unrotated, frozen and weightless.
    void reset_transform();

    void fixed_update() override;
    void on_collision_enter(const engine::Collision& c) override;
    void on_collision_stay(const engine::Collision& c) override;

private:
    void touched(const engine::SceneObject* other, const engine::RigidBody* other_body);

    float touched_for_ = -1;  // s since the first touch while a drop is pending, -1 for none
};

class reset_rigid_positions : public engine::Component {
    ENGINE_COMPONENT(reset_rigid_positions)
public:
    // The one that started most recently; empty once its scene is gone.
    static engine::Ref<reset_rigid_positions> instance;

    std::vector<engine::Ref<engine::SceneObject>> fall_objs;  // platforms carrying rigid_fall, reset in order

    void start() override;
    void reset_position();
};

}  // namespace game
