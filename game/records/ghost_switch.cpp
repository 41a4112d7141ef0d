/*
 * Keeps the ghost choice in step between the run settings, the user's desktop configuration and
 * the button's label. Loading copies the kept value into the run settings; toggling flips it there
 * first, then stores it and redraws the label.
 */
#include "game/records/ghost_switch.h"

#include "engine/platform/desktop_config.h"
#include "game/records/level_run.h"

namespace game::records {

namespace {
constexpr const char* kSection = "records";
}  // namespace

void load_ghost_setting() {
    const auto& section = engine::DesktopConfig::user().section(kSection);
    // Anything but a boolean leaves the run setting as it was.
    if (section.is_object() && section.contains("ghost") && section["ghost"].is_boolean())
        run_settings().ghost = section["ghost"].get<bool>();
}

void GhostSwitch::toggle() {
    // LevelRun reads this flag in its start, so a change made during a level does not add or
    // remove that level's ghost.
    run_settings().ghost = !run_settings().ghost;
    auto& config = engine::DesktopConfig::user();
    // Works on a copy of the section so that its other keys survive; a section that is not an
    // object is replaced by an empty one.
    nlohmann::json section = config.section(kSection).is_object() ? config.section(kSection) : nlohmann::json::object();
    section["ghost"] = run_settings().ghost;
    config.set_section(kSection, std::move(section));
    show();
}

void GhostSwitch::show() {
    if (auto* t = label.get()) t->text = run_settings().ghost ? "GHOST: ON" : "GHOST: OFF";
}

ENGINE_REGISTER_COMPONENT(GhostSwitch) { type.field("label", &GhostSwitch::label).method("toggle", &GhostSwitch::toggle); }

}  // namespace game::records
