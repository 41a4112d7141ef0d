// Putting the bike back on the course: at its respawn point or at its reposition point, held still
// for eight frames.

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"
#include "game/level/vehicle_rules.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

// The bike takes the target's whole orientation, not only its heading. It jumps there (a sweep of
// the held body would read as thousands of km/h on the next step), and its engine and gearbox start
// as at the start of the level: a gear change just before the placement does not hold the box in
// gear 0, and the engine speed of the ride before does not drive the wheels in reverse.
void place(BikeControl& bike, engine::Transform& target) {
    bike.speed = 0;
    bike.currentGear = 0;
    bike.accel = 0;
    bike.shiftDelay = 0;
    bike.motorRPM = 0;
    bike.wantedRPM = 0;
    bike.Backward = false;
    bike.myRigidbody->set_kinematic(true);
    bike.myRigidbody->teleport(target.position(), target.rotation());
    bike.start_sequence("reset_kinematic", bike.reset_kinematic());
    manager_on(bike.game_manager).current_Status = GameStatus::Game_Play;
}

}  // namespace

void BikeControl::resetCar_at_CheckPoint() { place(*this, *spawn_point); }

void BikeControl::resetCarPosition() { place(*this, *reposition_point); }

engine::Task BikeControl::reset_kinematic() { return release_after_hold(myRigidbody); }

}  // namespace game
