#pragma once
// The vehicle as level play sees it: the bike's placements and targets, the car component's
// checkpoint reset and steering switches, and the vehicle's camera set. Each throws a
// missing-reference error when the vehicle lacks the component the step needs.

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

// The scene object "StartCheckPoint"; a missing-reference error when the level has none.
engine::Transform& start_check_point();

void set_spawn_point(engine::SceneObject& car, engine::Transform& point);
void bike_reset_at_checkpoint(engine::SceneObject& car);
void bike_reset_position(engine::SceneObject& car);
void car_reset_at_checkpoint(engine::SceneObject& car);
// The car component's steering switches, and the same choice for the level's touch controls.
void set_car_steering(engine::SceneObject& car, bool tilt, bool wheel);
void switch_vehicle_camera(engine::SceneObject& car);

}  // namespace game
