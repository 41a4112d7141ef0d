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
        const bool stop = p.wait_for.valid() || p.wait_seconds > 0;
        if (auto* piece = at.object().get_component<DeckShape>(); piece && !stop) {
            const int n = std::max(1, static_cast<int>(std::ceil(piece->line_length() / kSampleSpacing)));
            for (int k = 0; k <= n; ++k) {
                auto s = piece->world_station(static_cast<float>(k) / static_cast<float>(n));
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
    if (wait_low > wait_high) throw engine::FieldError("a course point's \"wait_low\" is above its \"wait_high\"");
}

ENGINE_REGISTER_COMPONENT(CourseLine) { type.field("points", &CourseLine::points); }

}  // namespace game
