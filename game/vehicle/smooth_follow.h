#pragma once
// The gameplay camera of a level: stays `distance` behind the player's vehicle in the horizontal
// plane of its (smoothed) heading, follows its height with smoothing and always looks at it. It also
// carries the on-screen bike buttons' handlers, which write the current bike's touch inputs.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

class SmoothFollow final : public engine::Component {
    ENGINE_COMPONENT(SmoothFollow)
public:
    engine::Ref<engine::Transform> target;  // found by the tag "Player" 2.5 s after start
    float distance = 10;        // m behind the target, horizontally
    float height = 5;           // m above the target's position
    float rotationDamping = 0;  // 1/s, heading smoothing rate
    float heightDamping = 0;    // 1/s, height smoothing rate

    void start() override;
    void late_update() override;
    void find_target();

    // On-screen bike buttons; each writes one touch input of BikeControl.instance.
    void BikeAccelForward(float amount);
    void BikeAccelBack(float amount);
    void BikeSteer(float amount);
    void BikeHandBrake(bool HBrakeing);
    void BikeShift(bool Shifting);
};

}  // namespace game
