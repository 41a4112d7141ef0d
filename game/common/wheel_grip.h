#pragma once
// A steering wheel on the screen that a finger (or the mouse) turns: a press inside its rectangle
// takes it, the wheel then turns as far as the pointer goes round its centre (several small moves add
// up, so a long drag turns it past half a turn), and once let go it springs back to straight ahead.

#include <vector>

#include "engine/core/input.h"

namespace engine {
class RectTransform;
}

namespace game {

class WheelGrip {
public:
    // The wheel's turn after this frame, in degrees within -max_angle..max_angle, clockwise positive.
    // A wheel that is not shown lets go and rests straight.
    float update(const engine::RectTransform* wheel, const std::vector<engine::Pointer>& pointers, float max_angle,
                 float dt);
    float angle() const { return angle_; }
    bool held() const { return pointer_ != kNone; }
    void let_go() { pointer_ = kNone; }

    // How fast a released wheel comes back, degrees a second.
    static constexpr float kReturnRate = 500;

private:
    static constexpr int kNone = -2;
    int pointer_ = kNone;
    float last_ = 0;   // the pointer's angle about the centre in the last frame (degrees)
    float angle_ = 0;  // the wheel's turn
};

}  // namespace game
