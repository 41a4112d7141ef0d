#pragma once
// A vehicle's set of camera views and the follow distance and height its chase camera keeps. The
// level's camera button cycles through the first four views.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/components.h"

namespace game {

class VehicleCameraConfig final : public engine::Component {
    ENGINE_COMPONENT(VehicleCameraConfig)
public:
    float distance = 10;  // m behind the vehicle, read by the chase camera
    float height = 5;     // m above it, read by the chase camera
    // The views in cycling order; entries past the fourth are switched off and never selected.
    std::vector<engine::Ref<engine::Camera>> all_cameras;

    // Selects the next view: 1, 2, 3, 0, 1, ... from a fresh vehicle.
    void switch_current_camera();
    // Enables the view at current_camera_number and disables all the others.
    void switch_();

    int current_camera() const { return current_camera_number; }

private:
    int current_camera_number = 0;  // -1 for a moment after the fourth view
};

}  // namespace game
