/*
 * Keeps a camera behind and above a target. start settles distance and height once; late_update
 * then eases heading and height towards the target's, sets the position from them and looks at the
 * target, finding it by tag if none is bound.
 */
#include "game/kits/car_camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/level_handover.h"
#include "game/common/mathf.h"
#include "game/common/scene_contract.h"
#include "game/props/vehicle_camera_config.h"

namespace game {

void CarCamera::start() {
    if (auto* t = target.get())
        if (auto* config = t->object().get_component<VehicleCameraConfig>()) {
            distance = config->distance;
            height = config->height;
        }
    // Runs after the config is read, so for these two numbers its distance and height are
    // overridden.
    const int n = handover::current_vehicle_no;
    if (n == 4 || n == 5) {
        distance = 6;
        height = 3.9f;
        heightDamping = 0.8f;
    }
}

void CarCamera::late_update() {
    if (!target) {
        auto* player = engine::Engine::current().find_with_tag(contract::kPlayerTag);
        if (!player) return;
        target.reset(&player->transform());
    }
    const engine::Transform& t = *target;
    const float dt = engine::Time::delta_time();
    const float wanted_heading = t.euler_angles().y;
    const float wanted_height = t.position().y + height;
    engine::Vec3 here = transform().position();
    // With a 0.02 s frame the factor is 3 * 0.02 = 0.06, so a 50 degree gap closes by 3 degrees in
    // that frame.
    const float heading = AngleLerp(transform().euler_angles().y, wanted_heading, rotationDamping * dt);
    const float y = Lerp(here.y, wanted_height, heightDamping * dt);
    const engine::Quat turn = Euler(0, heading, 0);
    engine::Vec3 pos = t.position() - turn * engine::kForward * distance;
    pos.y = y;
    transform().set_position(pos);
    transform().look_at(t.position());
}

ENGINE_REGISTER_COMPONENT(CarCamera) {
    type.field("target", &CarCamera::target)
        .field("distance", &CarCamera::distance)
        .field("height", &CarCamera::height)
        .field("heightDamping", &CarCamera::heightDamping)
        .field("rotationDamping", &CarCamera::rotationDamping);
}

}  // namespace game
