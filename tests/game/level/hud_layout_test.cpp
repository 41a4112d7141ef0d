// The level HUD drawn in real windows from 4:3 to 21:9, landscape phone sizes among them, in a level
// without a clock and in one with it: no widget covers another, and every one lies on the screen,
// with the touch controls shown in each steering mode and a manual gearbox's gear buttons; the
// frame-rate overlay keeps off them all.

#include <SDL.h>
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/devices.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/common/play_settings.h"
#include "game/props/fps.h"
#include "game/vehicle/touch_controls.h"
#include "support/test_engine.h"
#include "support/virtual_display.h"

// What Mesa's software renderer and D-Bus keep for the life of the process is theirs, not a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libLLVM\nleak:libdbus\nleak:swrast_dri\n"; }

namespace {

struct Size {
    int w, h;
};

bool under(const engine::SceneObject& obj, const engine::SceneObject& ancestor) {
    for (const engine::Transform* t = &obj.transform(); t; t = t->parent())
        if (&t->object() == &ancestor) return true;
    return false;
}

// The HUD's widgets as drawn: everything under Canvas/HUD that shows or takes something, less the
// layers that fill the whole canvas to hold the rest.
struct Drawn {
    const engine::SceneObject* object;
    engine::Vec4 rect;  // canvas units
    float scale;        // canvas units to screen pixels
};

std::vector<Drawn> hud_widgets(engine::Engine& e, engine::Vec2 screen, std::string* off_screen) {
    const engine::UiSystem& ui = *e.subsystem<engine::UiSystem>();
    const engine::SceneObject& hud = *e.find_by_path("Canvas/HUD");
    std::vector<Drawn> out;
    for (auto& entry : ui.entries()) {
        if (!under(*entry.object, hud) || !entry.object->active_in_hierarchy() || entry.alpha <= 0) continue;
        const engine::Vec4 r = entry.frame.rect();
        const engine::Vec2 canvas = screen / entry.scale;
        if (r.x <= 0.5f && r.y <= 0.5f && r.z >= canvas.x - 1 && r.w >= canvas.y - 1) continue;  // a layer
        if (r.x < -0.5f || r.y < -0.5f || r.x + r.z > canvas.x + 0.5f || r.y + r.w > canvas.y + 0.5f)
            *off_screen += " " + entry.object->path();
        out.push_back({entry.object, r, entry.scale});
    }
    return out;
}

// Pairs of widgets whose rectangles share more than an edge, neither holding the other.
std::string overlaps(const std::vector<Drawn>& widgets) {
    std::string found;
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            const Drawn& a = widgets[i];
            const Drawn& b = widgets[j];
            if (under(*a.object, *b.object) || under(*b.object, *a.object)) continue;
            const float w = std::min(a.rect.x + a.rect.z, b.rect.x + b.rect.z) - std::max(a.rect.x, b.rect.x);
            const float h = std::min(a.rect.y + a.rect.w, b.rect.y + b.rect.w) - std::max(a.rect.y, b.rect.y);
            if (w > 0.5f && h > 0.5f) found += " " + a.object->path() + " / " + b.object->path() + ";";
        }
    return found;
}

// The widgets the frame-rate overlay's window (screen pixels, y down) lies on.
std::string under_overlay(const std::vector<Drawn>& widgets, engine::Vec4 overlay, engine::Vec2 screen) {
    std::string found;
    for (const Drawn& d : widgets) {
        const float k = d.scale;
        const engine::Vec4 r{d.rect.x * k, screen.y - (d.rect.y + d.rect.w) * k, d.rect.z * k, d.rect.w * k};
        const float w = std::min(r.x + r.z, overlay.x + overlay.z) - std::max(r.x, overlay.x);
        const float h = std::min(r.y + r.w, overlay.y + overlay.w) - std::max(r.y, overlay.y);
        if (w > 0.5f && h > 0.5f) found += " " + d.object->path();
    }
    return found;
}

class HudLayout : public testing::TestWithParam<const char*> {};

TEST_P(HudLayout, NoWidgetCoversAnotherAndAllStayOnTheScreenFrom4To3To21To9) {
    for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "libdbus-1.so.3", "libLLVM-15.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    testing_support::VirtualDisplay display(2560, 1200);
    REQUIRE_DEVICE(display.ok(), "virtual display (Xvfb)");
    struct SettingsBack {
        ~SettingsBack() { game::settings::set_play({}); }
    } back;
    // The worst case: touch controls shown, a manual gearbox's buttons with them.
    game::settings::set_play({true, game::settings::TouchControls::Always});

    // One window, resized as a player would: the HUD follows the window's size every frame.
    testing_support::TestEngine e;
    auto window = engine::Window::open(e.get(), "hud", 1280, 720);
    REQUIRE_DEVICE(window, "OpenGL 3.3 window");
    engine::Window& w = *window;
    w.set_vsync(false);
    e->add_subsystem(std::move(window));
    e->add_subsystem(std::make_unique<engine::Renderer>(w));
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(e.get()));
    e->add_subsystem(std::make_unique<engine::UiSystem>(e.get()));
    ASSERT_TRUE(e->load_scene_now(GetParam()));
    auto& overlay = e->create_object("Overlay").add_component<game::FPS>();
    overlay.allowDrag = false;  // the mouse of the machine running the test holds no say
    e.frames(10);  // the bike is out and the clock shows
    auto* touch = game::BikeTouchControls::instance.get();
    ASSERT_NE(touch, nullptr);

    for (Size size : {Size{1280, 720}, Size{1024, 768}, Size{2560, 1080}, Size{2400, 1080}, Size{800, 600}}) {
        const std::string label = std::to_string(size.w) + "x" + std::to_string(size.h);
        SCOPED_TRACE(label);
        SDL_SetWindowSize(w.sdl_window(), size.w, size.h);
        e.frames(2);
        ASSERT_EQ(w.window_size(), (engine::Vec2{static_cast<float>(size.w), static_cast<float>(size.h)}));
        for (auto mode : {game::TouchSteering::buttons, game::TouchSteering::tilt, game::TouchSteering::wheel}) {
            touch->steering = mode;
            e.frames(1);
            SCOPED_TRACE("steering mode " + std::to_string(static_cast<int>(mode)));
            ASSERT_TRUE(touch->shown());
            std::string off_screen;
            const auto widgets = hud_widgets(e.get(), w.window_size(), &off_screen);
            EXPECT_GE(widgets.size(), 20u);
            EXPECT_EQ(overlaps(widgets), "");
            EXPECT_EQ(off_screen, "");
            EXPECT_EQ(under_overlay(widgets, overlay.place(), w.window_size()), "");
        }
        const std::string shot = testing_support::temp_path(std::string("hud_") + GetParam() + "_" + label + ".png");
        w.request_screenshot(shot);
        e.frames(1);
        std::printf("HUD of %s at %s in wheel mode: %s\n", GetParam(), label.c_str(), shot.c_str());
    }
}

// Level1 rides without a clock, Level3 against one.
INSTANTIATE_TEST_SUITE_P(Levels, HudLayout, testing::Values("Level1", "Level3"));

}  // namespace
