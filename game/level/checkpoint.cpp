#include "game/level/checkpoint.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "game/common/scene_contract.h"
#include "game/kits/car_controller.h"
#include "game/vehicle/bike_control.h"

namespace game {

void checkpoint::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& obj = other.object();
    if (!obj.compare_tag(contract::kPlayerColliderTag)) return;
    auto* bike = obj.get_component_in_parent<BikeControl>();
    if (!bike)
        throw engine::MissingReference("missing reference: BikeControl on or above '" + obj.name() + "'");
    // The car component on the vehicle keeps the same points, for the revive reward's reset.
    auto* car = obj.get_component_in_parent<CarController>();
    if (isReposition) {
        bike->reposition_point = near_Checkpoint.get();
        if (car) car->reposition_point = near_Checkpoint.get();
    } else {
        bike->spawn_point = near_Checkpoint.get();
        if (car) car->spawn_point = near_Checkpoint.get();
    }
    // Every pass is on the record, so that a ride can be checked against the course's order.
    if (auto* trace = object().engine().trace())
        trace->event("checkpoint", {{"object", engine::write_object_path(&object()).get<std::string>()},
                                    {"point", isReposition ? "reposition" : "spawn"}});
}

ENGINE_REGISTER_COMPONENT(checkpoint) {
    type.field("near_Checkpoint", &checkpoint::near_Checkpoint).field("isReposition", &checkpoint::isReposition);
}

}  // namespace game
