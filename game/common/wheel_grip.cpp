/*
 * Tracks one pointer by its id from the press that takes the wheel until it is no longer down,
 * adding up its change of angle about the wheel's centre each frame. Without a holder the angle
 * runs back towards zero at a fixed rate. Call it once a frame, since both the drag and the return
 * build on the previous call.
 */
#include "game/common/wheel_grip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace game {

float WheelGrip::update(const engine::RectTransform* wheel, const std::vector<engine::Pointer>& pointers,
                        float max_angle, float dt) {
    const engine::Pointer* holder = nullptr;
    if (wheel && wheel->object().active_in_hierarchy()) {
        const engine::Vec2 screen = engine::ui::screen_size();
        const engine::Vec4 r = wheel->canvas_rect();
        const auto* canvas = engine::ui::root_canvas(wheel->object());
        const float scale = canvas ? canvas->scale_factor(screen) : 1.0f;
        const engine::Vec2 centre{r.x + r.z / 2, r.y + r.w / 2};
        auto angle_of = [&](engine::Vec2 p) {
            const engine::Vec2 c = engine::ui::screen_to_canvas(p, screen, scale) - centre;
            return std::atan2(c.x, c.y) * 57.29578f;  // clockwise from straight up
        };
        for (auto& p : pointers)
            if (p.id == pointer_ && p.down) holder = &p;
        if (holder) {
            const float now = angle_of(holder->position);
            // The remainder takes the short way round: from 170 to -170 degrees is a turn of 20,
            // not -340.
            angle_ = std::clamp(angle_ + std::remainder(now - last_, 360.0f), -max_angle, max_angle);
            last_ = now;
        } else {
            pointer_ = kNone;
            for (auto& p : pointers) {
                if (!p.pressed) continue;
                const engine::Vec2 c = engine::ui::screen_to_canvas(p.position, screen, scale);
                if (c.x >= r.x && c.y >= r.y && c.x <= r.x + r.z && c.y <= r.y + r.w) {
                    pointer_ = p.id;
                    // Only the reference angle is set, so taking the wheel does not make it jump.
                    last_ = angle_of(p.position);
                    holder = &p;
                    break;
                }
            }
        }
    } else {
        pointer_ = kNone;
    }
    if (!holder) {
        const float back = dt * kReturnRate;
        // Snaps to zero within one step: at 0.02 s a step is 10 degrees, so 8 becomes 0 instead of
        // -2.
        angle_ = std::abs(angle_) <= back ? 0 : angle_ - std::copysign(back, angle_);
    }
    return angle_;
}

}  // namespace game
