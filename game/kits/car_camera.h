#pragma once
// The car package's chase camera: follows its target from behind and above, easing height and
// heading. The heavy vehicles of the store (numbers 4 and 5) get a closer, lower view.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

class CarCamera final : public engine::Component {
    ENGINE_COMPONENT(CarCamera)
public:
    engine::Ref<engine::Transform> target;  // found by the tag "Player" when empty
    float distance = 10;        // m behind the target
    float height = 5;           // m above it
    float heightDamping = 2;    // 1/s
    float rotationDamping = 3;  // 1/s

    void start() override;
    void late_update() override;
};

}  // namespace game
