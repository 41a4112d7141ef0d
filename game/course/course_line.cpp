#include "game/course/course_line.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "game/common/record_fields.h"
#include "game/course/deck_shape.h"

namespace game {

namespace {

constexpr float kSampleSpacing = 2;  // m between samples along a piece

const RecordFields<CoursePoint>& point_fields() {
    static const auto f = RecordFields<CoursePoint>()
                              .field("at", &CoursePoint::at)
                              .field("offset", &CoursePoint::offset)
                              .field("speed", &CoursePoint::speed)
                              .field("boost", &CoursePoint::boost)
                              .field("wait_for", &CoursePoint::wait_for)
                              .field("wait_low", &CoursePoint::wait_low)
                              .field("wait_high", &CoursePoint::wait_high)
                              .field("wait_seconds", &CoursePoint::wait_seconds)
                              .field("wait_from", &CoursePoint::wait_from);
    return f;
}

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

ENGINE_REGISTER_COMPONENT(CourseLine) { type.field("points", &CourseLine::points); }

}  // namespace game

void engine::FieldTraits<game::CoursePoint>::read(game::CoursePoint& v, const Json& j, LoadContext& ctx) {
    game::point_fields().read(v, j, ctx);
    if (!v.at.valid()) throw FieldError("a course point needs \"at\", the object it passes");
    if (!v.wait_from.empty() && v.wait_from != "below" && v.wait_from != "above")
        throw FieldError("a course point's \"wait_from\" is \"below\" or \"above\", not '" + v.wait_from + "'");
    if (!v.wait_from.empty() && !v.wait_for.valid())
        throw FieldError("a course point's \"wait_from\" needs \"wait_for\", the object whose window it waits for");
    if (v.wait_low > v.wait_high) throw FieldError("a course point's \"wait_low\" is above its \"wait_high\"");
}

engine::Json engine::FieldTraits<game::CoursePoint>::write(const game::CoursePoint& v) {
    return game::point_fields().write(v);
}
