#pragma once
// The ghost's switch in the settings: a button that turns the ghost of the personal best on or off.
// The choice is the player's and lasts: it is kept in the "records" section of the desktop settings
// ({"ghost": false}) and read when the game starts.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace game::records {

// Reads the kept choice into the run settings (the game's start).
void load_ghost_setting();

class GhostSwitch final : public engine::Component {
    ENGINE_COMPONENT(GhostSwitch)
public:
    engine::Ref<engine::Text> label;  // "GHOST: ON" / "GHOST: OFF"

    void on_enable() override { show(); }
    void toggle();

private:
    void show();
};

}  // namespace game::records
