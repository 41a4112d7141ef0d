/*
 * Moves a camera after the tagged vehicle and passes button values straight to the current bike.
 * start() schedules one search for the target; until it succeeds, late_update() returns early and
 * the camera stays put. Afterwards the heading and the height are eased separately and the
 * position is rebuilt from the target's, so the camera's own transform is what carries the
 * smoothing from one frame to the next. The button handlers share nothing with this and do nothing
 * while there is no bike.
 */
#include "game/vehicle/smooth_follow.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/mathf.h"
#include "game/common/scene_contract.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {
// The vehicle is activated by the level controller shortly after the level starts.
constexpr float kFindTargetDelay = 2.5f;
}  // namespace

void SmoothFollow::start() {
    invoke("find_target", kFindTargetDelay, [this] { find_target(); });
}

// A failed search empties the target, and start() schedules no second one.
void SmoothFollow::find_target() {
    engine::SceneObject* player = object().engine().find_with_tag(contract::kPlayerTag);
    target.reset(player ? &player->transform() : nullptr);
}

void SmoothFollow::late_update() {
    engine::Transform* t = target.get();
    if (!t) return;
    const float dt = engine::Time::delta_time();
    engine::Transform& cam = transform();
    const Vec3 target_pos = t->position();
    const float wanted_heading = t->euler_angles().y;
    const float wanted_height = target_pos.y + height;

    // Rate times frame time is the share of the gap closed in this frame: a rate of 3 at 0.02 s
    // closes 6% of it. At a rate of 0 the camera keeps its heading or height.
    const float heading = AngleLerp(cam.euler_angles().y, wanted_heading, rotationDamping * dt);
    const float cam_height = Lerp(cam.position().y, wanted_height, heightDamping * dt);

    // Turning the forward vector about the vertical axis alone keeps the offset horizontal, so the
    // target's pitch and roll do not reach the camera.
    Vec3 pos = target_pos - (Euler(0, heading, 0) * engine::kForward) * distance;
    pos.y = cam_height;
    // The position must be set before look_at(), which aims from where the camera stands.
    cam.set_position(pos);
    cam.look_at(target_pos);
}

void SmoothFollow::BikeAccelForward(float amount) {
    if (auto* b = BikeControl::instance.get()) b->accelFwd = amount;
}
void SmoothFollow::BikeAccelBack(float amount) {
    if (auto* b = BikeControl::instance.get()) b->accelBack = amount;
}
void SmoothFollow::BikeSteer(float amount) {
    if (auto* b = BikeControl::instance.get()) b->steerAmount = amount;
}
void SmoothFollow::BikeHandBrake(bool HBrakeing) {
    if (auto* b = BikeControl::instance.get()) b->brake = HBrakeing;
}
void SmoothFollow::BikeShift(bool Shifting) {
    if (auto* b = BikeControl::instance.get()) b->shift = Shifting;
}

ENGINE_REGISTER_COMPONENT(SmoothFollow) {
    type.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("rotationDamping", &SmoothFollow::rotationDamping)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .method("find_target", &SmoothFollow::find_target)
        .method("BikeAccelForward", &SmoothFollow::BikeAccelForward)
        .method("BikeAccelBack", &SmoothFollow::BikeAccelBack)
        .method("BikeSteer", &SmoothFollow::BikeSteer)
        .method("BikeHandBrake", &SmoothFollow::BikeHandBrake)
        .method("BikeShift", &SmoothFollow::BikeShift);
}

}  // namespace game
