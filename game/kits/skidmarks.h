#pragma once
// Skid marks of the bike kit. `Skidmarks` sits on a wheel-collider object and lays a dark ribbon on
// the ground under the wheel where the tyre slides (its slip past the peak of the wheel's friction
// curve, along or across) while it is enabled; the bike switches it on while the wheel's ground
// contact counts. A tyre that rolls with grip leaves no mark. `SkidmarkFitter`, on the bike's root, puts one on every wheel collider the bike has
// made for itself (they are created at run time, so the scene cannot hold them).

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"

namespace engine {
class WheelCollider;
}

namespace game {

class Skidmarks final : public engine::Component {
    ENGINE_COMPONENT(Skidmarks)
public:
    float width = 0.12f;                            // m
    float lifetime = 8.0f;                          // s a mark lasts
    engine::Color color{0.06f, 0.06f, 0.06f, 0.8f};
    float lift = 0.02f;                             // m above the ground, against z-fighting

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void late_update() override;

    engine::TrailRenderer* trail() const { return trail_.get(); }

    // Whether the tyre slides on the ground now: what lays a mark while enabled.
    bool sliding() const;

private:
    void follow_ground();
    engine::Ref<engine::TrailRenderer> trail_;
    engine::Ref<engine::WheelCollider> wheel_;  // on this object, found once
};

class SkidmarkFitter final : public engine::Component {
    ENGINE_COMPONENT(SkidmarkFitter)
public:
    float width = 0.12f;
    float lifetime = 8.0f;
    engine::Color color{0.06f, 0.06f, 0.06f, 0.8f};

    void start() override;
};

}  // namespace game
