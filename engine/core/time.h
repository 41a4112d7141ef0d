#pragma once
// Game time as the components see it. All values come from the running Engine.

namespace engine {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    static float delta_time();           // scaled time of this frame (fixed step inside fixed_update)
    static float unscaled_delta_time();  // real time of this frame, capped
    static float fixed_delta_time() { return kFixedDeltaTime; }
    static float time_scale();
    static void set_time_scale(float scale);
    static float time();                 // scaled time since start
    static float unscaled_time();        // real time since start
    static float time_since_level_load();  // scaled
    static long long frame_count();
    static bool in_fixed_step();
};

}  // namespace engine
