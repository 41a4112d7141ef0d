#pragma once
// Makes a moving platform's heights count from where it is placed: a bobbing platform bobs from its
// placed height up, a gliding one glides to a height above where it rests. The platform's own
// component (rotate_) keeps world heights; this adds the placed height to them once, when the
// platform wakes, so that a piece behaves the same wherever a course puts it.

#include "engine/core/component.h"

namespace game {

class RelativeHeight final : public engine::Component {
    ENGINE_COMPONENT(RelativeHeight)
public:
    void awake() override;
};

}  // namespace game
