// Putting the bike back on the course: at its respawn point or at its reposition point, held still
// for eight frames.

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/rules/vehicle_rules.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

// The bike takes the target's whole orientation, not only its heading. It jumps there: a sweep of
// the held body would read as thousands of km/h on the next step.
void place(BikeControl& bike, engine::Transform& target) {
    bike.restart_drive();
    bike.myRigidbody->set_kinematic(true);
    bike.myRigidbody->teleport(target.position(), target.rotation());
    bike.start_sequence("reset_kinematic", bike.reset_kinematic());
    manager_on(bike.game_manager).set_status(GameStatus::Game_Play);
}

}  // namespace

// A gear change just before a placement must not hold the box in gear 0, nor the engine speed of the
// ride before drive the wheels in reverse.
void BikeControl::restart_drive() {
    speed = 0;
    currentGear = 0;
    accel = 0;
    shiftDelay = 0;
    motorRPM = 0;
    wantedRPM = 0;
    Backward = false;
}

void BikeControl::resetCar_at_CheckPoint() { place(*this, *spawn_point); }

void BikeControl::resetCarPosition() { place(*this, *reposition_point); }

engine::Task BikeControl::reset_kinematic() { return release_after_hold(myRigidbody); }

}  // namespace game
