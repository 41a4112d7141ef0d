#pragma once
// The line a level's course is ridden along, for the autopilot: waypoints in riding order, each
// with the speed to ride there and what the rider must do (boost, or wait for a moving platform or a
// while). A waypoint on a course piece follows the piece's own centre line from entry to exit, so a
// curve needs one waypoint, not a dozen.
//
//   {"name": "CourseLine", "components": [{"type": "CourseLine", "points": [
//       {"at": "Deck1", "speed": 70},
//       {"at": "Curve1", "speed": 40},
//       {"at": "Lift/Approach", "speed": 20, "wait_for": "Lift/Platform", "wait_low": -0.2, "wait_high": 0.2},
//       {"at": "Deck2", "speed": 90, "boost": true}]}]}

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/record.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace game {

struct CoursePoint {
    engine::Ref<engine::Transform> at;        // the object the line passes; a piece: along its centre line
    engine::Vec3 offset{0, 0, 0};             // m in the object's frame (a piece's: across and up its surface)
    float speed = 40;                         // km/h as the bike shows it, here and along a piece
    bool boost = false;                       // hold boost from here to the next point
    engine::Ref<engine::Transform> wait_for;  // stop here until this object stands in the window below
    float wait_low = -0.25f;                  // m: the window of wait_for's place, from this point's
    float wait_high = 0.25f;
    // Which of wait_for's coordinates the window is on: "up" (its height), "across" (right of this
    // point) or "along" (ahead of it), in the frame of `at` as the offset is. A turning blade or a
    // beam is timed by where its tip is across or along the road; a platform by its height.
    std::string wait_axis = "up";
    float wait_seconds = 0;                   // stop here this long
    // "below" or "above": the wait ends only as wait_for moves into its window from that side (from
    // lower or higher values of its coordinate), so the rider sets off at one moment of a platform's
    // or a trap's cycle, not anywhere inside it.
    std::string wait_from;

    static constexpr auto fields = std::tuple{
        engine::field("at", &CoursePoint::at),
        engine::field("offset", &CoursePoint::offset),
        engine::field("speed", &CoursePoint::speed),
        engine::field("boost", &CoursePoint::boost),
        engine::field("wait_for", &CoursePoint::wait_for),
        engine::field("wait_low", &CoursePoint::wait_low),
        engine::field("wait_high", &CoursePoint::wait_high),
        engine::field("wait_axis", &CoursePoint::wait_axis),
        engine::field("wait_seconds", &CoursePoint::wait_seconds),
        engine::field("wait_from", &CoursePoint::wait_from)};

    // Once a file has set the fields: a point must pass something (throws engine::FieldError).
    void validate() const;
    // Where wait_for stands on wait_axis, in m from this point; 0 without a wait_for.
    float wait_coordinate(const engine::Vec3& point) const;
};

class CourseLine final : public engine::Component {
    ENGINE_COMPONENT(CourseLine)
public:
    std::vector<CoursePoint> points;

    // The line as the rider follows it, sampled about every 2 m.
    struct Sample {
        engine::Vec3 position;
        float speed = 0;
        bool boost = false;
        int point = 0;    // index of the waypoint it belongs to
        bool stop = false;  // a waypoint that waits
    };
    std::vector<Sample> samples() const;
};

}  // namespace game
