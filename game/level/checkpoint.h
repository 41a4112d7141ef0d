#pragma once
// A trigger on the course that moves the vehicle's respawn point (or, with isReposition, its
// reposition point) to a marker of its own when the vehicle passes through.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

class checkpoint final : public engine::Component {
    ENGINE_COMPONENT(checkpoint)
public:
    engine::Ref<engine::Transform> near_Checkpoint;  // where the vehicle is put back
    bool isReposition = false;  // false: respawn point; true: reposition point

    void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace game
