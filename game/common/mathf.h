#pragma once
// The game's maths helpers, on the engine's vector and quaternion types. Angles in degrees.

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace game {

using engine::Quat;
using engine::Vec3;

inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }

// a + (b - a) * t, with t clamped to 0..1 first.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp(t, 0.0f, 1.0f); }

// t - floor(t / L) * L: into 0..L for positive L.
inline float Wrap(float t, float length) { return t - std::floor(t / length) * length; }

// Lerp along the shortest way round, the difference b - a first wrapped into -180..180.
inline float AngleLerp(float a, float b, float t) {
    float d = Wrap(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return a + d * Clamp(t, 0.0f, 1.0f);
}

// b if it is within d of a, else a moved by d towards b.
inline float Approach(float a, float b, float d) {
    if (std::abs(b - a) <= d) return b;
    return b > a ? a + d : a - d;
}

// The rotation by the given angles: about z first, then about x, then about y.
inline Quat Euler(float x, float y, float z) { return engine::euler(x, y, z); }

// Damped-spring smoothing of `current` towards `target`, reaching it in about `smooth_time` seconds
// without overshoot; `velocity` carries the spring's state from call to call. No speed limit.
inline Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smooth_time, float dt) {
    smooth_time = std::max(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 result = target + (change + temp) * decay;
    // Never past the target: a late frame would otherwise swing the camera beyond its goal.
    if (glm::dot(target - current, result - target) > 0) {
        result = target;
        velocity = Vec3(0);
    }
    return result;
}

}  // namespace game
