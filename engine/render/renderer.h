#pragma once
// Draws the scene into the window: the sky, every enabled camera in depth order, the meshes lit by
// the sun (with its shadow map) and the point lights, fog, particles and trails. A subsystem added
// only when a window is open; headless runs have none and draw nothing.
//
// Frame: render() draws all cameras into an off-screen (multisampled) target and resolves it into
// the window's back buffer; the immediate GUI then draws on top (gui_begin/gui_end), and the window
// presents.

#include <memory>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"

namespace engine {

class Window;

class Renderer final : public Subsystem {
public:
    explicit Renderer(Window& window);
    ~Renderer() override;
    static Renderer* current();

    // What the last frame cost.
    struct Stats {
        int draw_calls = 0;         // every draw of the frame: shadows, sky, meshes, particles, trails
        int shadow_draw_calls = 0;  // of those, in the shadow map
        int meshes_drawn = 0;       // mesh draws seen by a camera
        int meshes_culled = 0;      // outside a camera's view or beyond the draw distance
        long long triangles = 0;
        float render_scale = 1;     // of the window's pixels a side drawn by the 3D pass
    };
    const Stats& stats() const;

    // The look of the world around the course; a scene's SceneLook (scene_look.h) takes its place
    // while one is enabled.
    struct Environment {
        Color sky{0, 0, 0, 0};                   // overhead; with alpha 0 each camera's background colour
        Color horizon{0.86f, 0.87f, 0.84f, 1};  // sky at the horizon and the fog's colour
        float horizon_blend = 0.65f;             // how far the horizon fades from the camera's background colour
        Color ambient_sky{0.42f, 0.48f, 0.58f, 1};
        Color ambient_ground{0.30f, 0.27f, 0.22f, 1};
        float fog_density = -1;                  // per m; never thinner than hides the draw distance's edge
    };
    Environment& environment();

    // Scales the 3D pass down while frames take longer than 1/60 s and back up when they have room,
    // down to half the window's pixels a side; the GUI always draws at the window's full size. Off
    // at first, so that a picture depends only on the scene (tests, fixed-step runs).
    void set_dynamic_resolution(bool on);
    // The window is drawn by a rasteriser on the CPU: no multisampling then, whatever the quality.
    bool software() const;

    void render() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
