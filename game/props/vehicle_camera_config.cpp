/*
 * Steps through a vehicle's camera views by advancing an index and then enabling the camera at
 * that index while disabling the others. The index wraps by resting at -1 after the fourth view,
 * so the next step lands on 0.
 */
#include "game/props/vehicle_camera_config.h"

#include "engine/core/registry.h"

namespace game {

void VehicleCameraConfig::switch_current_camera() {
    ++current_camera_number;
    if (current_camera_number >= 0 && current_camera_number <= 2) {
        switch_();
    } else if (current_camera_number == 3) {
        // The wrap to -1 comes after the switch: with -1 already set, switch_() would select
        // nothing and turn every camera off. From 3 the next call counts -1 up to 0.
        switch_();
        current_camera_number = -1;
    }
}

void VehicleCameraConfig::switch_() {
    // A list shorter than the selected index has no selected view: every camera goes off.
    engine::Camera* selected = nullptr;
    if (current_camera_number >= 0 && current_camera_number < static_cast<int>(all_cameras.size()))
        selected = all_cameras[current_camera_number].get();
    for (auto& camera : all_cameras)
        if (auto* c = camera.get()) c->set_enabled(selected && c == selected);
}

ENGINE_REGISTER_COMPONENT(VehicleCameraConfig) {
    type.field("distance", &VehicleCameraConfig::distance)
        .field("height", &VehicleCameraConfig::height)
        .field("all_cameras", &VehicleCameraConfig::all_cameras)
        .method("switch_current_camera", &VehicleCameraConfig::switch_current_camera)
        .method("switch_", &VehicleCameraConfig::switch_);
}

}  // namespace game
