// How the bike tells level play that a run has ended: out of the world, too long off the course,
// or at the finish.

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "game/common/scene_contract.h"
#include "game/rules/vehicle_rules.h"
#include "game/vehicle/bike_control.h"

namespace game {

void BikeControl::on_collision_enter(const engine::Collision& collision) {
    const std::string& tag = collision.other_tag();
    if (tag == contract::kWorldBoundsTag) start_sequence("reset_delay", reset_delay());
    if (collision.other && finish_contact(game_manager, *collision.other)) return;
    if (auto* crash = bikeSounds.lowCrash.get()) crash->Play();
}

// The finish is a gate the bike rides through: entering it counts as touching it.
void BikeControl::on_trigger_enter(engine::Collider& other) { finish_contact(game_manager, other.object()); }

engine::Task BikeControl::reset_delay() { return respawn_after_fall(game_manager); }

void BikeControl::on_trigger_stay(engine::Collider& other) { off_course_stay(time_, other); }

void BikeControl::on_trigger_exit(engine::Collider& other) { off_course_exit(time_, other); }

}  // namespace game
