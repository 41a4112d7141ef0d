#pragma once
// A seesaw board on a hinge across its middle. It rests tipped towards the rider coming on; once the
// bike's weight is past the hinge it tips the other way, carrying the bike down, and tips back when
// the bike is on the near half again. The board is a kinematic body turned about the hinge by its
// transform, so it sweeps the rider along and behaves the same whatever the bike weighs.

#include "engine/core/component.h"

namespace game {

class Seesaw final : public engine::Component {
    ENGINE_COMPONENT(Seesaw)
public:
    float tilt = 8;      // degrees each way from level; at rest the near end is down
    float rate = 30;     // degrees per second the board turns at
    float length = 12;   // m, the board from end to end
    float width = 6;     // m

    float angle() const { return angle_; }  // degrees, above 0 when the far end is down

    void start() override;
    void fixed_update() override;

private:
    float angle_ = 0;
};

}  // namespace game
