#pragma once
// A prop that keeps moving by itself: it turns at set rates, bobs up and down between two heights, or
// glides once to a set height when level logic raises its flag. Blades, beams and lifts of the courses.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/json_fwd.h"

namespace game {

class rotate_ : public engine::Component {
    ENGINE_COMPONENT(rotate_)
public:
    enum class status : std::int32_t { rotate = 0, move = 1, move_once = 2 };

    float x = 0;              // rotate: degrees per second about the local x axis
    float y = 0;              // rotate: degrees per second about the local y axis; move_once: target world height
    float z = 0;              // rotate: degrees per second about the local z axis
    float delta_val = 0;      // this frame's step, scaled seconds
    float ping_pong_val = 0;  // move: height of the travel above center_val (world units, > 0)
    float center_val = 0;     // move: world height of the lowest point
    status obj_status = status::rotate;
    float speed = 1.2f;       // move: rate of the ping-pong; move_once: share of the gap closed per second
    bool move_once_ = false;  // move_once: the glide runs only while set

    void start() override;
    void update() override;

    // v folded into [0, length]: rises to length, falls back to 0, period 2 * length.
    static double ping_pong(double v, double length);
};

}  // namespace game

// Modes read from scene files as their number or their name ("move").
template <>
struct engine::FieldTraits<game::rotate_::status> {
    static void read(game::rotate_::status& v, const Json& j, LoadContext&);
    static Json write(const game::rotate_::status& v);
};
