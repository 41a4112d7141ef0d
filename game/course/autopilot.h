#pragma once
// A rider that rides a level's bike along its course line with the inputs a player has: the
// controller's stick for throttle, brake and steering, its south button to hold the bike still, the
// Shift key for boost, and a tap of the respawn button when the offer comes up. It never moves the
// bike by any other means, so a course it finishes is a course a player can finish.
//
// Closed loop, so that it keeps working while the bike's handling is tuned: it aims at a point some
// way ahead on the line (nearer at low speed, further at high speed) and asks for the turn rate that
// the curve to that point needs; the steering follows the error between that rate and the rate the
// bike really turns at, so a bike that steers less than its geometry promises gets more lock. The
// throttle follows the error to the speed the line asks for, no faster than its bends allow, braking
// early enough for slower points ahead. It stops at waypoints that wait and goes on once their
// platform is in place or their time is up, and backs out when it is stuck.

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
    bool on_falling_planks(const engine::SceneObject& bike) const;
    void tap_button(const char* method);
    void apply(const Command& c);
    void report(const engine::SceneObject* bike, float speed);
    float feather(int axis, float value);

    engine::Engine& engine_;
    engine::Ref<CourseLine> line_owner_;
    std::vector<CourseLine::Sample> line_;
    std::vector<float> cumulative_;  // m along the line, level, at each sample
    std::vector<float> corner_speed_;  // km/h a bend allows at each sample
    bool searched_ = false;

    size_t segment_ = 0;
    float along_ = 0;
    engine::Vec3 last_position_{0, 0, 0};
    bool located_ = false;

    std::set<int> waits_done_;
    int waiting_ = -1;
    float waited_ = 0;
    float last_wait_ = 0;        // where the waited-for object stood the frame before
    bool has_last_wait_ = false;
    std::string last_doing_;     // what the trace was last told

    // The steering loop: what the bike's heading did last frame, and what the line asked of it.
    float last_heading_ = 0;
    bool have_heading_ = false;
    float steer_trim_ = 0;  // learnt share of lock the bike needs beyond the curve's geometry

    static constexpr float kPlankSteadySeconds = 0.6f;
    float since_planks_ = kPlankSteadySeconds;  // s since a wheel last stood on a falling plank

    float stuck_ = 0;
    float backing_ = 0;
    float turning_ = 0;  // s spent turning back towards the line on one lock
    int tap_release_ = 0;     // frames until the tapped pointer lifts
    engine::Vec2 tap_point_{0, 0};
    float tap_cooldown_ = 0;  // s before the next tap
    Command command_;
    float feathered_[2] = {0, 0};  // what small stick requests still owe, per axis
};

}  // namespace game
