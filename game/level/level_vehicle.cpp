#include "game/level/level_vehicle.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "game/common/scene_contract.h"
#include "game/kits/car_controller.h"
#include "game/props/vehicle_camera_config.h"
#include "game/vehicle/bike_control.h"
#include "game/vehicle/touch_controls.h"

namespace game {

namespace {

template <typename T>
T& component_of(engine::SceneObject& car, const char* type) {
    auto* c = car.get_component<T>();
    if (!c) throw engine::MissingReference(std::string("missing reference: ") + type + " on '" + car.name() + "'");
    return *c;
}

}  // namespace

engine::Transform& start_check_point() {
    auto* point = engine::Engine::current().find(contract::kStartCheckPointObject);
    if (!point) throw engine::MissingReference("missing reference: scene object 'StartCheckPoint'");
    return point->transform();
}

// The car component's point follows the bike's: its checkpoint reset (the revive reward) must go
// where the bike's would.
void set_spawn_point(engine::SceneObject& car, engine::Transform& point) {
    component_of<BikeControl>(car, "BikeControl").spawn_point = &point;
    if (auto* c = car.get_component<CarController>()) c->spawn_point = &point;
}

void bike_reset_at_checkpoint(engine::SceneObject& car) {
    component_of<BikeControl>(car, "BikeControl").resetCar_at_CheckPoint();
}

void bike_reset_position(engine::SceneObject& car) { component_of<BikeControl>(car, "BikeControl").resetCarPosition(); }

void car_reset_at_checkpoint(engine::SceneObject& car) {
    component_of<CarController>(car, "CarController").resetCar_at_CheckPoint();
    // A bike carried by the car component pulls away from it as from any other placement.
    if (auto* bike = car.get_component<BikeControl>()) bike->restart_drive();
}

void set_car_steering(engine::SceneObject& car, bool tilt, bool wheel) {
    auto& c = component_of<CarController>(car, "CarController");
    c.useAccelerometerForSteer = tilt;
    c.steeringWheelControl = wheel;
    // The bike steers by the same choice through the level's touch controls.
    if (auto* touch = BikeTouchControls::instance.get())
        touch->steering = tilt ? TouchSteering::tilt : wheel ? TouchSteering::wheel : TouchSteering::buttons;
}

void switch_vehicle_camera(engine::SceneObject& car) {
    component_of<VehicleCameraConfig>(car, "VehicleCameraConfig").switch_current_camera();
}

}  // namespace game
