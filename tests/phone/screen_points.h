#pragma once
// Where on a phone's screen a finger reaches a widget, found with the game's own hit test.

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/host.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "phone/phone_game.h"

namespace testing_support {

// The data folder the build gathers for the game.
inline std::string phone_data() { return MOTO_GENERATED_CONTENT; }

// A game driven as the activity drives it, talking to a host that only logs.
inline std::unique_ptr<phone::PhoneGame> phone_without_jvm() {
    return std::make_unique<phone::PhoneGame>([](engine::Engine&) { return std::make_unique<engine::NoneHost>(); });
}

// The middle of the widget at `path` in `scene` on a `width` x `height` screen, after the scene's
// first frame, where the game's own hit test finds that widget; (-1, -1) when a touch there would
// not reach it.
inline engine::Vec2 widget_centre(const std::string& scene, const std::string& path, int width, int height) {
    auto game = phone_without_jvm();
    if (!game->start(phone_data(), width, height, {"--headless", "--scene", scene, "--fps", "60"})) return {-1, -1};
    game->frame(0);
    engine::Engine& e = engine::Engine::current();
    engine::SceneObject* obj = e.find_by_path(path);
    auto* ui = e.subsystem<engine::UiSystem>();
    engine::Vec2 centre{-1, -1};
    for (auto& entry : ui ? ui->entries() : std::vector<engine::UiSystem::Entry>{})
        if (entry.object == obj && entry.widget()) {
            const engine::Vec4 r = entry.frame.rect();  // canvas units, y up
            const engine::Vec2 at{(r.x + r.z / 2) * entry.scale, height - (r.y + r.w / 2) * entry.scale};
            if (ui->widget_at(at) == entry.widget()) centre = at;
        }
    game->stop();
    return centre;
}

}  // namespace testing_support
