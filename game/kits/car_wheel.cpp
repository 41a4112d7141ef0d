/*
 * Casts a ray downward from its own position on each physics step, adds up the time spent over
 * off-course ground and asks the loaded level for a respawn as that total grows.
 */
#include "game/kits/car_wheel.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/common/scene_contract.h"
#include "game/rules/level_play.h"

namespace game {

void CarWheel::fixed_update() {
    auto* world = engine::PhysicsWorld::current();
    if (!world) return;
    const engine::WheelCollider* w = wheel.get();
    auto hit = world->raycast(transform().position(), -engine::kUp, rayLength, w ? w->attached_rigidbody() : nullptr,
                              true);
    if (!hit || !hit->collider || !hit->collider->object().compare_tag(contract::kContBoundsTag)) return;
    offCourseTime += engine::Time::fixed_delta_time();
    // Separate excursions add up: 3 s now and just over 2 s later reach the first request.
    if (offCourseTime > lastRequestTime + 5) {
        lastRequestTime = offCourseTime;
        LevelPlay::loaded->respawn_vehicle();
    }
}

ENGINE_REGISTER_COMPONENT(CarWheel) {
    type.field("wheel", &CarWheel::wheel).field("rayLength", &CarWheel::rayLength);
}

}  // namespace game
