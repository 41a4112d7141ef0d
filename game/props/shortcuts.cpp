/*
 * Builds the object that carries the screenshot capture and the frame-rate overlay, and toggles
 * the overlay on a key press. The capture is only configured here; update() handles the overlay's
 * key alone.
 */
#include "game/props/shortcuts.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/platform/user_folders.h"
#include "engine/render/screenshot_capture.h"
#include "game/common/controls.h"
#include "game/props/fps.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Shortcuts) {}

void Shortcuts::update() {
    auto& in = object().engine().input();
    // The overlay is looked up on this same object, so install_shortcuts must put both there.
    // Turning it on again runs FPS::on_enable, which discards the old figure.
    if (in.get_button_down(controls::kFrameRate))
        if (auto* overlay = get_component<FPS>()) overlay->set_enabled(!overlay->enabled());
}

void install_shortcuts(engine::Engine& engine) {
    auto& o = engine.create_object("Shortcuts");
    // Keeps the object alive when another scene loads.
    o.set_persistent(true);
    auto& shots = o.add_component<engine::ScreenshotCapture>();
    // A folder of the player's own pictures, named after the game, where a file browser finds it.
    shots.folder = (engine::user_folders::pictures() / "Moto Course").string();
    shots.naming = engine::ScreenshotCapture::Naming::dated;
    shots.prefix = engine::user_folders::program_name();
    o.add_component<FPS>().set_enabled(false);
    o.add_component<Shortcuts>();
}

}  // namespace game
