/*
 * Registers default keys and pad buttons for the game's own controls during static initialisation,
 * and hands out the controls a player can rebind, with their labels. Both sides go by the control
 * name strings, so a default and its settings row must use the same name.
 */
#include "game/common/controls.h"

#include "engine/core/input_map.h"

namespace game::controls {

namespace {

using engine::Key;
using engine::PadButton;
using P = engine::PadInput;

// The game's controls join every input map from the start of the program.
const bool kRegistered = [] {
    engine::InputMap::add_default(kBoost, {{Key::LeftShift, Key::RightShift}, {P::of(PadButton::West)}});
    engine::InputMap::add_default(kGearUp, {{Key::PageUp}, {P::of(PadButton::RightShoulder)}});
    engine::InputMap::add_default(kGearDown, {{Key::PageDown}, {P::of(PadButton::LeftShoulder)}});
    engine::InputMap::add_default(kPause, {{Key::P}, {P::of(PadButton::Start)}});
    engine::InputMap::add_default(kReset, {{Key::R}, {P::of(PadButton::Back)}});
    engine::InputMap::add_default(kCamera, {{Key::C}, {P::of(PadButton::North)}});
    // The empty second list gives this control a key but no pad input by default.
    engine::InputMap::add_default(kFrameRate, {{Key::F3}, {}});
    return true;
}();

}  // namespace

const std::vector<Rebindable>& rebindable() {
    // Built on the first call and kept afterwards, so the returned reference stays valid between
    // calls.
    static const std::vector<Rebindable> list{
        {"Vertical+", "Throttle"},     {"Vertical-", "Brake / reverse"}, {"Horizontal-", "Steer left"},
        {"Horizontal+", "Steer right"}, {kHandBrake, "Hand brake"},       {kBoost, "Boost"},
        {kGearUp, "Gear up"},          {kGearDown, "Gear down"},         {kPause, "Pause"},
        {kReset, "Back to checkpoint"}, {kCamera, "Camera"},             {kScreenshot, "Screenshot"},
        {kFrameRate, "Frame rate"},
    };
    return list;
}

}  // namespace game::controls
