#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
}

Quat angle_axis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg, glm::normalize(axis)); }

Quat euler(float x, float y, float z) {
    // The three axes are unit length already: the same turns as angle_axis, without normalising them.
    return glm::angleAxis(y * kDeg, kUp) * glm::angleAxis(x * kDeg, kRight) * glm::angleAxis(z * kDeg, kForward);
}

float wrap_degrees_360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 to_euler(const Quat& q_in) {
    // R = Ry * Rx * Rz. Read the matrix: m[col][row] in glm.
    Quat q = glm::normalize(q_in);
    glm::mat3 m = glm::mat3_cast(q);
    // Row 1, column 2 element (r12) = -sin(x)
    float r12 = m[2][1];
    float sx = -r12;
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        // r02 = cos x sin y, r22 = cos x cos y; r10 = cos x sin z, r11 = cos x cos z
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold all of the turn into y.
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrap_degrees_360(x / kDeg), wrap_degrees_360(y / kDeg), wrap_degrees_360(z / kDeg)};
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = glm::length(forward) > 1e-6f ? glm::normalize(forward) : kForward;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.99f ? kUp : kRight, f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: x, y, z axes of the rotated frame
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
