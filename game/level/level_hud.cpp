#include "game/level/level_hud.h"

#include <cmath>
#include <string>

#include "engine/core/registry.h"

#include "game/vehicle/bike_control.h"

namespace game {

void LevelHud::update() {
    const BikeControl* bike = BikeControl::instance.get();
    if (!bike) return;
    if (auto* t = speed_text.get()) t->text = std::to_string(static_cast<int>(std::lround(bike->speed))) + " km/h";
    if (auto* t = gear_text.get()) {
        // Gear 0 is reverse; standing in it without the reverse latch reads as neutral. The automatic
        // gearbox stands in gear 0 or 1 with nothing engaged until the rider asks it to go, as a
        // scooter's clutch does: at a standstill without throttle or brake it reads neutral.
        const bool automatic_idle = bike->bikeSetting.automaticGear && bike->speed < 1 && bike->accel == 0;
        if (bike->NeutralGear || automatic_idle || (bike->currentGear == 0 && !bike->Backward))
            t->text = "N";
        else if (bike->currentGear == 0)
            t->text = "R";
        else
            t->text = std::to_string(bike->currentGear);
    }
    if (auto* s = boost_bar.get()) s->set_value_without_notify(bike->powerShift);
}

ENGINE_REGISTER_COMPONENT(LevelHud) {
    type.field("speed_text", &LevelHud::speed_text)
        .field("gear_text", &LevelHud::gear_text)
        .field("boost_bar", &LevelHud::boost_bar);
}

}  // namespace game
