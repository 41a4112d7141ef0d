#include "game/course/relative_height.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/props/rotate_.h"

namespace game {

void RelativeHeight::awake() {
    auto* motion = get_component<rotate_>();
    if (!motion) throw engine::MissingReference("missing reference: RelativeHeight needs a rotate_ on '" + name() + "'");
    const float placed = transform().position().y;
    if (motion->obj_status == rotate_::status::move) motion->center_val += placed;
    if (motion->obj_status == rotate_::status::move_once) motion->y += placed;
}

ENGINE_REGISTER_COMPONENT(RelativeHeight) {}

}  // namespace game
