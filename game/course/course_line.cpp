/*
 * Turns a course's waypoints into the sampled line a rider follows, and measures where a
 * waited-for object stands relative to a waypoint. Samples come out in waypoint order, each with
 * its waypoint's index, so a follower can get back to the wait settings. Validation refuses a
 * point without "at", which the sampling and the measuring then dereference unchecked.
 */
#include "game/course/course_line.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/course/deck_shape.h"

namespace game {

namespace {

constexpr float kSampleSpacing = 2;  // m between samples along a piece


}  // namespace

std::vector<CourseLine::Sample> CourseLine::samples() const {
    std::vector<Sample> out;
    for (size_t i = 0; i < points.size(); ++i) {
        const CoursePoint& p = points[i];
        engine::Transform& at = *p.at;
        // A waiting point gives one sample even on a piece, so there is a single place to stop.
        const bool stop = p.wait_for.valid() || p.wait_seconds > 0;
        if (auto* piece = at.object().get_component<DeckShape>(); piece && !stop) {
            // Rounding up keeps the spacing within about 2 m: 5 m gives n = 3, so four samples at
            // t = 0, 1/3, 2/3 and 1. At least 1, as n divides below.
            const int n = std::max(1, static_cast<int>(std::ceil(piece->line_length() / kSampleSpacing)));
            for (int k = 0; k <= n; ++k) {
                auto s = piece->world_station(static_cast<float>(k) / static_cast<float>(n));
                // The offset follows each station's own axes, so it turns and banks with the
                // piece.
                out.push_back({s.position + s.right * p.offset.x + s.up * p.offset.y + s.forward * p.offset.z,
                               p.speed, p.boost, static_cast<int>(i), false});
            }
        } else {
            out.push_back({at.transform_point(p.offset), p.speed, p.boost, static_cast<int>(i), stop});
        }
    }
    return out;
}

void CoursePoint::validate() const {
    if (!at.valid()) throw engine::FieldError("a course point needs \"at\", the object it passes");
    if (!wait_from.empty() && wait_from != "below" && wait_from != "above")
        throw engine::FieldError("a course point's \"wait_from\" is \"below\" or \"above\", not '" + wait_from + "'");
    if (!wait_from.empty() && !wait_for.valid())
        throw engine::FieldError("a course point's \"wait_from\" needs \"wait_for\", the object whose window it waits for");
    if (wait_axis != "up" && wait_axis != "across" && wait_axis != "along")
        throw engine::FieldError("a course point's \"wait_axis\" is \"up\", \"across\" or \"along\", not '" + wait_axis + "'");
    // "up" is the default, so it passes without a wait_for.
    if (wait_axis != "up" && !wait_for.valid())
        throw engine::FieldError("a course point's \"wait_axis\" needs \"wait_for\", the object whose place it waits for");
    if (wait_low > wait_high) throw engine::FieldError("a course point's \"wait_low\" is above its \"wait_high\"");
}

float CoursePoint::wait_coordinate(const engine::Vec3& point) const {
    const engine::Transform* moving = wait_for.get();
    if (!moving) return 0;
    const engine::Vec3 d = moving->position() - point;
    if (wait_axis == "up") return d.y;
    // Level directions, so that a point on a slope or a banked deck still measures across the road.
    engine::Vec3 axis = wait_axis == "across" ? at->right() : at->forward();
    axis.y = 0;
    const float length = glm::length(axis);
    // An axis pointing straight up has no level part to divide by, so it measures 0.
    return length > 1e-6f ? glm::dot(d, axis / length) : 0;
}

ENGINE_REGISTER_COMPONENT(CourseLine) { type.field("points", &CourseLine::points); }

}  // namespace game
