/*
 * Drives two scene effects, each advanced a little every frame. The camera part measures how far
 * its target lies from a chosen viewport point and glides by that difference; the button part
 * eases its scale towards a goal that a self-renewing timer keeps switching.
 */
#include "game/frontend/smooth_camera_2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "game/common/mathf.h"

namespace game {

// Detached from its parent, so later movement of that parent no longer carries the camera along.
void SmoothCamera2D::start() { transform().set_parent(nullptr, true); }

void SmoothCamera2D::update() {
    auto* follow = target.get();
    if (!follow) return;
    auto* camera = get_component<engine::Camera>();
    if (!camera) throw engine::MissingReference("SmoothCamera2D needs a Camera on " + name());
    const engine::Vec3 p = camera->ViewportToWorldPoint({x, y, z});
    // Moving the camera by the gap between target and viewport point brings the two together
    // without turning it: with p at (2,0,0) and the target at (5,1,0), the camera heads (3,1,0)
    // further.
    const engine::Vec3 destination = transform().position() + (follow->position() - p);
    transform().set_position(SmoothDamp(transform().position(), destination, velocity, dampTime,
                                        engine::Time::delta_time()));
}

void animate_btn::start() {
    // Half a second apart, the first flip a second after the button appears.
    invoke("flip", 1.0f, [this] { flip(); });
}

void animate_btn::flip() {
    isOut = !isOut;
    invoke("flip", 0.5f, [this] { flip(); });
}

void animate_btn::update() {
    // Clamped so that a long frame lands on the goal instead of overshooting: 0.02 s gives 0.1,
    // anything from 0.2 s gives 1.
    const float t = std::clamp(5.0f * engine::Time::delta_time(), 0.0f, 1.0f);
    const float goal = isOut ? 1.1f : 1.0f;
    // Widgets size with their rectangle's scale; other objects with their transform's.
    if (auto* rect = get_component<engine::RectTransform>()) {
        rect->localScale.x = Lerp(rect->localScale.x, goal, t);
        rect->localScale.y = Lerp(rect->localScale.y, goal, t);
    } else {
        engine::Vec3 s = transform().local_scale();
        transform().set_local_scale({Lerp(s.x, goal, t), Lerp(s.y, goal, t), Lerp(s.z, 1.0f, t)});
    }
}

ENGINE_REGISTER_COMPONENT(SmoothCamera2D) {
    type.field("dampTime", &SmoothCamera2D::dampTime)
        .field("target", &SmoothCamera2D::target)
        .field("x", &SmoothCamera2D::x)
        .field("y", &SmoothCamera2D::y)
        .field("z", &SmoothCamera2D::z);
}

ENGINE_REGISTER_COMPONENT(animate_btn) {}

}  // namespace game
