#pragma once
// Vectors, quaternions and the angle conventions of the engine: y up, z forward, x right, degrees at
// every interface. Euler(x, y, z) turns about z first, then about x, then about y.

#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat quat_identity() { return Quat(1, 0, 0, 0); }

// Rotation by angles in degrees, about z first, then x, then y.
Quat euler(float x, float y, float z);
inline Quat euler(const Vec3& e) { return euler(e.x, e.y, e.z); }

// The Euler angles of a rotation, each in 0..360, such that euler(to_euler(q)) == q.
Vec3 to_euler(const Quat& q);

Quat angle_axis(float degrees, const Vec3& axis);

// Rotation that turns +z to look along `forward` with `up` as close to +y of the result as possible.
Quat look_rotation(const Vec3& forward, const Vec3& up = kUp);

float wrap_degrees_360(float a);

}  // namespace engine
