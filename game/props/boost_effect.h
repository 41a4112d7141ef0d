#pragma once
// The switch for a vehicle's boost particles.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class boost_effect final : public engine::Component {
    ENGINE_COMPONENT(boost_effect)
public:
    engine::Ref<engine::SceneObject> boost_particles;  // may be empty

    void boost_enable(bool status);
};

}  // namespace game
