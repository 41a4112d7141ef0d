#pragma once
// Shared by the render tests: a virtual display, a windowed engine and small scenes built in code.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stb/stb_image.h>

#include <memory>
#include <string>
#include <vector>

#include "support/devices.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "support/test_engine.h"
#include "support/virtual_display.h"

namespace render_test {

using namespace engine;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    static Image load(const std::string& file) {
        Image im;
        int n = 0;
        unsigned char* p = stbi_load(file.c_str(), &im.w, &im.h, &n, 3);
        if (p) {
            im.rgb.assign(p, p + static_cast<size_t>(im.w) * im.h * 3);
            stbi_image_free(p);
        }
        return im;
    }
    bool empty() const { return rgb.empty(); }
    // Mean colour (0..1) of a box given in 0..1 of the picture, y down from the top.
    Vec3 mean(float x0, float y0, float x1, float y1) const {
        Vec3 sum(0);
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                sum += Vec3(p[0], p[1], p[2]) / 255.0f;
                ++n;
            }
        return n ? sum / static_cast<float>(n) : sum;
    }
    // At a viewport point (x right, y up, as WorldToViewportPoint gives).
    Vec3 at_viewport(Vec3 v, float half = 0.01f) const { return mean(v.x - half, 1 - v.y - half, v.x + half, 1 - v.y + half); }
};

// The GL driver is unloaded when the last window closes; kept loaded, what it keeps for the life of
// the process stays attributable to it (and is left out of the leak report below).
inline void pin_gl_driver() {
    for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "libdbus-1.so.3", "libLLVM-15.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
}

// A window on a private X server, with the renderer, for one test.
class WindowedEngine {
public:
    WindowedEngine() {
        pin_gl_driver();
        if (!display_.ok()) return;
        window_ = Window::open(engine_.get(), "render test", 640, 360);
        if (!window_) return;
        win_ = window_.get();
        win_->set_vsync(false);
        engine_->add_subsystem(std::move(window_));
        engine_->add_subsystem(std::make_unique<Renderer>(*win_));
    }
    bool ok() const { return win_ != nullptr; }
    Engine& engine() { return engine_.get(); }
    Window& window() { return *win_; }
    Renderer& renderer() { return *engine_->subsystem<Renderer>(); }
    void frames(int n) { engine_.frames(n); }
    // Draws one frame and saves it.
    Image shot(const std::string& name) {
        std::string file = testing_support::temp_path(name);
        bool saved = false;
        win_->request_screenshot(file, [&](bool ok) { saved = ok; });
        engine_.frames(1);
        EXPECT_TRUE(saved);
        return Image::load(file);
    }

private:
    testing_support::VirtualDisplay display_;
    testing_support::TestEngine engine_;
    std::unique_ptr<Window> window_;
    Window* win_ = nullptr;
};

inline SceneObject& box(Engine& e, const std::string& name, Vec3 pos, Vec3 size, Color c, bool is_static = false) {
    SceneObject& o = e.create_object(name);
    o.transform().set_position(pos);
    o.transform().set_local_scale(size);
    auto& mr = o.add_component<MeshRenderer>();
    mr.color = c;
    mr.is_static = is_static;
    return o;
}

inline Camera& camera(Engine& e, Vec3 pos, Vec3 target) {
    SceneObject& o = e.create_object("Main Camera");
    o.set_tag("MainCamera");
    o.transform().set_position(pos);
    o.transform().look_at(target);
    return o.add_component<Camera>();
}

inline Light& sun(Engine& e, Vec3 euler_angles) {
    SceneObject& o = e.create_object("Sun");
    o.transform().set_euler_angles(euler_angles);
    auto& l = o.add_component<Light>();
    l.type = LightType::Directional;
    l.color = {1.0f, 0.95f, 0.85f, 1};
    l.shadows = true;
    return l;
}

inline void ground(Engine& e, Color c = {0.35f, 0.6f, 0.3f, 1}) {
    SceneObject& o = e.create_object("Ground");
    o.transform().set_local_scale({10, 1, 10});
    o.add_component<MeshRenderer>().mesh = "plane";
    o.get_component<MeshRenderer>()->color = c;
}

// Xvfb and Mesa come with scripts/setup; without them these tests fail rather than pass unseen.
#define REQUIRE_WINDOW(w) REQUIRE_DEVICE((w).ok(), "virtual display (Xvfb) with OpenGL 3.3")

}  // namespace render_test
