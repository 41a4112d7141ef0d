#pragma once
// The store's showcase camera: glides so that its target appears at a chosen point of the view.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

class SmoothCamera2D final : public engine::Component {
    ENGINE_COMPONENT(SmoothCamera2D)
public:
    float dampTime = 0.15f;              // smoothing time (s)
    engine::Ref<engine::Transform> target;  // what the camera follows; the store sets it
    float x = 0, y = 0;                  // viewport point (0..1 across, up) where the target appears
    float z = 0.5f;                      // depth of that point in front of the camera (m)


    void start() override;
    void update() override;

private:
    engine::Vec3 velocity{0, 0, 0};
};

// Makes a button pulse: its scale swells towards 1.1 and back, flipping every half second.
class animate_btn final : public engine::Component {
    ENGINE_COMPONENT(animate_btn)
public:
    void start() override;
    void update() override;

private:
    void flip();
    bool isOut = true;
};

}  // namespace game
