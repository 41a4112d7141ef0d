/*
 * Keeps one process-wide state: the current choices, the attached config and the touch-device
 * flag. Attaching reads the choices from the config, and later changes go to memory first and then
 * to the config if there is one. The control mapping is not held here: it passes directly between
 * the config and the input's map, so attach must come before loading or saving controls.
 */
#include "game/common/play_settings.h"

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/platform/desktop_config.h"

namespace game::settings {

namespace {

struct State {
    // Not owned: later calls write through it, so the config must outlive its attachment or be
    // detached first.
    engine::DesktopConfig* config = nullptr;
    Play play;
    bool touch_device = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const char* touch_controls_name(TouchControls t) {
    switch (t) {
        case TouchControls::Always: return "always";
        case TouchControls::Never: return "never";
        // Leaves the switch for the shared return, which also gives a value outside the enum a
        // name.
        case TouchControls::Auto: break;
    }
    return "auto";
}

void attach(engine::DesktopConfig* config) {
    State& s = state();
    s.config = config;
    // Reset before the early returns, so that a missing or malformed section yields defaults and
    // not the choices of the config attached before.
    s.play = {};
    if (!config) return;
    const auto& section = config->section("play");
    if (section.is_null()) return;
    if (!section.is_object()) {
        engine::log::warning("settings: \"play\" is not an object; the gearbox and touch controls keep their defaults");
        return;
    }
    if (auto it = section.find("gearbox"); it != section.end()) {
        // Any other value, even one that is not a string, only logs a warning; the default stays
        // and touchControls is still read.
        if (*it == "manual" || *it == "automatic")
            s.play.manual_gearbox = *it == "manual";
        else
            engine::log::warning("settings: gearbox " + it->dump() + " is neither \"automatic\" nor \"manual\"");
    }
    if (auto it = section.find("touchControls"); it != section.end()) {
        bool known = false;
        // Compares with the names set_play writes, so saved words read back as the same choice.
        for (auto t : {TouchControls::Auto, TouchControls::Always, TouchControls::Never})
            if (*it == touch_controls_name(t)) {
                s.play.touch_controls = t;
                known = true;
            }
        if (!known)
            engine::log::warning("settings: touchControls " + it->dump() + " is not \"auto\", \"always\" or \"never\"");
    }
}

const Play& play() { return state().play; }

void set_play(const Play& play) {
    State& s = state();
    s.play = play;
    if (s.config)
        s.config->set_section("play", {{"gearbox", play.manual_gearbox ? "manual" : "automatic"},
                                       {"touchControls", touch_controls_name(play.touch_controls)}});
}

void load_controls(engine::Input& input) {
    const State& s = state();
    if (!s.config) return;
    const auto& section = s.config->section("controls");
    if (section.is_null()) return;
    std::vector<std::string> problems;
    input.map().apply(section, &problems);
    for (auto& p : problems) engine::log::warning("settings: controls: " + p + "; skipped");
}

void save_controls(const engine::Input& input) {
    State& s = state();
    if (s.config) s.config->set_section("controls", input.map().changes());
}

void set_touch_device(bool on) { state().touch_device = on; }
bool touch_device() { return state().touch_device; }

}  // namespace game::settings
