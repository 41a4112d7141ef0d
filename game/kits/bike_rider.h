#pragma once
// The rider of the bike kit. It throws the rider off after a hard knock to the bike's body or when
// the bike stays tipped over for a moment: `BikeControl.crash` goes up, the rider's model pieces
// tumble away on their own, then fly back; the bike is set upright on its wheels and `crash` clears.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

class BikeControl;

class BikeRider final : public engine::Component {
    ENGINE_COMPONENT(BikeRider)
public:
    std::vector<engine::Ref<engine::Transform>> riderPieces;  // model pieces thrown off in a crash
    float impactSpeed = 9.0f;  // m/s closing speed along the contact normal that throws the rider
    float tiltAngle = 75.0f;   // degrees between the bike's up and the world's up counted as tipped
    float tiltTime = 0.6f;     // s tipped before the rider comes off
    float offTime = 2.5f;      // s the rider stays off
    float returnTime = 0.6f;   // s the pieces take to fly back
    float rideHeight = 0.9f;   // m above the ground the bike is set back at

    void awake() override;
    void fixed_update() override;
    void on_collision_enter(const engine::Collision& c) override;
    void on_destroy() override;

    bool thrown() const { return thrown_; }
    // Throws the rider off now (also what the impact and tip rules call).
    void throw_off();

private:
    struct Piece {
        engine::Ref<engine::Transform> t;
        engine::Ref<engine::Transform> home;  // the parent it returns to
        engine::Vec3 local_pos{0, 0, 0};
        engine::Quat local_rot{1, 0, 0, 0};
        engine::Vec3 velocity{0, 0, 0};
        engine::Vec3 spin_axis{1, 0, 0};
        float spin = 0;  // degrees per second
    };
    engine::Task tumble();
    void tumble_step(Piece& p, float dt);
    void right_the_bike();
    float random01();

    engine::Ref<BikeControl> bike_;
    std::vector<Piece> pieces_;
    bool thrown_ = false;
    float tipped_for_ = 0;
    unsigned seed_ = 2463534242u;
};

}  // namespace game
