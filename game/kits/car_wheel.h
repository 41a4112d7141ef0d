#pragma once
// The car package's per-wheel watcher: asks level play for a respawn while a wheel rests on
// off-course ground ("ContBounds"), once every 5 seconds of such ground.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/physics/wheel_collider.h"

namespace game {

class CarWheel final : public engine::Component {
    ENGINE_COMPONENT(CarWheel)
public:
    engine::Ref<engine::WheelCollider> wheel;  // the wheel it casts from
    float rayLength = 2;  // m below the wheel's centre that count as under the wheel

    void fixed_update() override;


private:
    float offCourseTime = 0;  // seconds on off-course ground, never reset
    float lastRequestTime = 0;
};

}  // namespace game
