#include "game/course/seesaw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/scene_contract.h"

namespace game {

namespace {

// The frame the board turns in: its parent's, so that the hinge stays put whatever the board does.
engine::Quat parent_rotation(const engine::Transform& t) {
    return t.parent() ? t.parent()->rotation() : engine::quat_identity();
}

}  // namespace

void Seesaw::start() {
    angle_ = -tilt;
    transform().set_local_rotation(engine::euler(angle_, 0, 0));
}

void Seesaw::fixed_update() {
    auto& t = transform();
    // Which half the bike's weight is on: in the hinge's frame, along the board and above it.
    float target = angle_;
    if (auto* bike = object().engine().find_with_tag(contract::kPlayerTag)) {
        const engine::Quat frame = parent_rotation(t);
        const engine::Vec3 local = glm::inverse(frame) * (bike->transform().position() - t.position());
        const bool on_board = std::abs(local.x) < width / 2 && std::abs(local.z) < length / 2 + 0.5f &&
                              local.y > -1 && local.y < 3;
        if (on_board) target = local.z > 0 ? tilt : -tilt;
    }
    const float step = rate * engine::Time::fixed_delta_time();
    angle_ = std::abs(target - angle_) <= step ? target : angle_ + (target > angle_ ? step : -step);
    // A kinematic board turned by its transform sweeps to the new pose, so it carries the rider.
    t.set_local_rotation(engine::euler(angle_, 0, 0));
}

ENGINE_REGISTER_COMPONENT(Seesaw) {
    type.field("tilt", &Seesaw::tilt).field("rate", &Seesaw::rate).field("length", &Seesaw::length).field("width", &Seesaw::width);
}

}  // namespace game
