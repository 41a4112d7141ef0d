#pragma once
// The player's own choices that are not progress: the gearbox, when the touch controls show, and the
// key and button mapping. On the desktop they are kept in the settings file of the user's config
// folder (sections "play" and "controls"); without one attached (the phone, tests) they last for the
// run.

#include <string>

namespace engine {
class DesktopConfig;
class Input;
}  // namespace engine

namespace game::settings {

enum class TouchControls {
    Auto,    // shown while the player uses the touch screen, hidden once keys or a controller ride
    Always,
    Never,
};
const char* touch_controls_name(TouchControls t);  // "auto", "always", "never"

struct Play {
    bool manual_gearbox = false;  // PageUp/PageDown (or the shoulders) shift, from neutral
    TouchControls touch_controls = TouchControls::Auto;
};

// Reads the "play" section and keeps every later change there; nullptr detaches (choices then
// start from their defaults and are not written anywhere).
void attach(engine::DesktopConfig* config);

const Play& play();
// Changes the choices and writes them to the attached settings.
void set_play(const Play& play);

// The attached "controls" section applied to `input`'s map (problems are logged and skipped).
void load_controls(engine::Input& input);
// `input`'s rebound controls written to the attached settings; nothing without one.
void save_controls(const engine::Input& input);

// Whether the touch controls are the way to ride here whatever the setting says: the program runs on
// a phone. The phone's start-up says so.
void set_touch_device(bool on);
bool touch_device();

}  // namespace game::settings
