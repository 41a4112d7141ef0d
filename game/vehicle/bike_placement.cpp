// Putting the bike back on the course: at its respawn point or at its reposition point, held still
// for eight frames.

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"
#include "game/level/vehicle_rules.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

// The bike takes the target's whole orientation, not only its heading. Its velocity is left to the
// kinematic hold.
void place(BikeControl& bike, engine::Transform& target) {
    bike.speed = 0;
    bike.currentGear = 0;
    bike.accel = 0;
    bike.myRigidbody->set_kinematic(true);
    bike.transform().set_euler_angles(target.euler_angles());
    bike.transform().set_position(target.position());
    bike.start_sequence("reset_kinematic", bike.reset_kinematic());
    manager_on(bike.game_manager).current_Status = GameStatus::Game_Play;
}

}  // namespace

void BikeControl::resetCar_at_CheckPoint() { place(*this, *spawn_point); }

void BikeControl::resetCarPosition() { place(*this, *reposition_point); }

engine::Task BikeControl::reset_kinematic() { return release_after_hold(myRigidbody); }

}  // namespace game
