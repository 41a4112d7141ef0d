#pragma once
// The gameplay HUD's readouts: the bike's speed, gear and boost reserve, written every frame from
// the current bike. Empty references are skipped.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class LevelHud final : public engine::Component {
    ENGINE_COMPONENT(LevelHud)
public:
    engine::Ref<engine::Text> speed_text;    // "87 km/h"
    engine::Ref<engine::Text> gear_text;     // "R", "N", "1" .. "5"; "N" at a standstill on the automatic
    engine::Ref<engine::Slider> boost_bar;   // boost reserve 0..100

    void update() override;
};

}  // namespace game
