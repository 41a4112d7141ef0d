#pragma once
// What each graphics quality level (engine/core/quality.h) buys: 0 is the fastest picture, 5 the
// best. The renderer and the particle systems read these every frame, so a change shows at once.

namespace engine::quality {

struct Settings {
    int shadow_map_size;    // texels a side; 0 draws no shadows
    int shadow_taps;        // 1: one filtered lookup, 4: four (softer edges)
    float shadow_distance;  // m from the camera that shadows reach
    int msaa_samples;       // 0 or 1: no multisampling
    float particle_share;   // of each system's emission rate and particle cap
    float draw_distance;    // m; further meshes are not drawn (fog hides the edge)
    float render_scale;     // of the window's pixels drawn, scaled up to fill it (no multisampling below 1)
};

const Settings& settings(int level);
// For the current level.
const Settings& current();
inline float particle_share() { return current().particle_share; }

}  // namespace engine::quality
