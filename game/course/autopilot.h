#pragma once
// A rider that rides a level's bike along its course line with the inputs a player has: the
// controller's stick for throttle, brake and steering, its south button to hold the bike still, the
// Shift key for boost, and a tap of the respawn button when the offer comes up. It never moves the
// bike by any other means, so a course it finishes is a course a player can finish.
//
// Closed loop, so that it keeps working while the bike's handling is tuned: it steers at a point
// some way ahead on the line (nearer at low speed, further at high speed), converting the curve to
// that point into a steering input; it opens and closes the throttle on the error to the speed the
// line asks for, braking early enough for slower points ahead; it stops at waypoints that wait and
// goes on once their platform is in place or their time is up; it backs out when it is stuck.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/subsystem.h"
#include "game/course/course_line.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

class BikeControl;

class Autopilot final : public engine::Subsystem {
public:
    explicit Autopilot(engine::Engine& engine);

    void begin_frame() override;
    void scene_loaded() override;

    // What the rider asks for this frame, and why; for tests and the trace.
    struct Command {
        float throttle = 0;  // -1 brake .. 1 full throttle
        float steer = 0;     // -1 left .. 1 right
        bool hold = false;   // the brake button, to stand still
        bool boost = false;
        const char* doing = "idle";
    };
    const Command& command() const { return command_; }
    // How far along the line the bike is, in metres, and the line's length.
    float progress() const { return along_; }
    float line_length() const { return cumulative_.empty() ? 0 : cumulative_.back(); }

private:
    bool find_line();
    engine::SceneObject* bike_object() const;
    void follow(BikeControl& bike, engine::SceneObject& obj);
    void locate(const engine::Vec3& position, const engine::Vec3& forward);
    engine::Vec3 point_at(float distance) const;
    float allowed_speed(float bike_speed) const;
    bool wait_is_over(int sample);
    void tap_button(const char* method);
    void apply(const Command& c);

    engine::Engine& engine_;
    engine::Ref<CourseLine> line_owner_;
    std::vector<CourseLine::Sample> line_;
    std::vector<float> cumulative_;  // m along the line, level, at each sample
    bool searched_ = false;

    size_t segment_ = 0;
    float along_ = 0;
    engine::Vec3 last_position_{0, 0, 0};
    bool located_ = false;

    std::set<int> waits_done_;
    int waiting_ = -1;
    float waited_ = 0;

    float stuck_ = 0;
    float backing_ = 0;
    int tap_release_ = 0;     // frames until the tapped pointer lifts
    engine::Vec2 tap_point_{0, 0};
    float tap_cooldown_ = 0;  // s before the next tap
    Command command_;
};

}  // namespace game
