/*
 * Turns vehicle events into requests to the level controller. The functions keep no state of their
 * own: the caller owns the off-course timer and passes in the references. Finish and fall go
 * through manager_on, the off-course timer through LevelPlay::loaded, which must be set by then.
 */
#include "game/rules/vehicle_rules.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/common/scene_contract.h"

namespace game {

LevelPlay& manager_on(const engine::Ref<engine::SceneObject>& game_manager) {
    auto* manager = game_manager->get_component<LevelPlay>();
    if (!manager) throw engine::MissingReference("missing reference: Game_Manager on 'Game_Manager'");
    return *manager;
}

bool finish_contact(const engine::Ref<engine::SceneObject>& game_manager, const engine::SceneObject& other) {
    if (!other.compare_tag(contract::kLevelFinishTag)) return false;
    manager_on(game_manager).finish_reached();
    return true;
}

engine::Task RespawnAfterFall::operator()(engine::Ref<engine::SceneObject> game_manager) const {
    // Halves add up exactly in a float, so this is exactly 40 frames, about 0.67 s at 60 frames a
    // second; a slower frame rate lengthens the wait.
    float i = 0;
    while (i < 20) {
        i += 0.5f;
        co_await engine::next_frame();
    }
    manager_on(game_manager).respawn_vehicle();
}

engine::Task ReleaseAfterHold::operator()(engine::Ref<engine::RigidBody> body) const {
    int j = 0;
    while (j < 8) {
        ++j;
        co_await engine::next_frame();
    }
    body->set_kinematic(false);
    // The body leaves the hold where the hold kept it: the pose is handed to the physics once more
    // as the body turns dynamic.
    engine::Transform& t = body->transform();
    t.set_position_and_rotation(t.position(), t.rotation());
}

void off_course_stay(float& time_inside, const engine::Collider& volume) {
    if (!volume.object().compare_tag(contract::kContBoundsTag)) return;
    time_inside += engine::Time::delta_time();
    // The timer is not cleared here; it runs on until off_course_exit or its owner zeroes it.
    if (time_inside > 5) LevelPlay::loaded->respawn_vehicle();
}

void off_course_exit(float& time_inside, const engine::Collider& volume) {
    if (volume.object().compare_tag(contract::kContBoundsTag)) time_inside = 0;
}

}  // namespace game
