/*
 * Moves a prop every frame in one of three modes, chosen by obj_status. Turning adds to the
 * current rotation, bobbing sets the height afresh from engine time, and gliding closes part of
 * the remaining gap while move_once_ is set. The functions at the end convert the mode to and from
 * scene data.
 */
#include "game/props/rotate_.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/common/mathf.h"

namespace game {

ENGINE_REGISTER_COMPONENT(rotate_) {
    type.field("x", &rotate_::x)
        .field("y", &rotate_::y)
        .field("z", &rotate_::z)
        .field("delta_val", &rotate_::delta_val)
        .field("ping_pong_val", &rotate_::ping_pong_val)
        .field("center_val", &rotate_::center_val)
        .field("obj_status", &rotate_::obj_status)
        .field("speed", &rotate_::speed)
        .field("move_once_", &rotate_::move_once_);
}

double rotate_::ping_pong(double v, double length) {
    // A travel of no height has nowhere to go; folding by it would divide by zero and put the prop
    // at NaN.
    if (!(length > 0)) return 0;
    // The floor brings v into one period, negative v included, and the second half is mirrored.
    // With length 2, v = 3 gives m = 3 and returns 1; v = 5 gives m = 1 and returns 1.
    double m = v - 2 * length * std::floor(v / (2 * length));
    return m <= length ? m : 2 * length - m;
}

// Clears a flag loaded as true from the scene, so the glide waits until something raises it after
// the start.
void rotate_::start() { move_once_ = false; }

void rotate_::update() {
    delta_val = engine::Time::delta_time();
    auto& t = transform();
    switch (obj_status) {
        case status::rotate:
            t.rotate(engine::Vec3(x, y, z) * delta_val);
            break;
        case status::move: {
            // Game time since the start, in double so that a long session does not make the bob jitter.
            double time = engine::Engine::current().time();
            engine::Vec3 p = t.position();
            p.y = center_val + static_cast<float>(ping_pong(time * speed, ping_pong_val));
            t.set_position(p);
            break;
        }
        case status::move_once: {
            if (!move_once_) break;
            engine::Vec3 p = t.position();
            // Each step takes a share of the gap still left, so the glide slows as it nears y. At
            // speed 1.2 and a step of 0.02 s the share is 0.024: a gap of 10 shrinks by 0.24.
            p.y = Lerp(p.y, y, delta_val * speed);
            t.set_position(p);
            break;
        }
        default:
            break;
    }
}

}  // namespace game

namespace engine {

void FieldTraits<game::rotate_::status>::read(game::rotate_::status& v, const Json& j, LoadContext&) {
    using S = game::rotate_::status;
    if (j.is_number_integer()) {
        // The number is not checked against the modes; with one outside 0 to 2, update() leaves
        // the prop still.
        v = static_cast<S>(j.get<std::int32_t>());
        return;
    }
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if (s == "rotate") return void(v = S::rotate);
        if (s == "move") return void(v = S::move);
        if (s == "move_once") return void(v = S::move_once);
    }
    throw FieldError("expected a mode: 0 or \"rotate\", 1 or \"move\", 2 or \"move_once\"");
}

Json FieldTraits<game::rotate_::status>::write(const game::rotate_::status& v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace engine
