// Putting the bike back on the course: at its respawn point or at its reposition point, held still
// for eight frames.

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"

namespace game {

void BikeControl::resetCar_at_CheckPoint() { place_at(*spawn_point); }

void BikeControl::resetCarPosition() { place_at(*reposition_point); }

void BikeControl::place_at(engine::Transform& target) {
    speed = 0;
    currentGear = 0;
    accel = 0;
    myRigidbody->set_kinematic(true);
    transform().set_euler_angles(target.euler_angles());
    transform().set_position(target.position());
    start_sequence("reset_kinematic", reset_kinematic());
    auto* manager = game_manager->get_component<Game_Manager>();
    if (!manager) throw engine::MissingReference("missing reference: Game_Manager on 'Game_Manager'");
    manager->current_Status = GameStatus::Game_Play;
}

// Counted in frames, not time: eight zero-length waits.
engine::Task BikeControl::reset_kinematic() {
    int j = 0;
    while (j < 8) {
        ++j;
        co_await engine::next_frame();
    }
    myRigidbody->set_kinematic(false);
}

}  // namespace game
