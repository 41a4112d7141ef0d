#include "game/course/autopilot.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/common/scene_contract.h"
#include "game/level/game_manager.h"
#include "game/props/rigid_fall.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

using engine::Vec3;

constexpr float kKmhPerMetrePerSecond = 2.7f;  // the bike's speed unit
constexpr float kDeceleration = 3.5f;          // m/s^2 the rider plans to brake with: well within the brakes
constexpr float kWheelbase = 1.4f;             // m, for the curve to the aim point
constexpr float kNominalLock = 30;             // degrees of wheel turn at full steer, at low speed
constexpr float kRelocate = 15;                // m off the line that means the bike was put elsewhere
constexpr int kTouch = 77;                     // the finger that taps buttons
constexpr float kCornering = 4.5f;             // m/s^2 of sideways pull the rider takes a bend with
constexpr float kRadians = 57.29578f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

float signed_angle(Vec3 from, Vec3 to) {  // degrees about y, positive turning right
    from = flat(from);
    to = flat(to);
    if (glm::length(from) < 1e-6f || glm::length(to) < 1e-6f) return 0;
    from = glm::normalize(from);
    to = glm::normalize(to);
    // Right of a forward (x, z) is (z, -x) in this frame: y up, z forward, x right.
    const float cross = from.z * to.x - from.x * to.z;
    return std::atan2(cross, glm::dot(from, to)) * kRadians;
}

}  // namespace

Autopilot::Autopilot(engine::Engine& engine) : engine_(engine) {}

void Autopilot::scene_loaded() {
    line_owner_.reset();
    line_.clear();
    cumulative_.clear();
    corner_speed_.clear();
    searched_ = false;
    located_ = false;
    have_heading_ = false;
    steer_trim_ = 0;
    waits_done_.clear();
    waiting_ = -1;
    has_last_wait_ = false;
    stuck_ = backing_ = turning_ = tap_cooldown_ = 0;
    since_planks_ = kPlankSteadySeconds;
    tap_release_ = 0;
    last_doing_.clear();
}

bool Autopilot::find_line() {
    if (line_owner_.valid() && !line_.empty()) return true;
    if (searched_ && !line_owner_.valid()) return false;
    searched_ = true;
    auto* line = engine_.find_object_of_type<CourseLine>();
    if (!line) {
        engine::log::warning("autopilot: the scene has no CourseLine to ride along");
        return false;
    }
    line_owner_.reset(line);
    line_ = line->samples();
    cumulative_.assign(line_.size(), 0);
    for (size_t i = 1; i < line_.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + glm::length(flat(line_[i].position - line_[i - 1].position));
    if (line_.size() < 2) {
        engine::log::warning("autopilot: the course line has fewer than two points");
        line_.clear();
        return false;
    }
    // How sharp the line bends at each sample, over a few metres either side: v^2 = pull x radius.
    corner_speed_.assign(line_.size(), 1e9f);
    for (size_t i = 0; i < line_.size(); ++i) {
        size_t a = i, b = i;
        while (a > 0 && cumulative_[i] - cumulative_[a] < 3) --a;
        while (b + 1 < line_.size() && cumulative_[b] - cumulative_[i] < 3) ++b;
        if (a == i || b == i || a + 1 > i || b < i + 1) continue;
        const float turn = std::abs(signed_angle(line_[i].position - line_[a].position, line_[b].position - line_[i].position));
        const float length = cumulative_[b] - cumulative_[a];
        if (turn < 1 || length < 1e-3f) continue;
        const float radius = length / (turn / kRadians);
        corner_speed_[i] = std::sqrt(kCornering * radius) * kKmhPerMetrePerSecond;
    }
    return true;
}

engine::SceneObject* Autopilot::bike_object() const {
    if (auto* gm = Game_Manager::instance.get())
        if (auto* car = gm->current_car.get(); car && car->active_in_hierarchy()) return car;
    auto* player = engine_.find_with_tag(contract::kPlayerTag);
    return player && player->get_component<BikeControl>() ? player : nullptr;
}

void Autopilot::begin_frame() {
    auto& in = engine_.input();
    if (tap_release_ > 0 && --tap_release_ == 0) in.pointer_up(kTouch, tap_point_);
    tap_cooldown_ = std::max(0.0f, tap_cooldown_ - engine::Time::unscaled_delta_time());

    Command c;
    engine::SceneObject* obj = bike_object();
    BikeControl* bike = obj ? obj->get_component<BikeControl>() : nullptr;
    auto* gm = Game_Manager::instance.get();
    if (gm && gm->current_Status == GameStatus::Game_Revive) {
        // The offer of a respawn: take it, as a player would, by its button.
        c.doing = "respawn";
        tap_button("Revive_chance");
        located_ = false;
    } else if (gm && gm->current_Status != GameStatus::Game_Play) {
        c.doing = "done";  // paused, failed or finished: hands off
    } else if (bike && find_line()) {
        follow(*bike, *obj);
        c = command_;
    }
    command_ = c;
    apply(c);
    report(obj, bike ? bike->speed : 0);
}

// A stick reads nothing inside its dead zone, so a small request is given as the smallest push the
// stick does read, on just enough frames that it averages out to the request: the way a thumb
// feathers a stick.
float Autopilot::feather(int axis, float value) {
    constexpr float kPush = 0.2f;  // just past the stick's dead zone
    float& owed = feathered_[axis];
    if (std::abs(value) >= kPush) {
        owed = 0;
        return value;
    }
    owed += value;
    if (std::abs(owed) < kPush / 2) return 0;
    const float push = owed > 0 ? kPush : -kPush;
    owed -= push;
    return push;
}

// Each change of what the rider does goes on the trace with where it happened, so that an author can
// see where on the line a ride went wrong.
void Autopilot::report(const engine::SceneObject* bike, float speed) {
    if (last_doing_ == command_.doing) return;
    last_doing_ = command_.doing;
    auto* trace = engine_.trace();
    if (!trace) return;
    auto tenth = [](float v) { return std::round(v * 10) / 10; };
    nlohmann::ordered_json fields{{"doing", command_.doing}, {"along", tenth(along_)}, {"speed", tenth(speed)}};
    // The waypoint whose stretch the bike is on, by the path of the object it names.
    if (line_owner_.valid() && segment_ < line_.size()) {
        const auto& points = line_owner_->points;
        const auto point = static_cast<size_t>(line_[segment_].point);
        if (point < points.size())
            if (auto* at = points[point].at.get()) fields["point"] = at->object().path();
    }
    if (bike) {
        const Vec3 p = bike->transform().position();
        fields["position"] = {tenth(p.x), tenth(p.y), tenth(p.z)};
    }
    trace->event("autopilot", fields);
}

void Autopilot::apply(const Command& c) {
    auto& in = engine_.input();
    in.set_pad_axis(engine::PadAxis::LeftX, feather(0, c.steer));
    in.set_pad_axis(engine::PadAxis::LeftY, feather(1, c.throttle));
    in.set_pad_button(engine::PadButton::South, c.hold);
    in.set_key(engine::Key::LeftShift, c.boost);
}

// Where on the line the bike is: the nearest segment ahead of where it was, or, after a respawn or a
// reposition put it somewhere else, the nearest segment that runs its way.
void Autopilot::locate(const Vec3& position, const Vec3& forward) {
    auto nearest = [&](size_t from, size_t to, bool by_heading, float* distance, float* t_out) {
        size_t best = from;
        float best_d = 1e30f, best_t = 0;
        for (size_t k = from; k + 1 < line_.size() && k < to; ++k) {
            const Vec3 a = flat(line_[k].position), b = flat(line_[k + 1].position);
            const Vec3 ab = b - a;
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 1e-9f ? std::clamp(glm::dot(flat(position) - a, ab) / len2, 0.0f, 1.0f) : 0;
            float d = glm::length(flat(position) - (a + ab * t));
            if (by_heading && std::abs(signed_angle(forward, ab)) > 90) d += 10;
            if (d < best_d) {
                best_d = d;
                best = k;
                best_t = t;
            }
        }
        *distance = best_d;
        *t_out = best_t;
        return best;
    };
    float d = 0, t = 0;
    size_t k = segment_;
    if (located_) {
        const size_t from = segment_ > 2 ? segment_ - 2 : 0;
        k = nearest(from, segment_ + 12, false, &d, &t);
    }
    if (!located_ || d > kRelocate || glm::length(position - last_position_) > kRelocate) {
        k = nearest(0, line_.size(), true, &d, &t);
        // Put back before a waypoint that waits: wait for it again.
        std::erase_if(waits_done_, [&](int s) { return static_cast<size_t>(s) > k; });
        waiting_ = -1;
    }
    segment_ = k;
    along_ = cumulative_[k] + t * (cumulative_[k + 1] - cumulative_[k]);
    last_position_ = position;
    located_ = true;
}

Vec3 Autopilot::point_at(float distance) const {
    if (distance >= cumulative_.back()) {
        const Vec3 a = line_[line_.size() - 2].position, b = line_.back().position;
        const Vec3 dir = glm::length(flat(b - a)) > 1e-6f ? glm::normalize(flat(b - a)) : Vec3(0, 0, 1);
        return b + dir * (distance - cumulative_.back());
    }
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
    const size_t k = static_cast<size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin())) - 1;
    const float len = cumulative_[k + 1] - cumulative_[k];
    const float t = len > 1e-6f ? (distance - cumulative_[k]) / len : 0;
    return line_[k].position + (line_[k + 1].position - line_[k].position) * t;
}

// The speed to ride now: the line's own here, and no more than lets the bike brake down to every
// slower point ahead (a waypoint that waits asks for a stop).
float Autopilot::allowed_speed(float) const {
    float allowed = std::min(line_[segment_].speed, corner_speed_[segment_]);
    for (size_t j = segment_ + 1; j < line_.size(); ++j) {
        const float d = cumulative_[j] - along_;
        if (d > 120) break;
        // The line ends where the bike should stand: it stops there.
        const bool stop = (line_[j].stop && !waits_done_.count(static_cast<int>(j))) || j + 1 == line_.size();
        const float v = (stop ? 0.0f : std::min(line_[j].speed, corner_speed_[j])) / kKmhPerMetrePerSecond;
        const float reach = std::sqrt(v * v + 2 * kDeceleration * std::max(0.0f, d - (stop ? 1.5f : 0.0f)));
        allowed = std::min(allowed, reach * kKmhPerMetrePerSecond);
    }
    return allowed;
}

bool Autopilot::wait_is_over(int sample) {
    const CoursePoint& p = line_owner_->points[static_cast<size_t>(line_[static_cast<size_t>(sample)].point)];
    waited_ += engine::Time::delta_time();
    bool in_window = true, entered = true;
    if (p.wait_for.valid()) {
        const float h = p.wait_coordinate(line_[static_cast<size_t>(sample)].position);
        in_window = h >= p.wait_low && h <= p.wait_high;
        // With wait_from, only the frame it moves into the window from that side lets the rider go.
        const bool came_from_side = p.wait_from == "below" ? last_wait_ < p.wait_low : last_wait_ > p.wait_high;
        entered = p.wait_from.empty() || (in_window && has_last_wait_ && came_from_side);
        last_wait_ = h;
        has_last_wait_ = true;
    }
    if (p.wait_seconds > 0 && waited_ < p.wait_seconds) return false;
    return in_window && entered;
}

// Whether a wheel of the bike stands on a plank that gives way (a falling bridge or platform).
bool Autopilot::on_falling_planks(const engine::SceneObject& bike) const {
    for (auto* wheel : bike.get_components_in_children<engine::WheelCollider>()) {
        engine::WheelHit hit;
        if (wheel->GetGroundHit(hit) && hit.collider && hit.collider->object().get_component<rigid_fall>()) return true;
    }
    return false;
}

void Autopilot::follow(BikeControl& bike, engine::SceneObject& obj) {
    Command c;
    const engine::Transform& tr = obj.transform();
    const Vec3 position = tr.position();
    const Vec3 forward = tr.forward();
    locate(position, forward);
    const float speed = bike.speed;  // km/h as the bike shows it
    const float dt = engine::Time::delta_time();

    if (bike.crash) {
        c.doing = "thrown off";
        command_ = c;
        return;
    }

    // A waypoint that waits, close ahead or just passed: stand still there until it lets go.
    for (size_t j = segment_; j < line_.size() && j <= segment_ + 2; ++j) {
        if (!line_[j].stop || waits_done_.count(static_cast<int>(j))) continue;
        const float d = cumulative_[j] - along_;
        if (d > 2.5f) break;
        if (waiting_ != static_cast<int>(j)) {
            waiting_ = static_cast<int>(j);
            waited_ = 0;
            has_last_wait_ = false;
        }
        if (wait_is_over(waiting_)) {
            waits_done_.insert(waiting_);
            waiting_ = -1;
            break;
        }
        c.doing = "waiting";
        c.hold = true;
        c.throttle = speed > 3 ? -1.0f : 0.0f;
        command_ = c;
        return;
    }

    // Stuck against something: back away a little, steering the other way, then try again.
    const float wanted = allowed_speed(speed);
    stuck_ = (speed < 2 && wanted > 5 && backing_ <= 0) ? stuck_ + dt : 0;
    if (stuck_ > 2.5f) {
        backing_ = 1.2f;
        stuck_ = 0;
    }

    // Aim at a point ahead on the line. The curve to it asks for a turn rate; its geometry gives the
    // steering to start from, as a share of the lock the bike has at this speed (less, the faster it
    // goes), and the error between the asked and the measured turn rate trims it.
    const float v = speed / kKmhPerMetrePerSecond;
    const float look = std::clamp(3.5f + 0.35f * v, 4.0f, 18.0f);
    const Vec3 aim = point_at(along_ + look);
    const float alpha = signed_angle(forward, aim - position);
    const float distance = std::max(1.0f, glm::length(flat(aim - position)));
    const float curvature = 2 * std::sin(alpha / kRadians) / distance;  // 1/m, positive to the right
    const float wheel = std::atan(curvature * kWheelbase) * kRadians;
    const float lock = kNominalLock / std::max(1.0f, speed / kNominalLock);
    const float heading = std::atan2(forward.x, forward.z) * kRadians;
    float rate = 0;  // degrees per second, positive turning right
    if (have_heading_ && dt > 0) rate = std::remainder(heading - last_heading_, 360.0f) / dt;
    last_heading_ = heading;
    have_heading_ = true;
    const float wanted_rate = curvature * v * kRadians;
    const float rate_error = wanted_rate - rate;
    // Learn only with the wheels down and rolling: in the air the heading tells nothing of the steering.
    if (bike.grounded && v > 2 && dt > 0) steer_trim_ = std::clamp(steer_trim_ + 0.004f * rate_error * dt, -0.6f, 0.6f);
    if (std::abs(wanted_rate) < 2) steer_trim_ *= std::max(0.0f, 1 - 2 * dt);  // straight: let it go
    c.steer = std::clamp(wheel / lock + 0.006f * rate_error + steer_trim_, -1.0f, 1.0f);
    // Facing away from the line (spun round by a knock): turn back as a rider does on a narrow deck,
    // forward on full lock, then back on the other lock, until the line is ahead again.
    const bool facing_away = std::abs(alpha) > 100;
    if (facing_away) {
        c.steer = alpha > 0 ? 1.0f : -1.0f;
        turning_ += dt;
        if (turning_ > 1.5f && backing_ <= 0) {
            backing_ = 1.0f;
            turning_ = 0;
        }
    } else {
        turning_ = 0;
    }

    if (backing_ > 0) {
        backing_ -= dt;
        c.doing = "backing out";
        c.throttle = -0.7f;
        c.steer = -c.steer;
        command_ = c;
        return;
    }

    // Braking on planks that drop away pitches the bike onto the one falling under its front wheel:
    // from the first plank until a moment after the last, the rider only eases off the throttle.
    since_planks_ = on_falling_planks(obj) ? 0 : since_planks_ + dt;
    const float target = facing_away ? std::min(wanted, 8.0f) : wanted;
    const float error = target - speed;
    c.doing = "riding";
    if (since_planks_ < kPlankSteadySeconds) {
        c.doing = "crossing";
        // and no more than half throttle: a surge of power as the rear wheel drops lifts the front.
        c.throttle = error > 0 ? std::clamp(0.3f + 0.06f * error, 0.0f, 0.5f) : 0.0f;
    } else if (error >= -3) {
        c.throttle = std::clamp(0.3f + 0.06f * error, 0.0f, 1.0f);
    } else if (speed > 4) {
        c.doing = "braking";
        c.throttle = -std::clamp(-error * 0.05f, 0.2f, 1.0f);
    }
    if (target < 1 && speed < 3) {
        c.throttle = 0;
        c.hold = true;
    }
    c.boost = line_[segment_].boost && c.throttle > 0.5f;
    command_ = c;
}

// Taps, with a finger, the button that calls `method` on the level controller: the same press and
// release a player's thumb makes, hit-tested by the widgets like any other.
void Autopilot::tap_button(const char* method) {
    if (tap_release_ > 0 || tap_cooldown_ > 0) return;
    for (auto* button : engine_.find_objects_of_type<engine::Button>()) {
        bool calls = false;
        for (auto& b : button->onClick) calls = calls || b.method == method;
        if (!calls || !button->interactable) continue;
        const engine::Vec2 screen = engine::ui::screen_size();
        auto* canvas = engine::ui::root_canvas(button->object());
        if (!canvas) continue;
        const engine::Vec4 r = engine::ui::frame_of(button->object(), screen).rect();
        const float scale = canvas->scale_factor(screen);
        tap_point_ = {(r.x + r.z / 2) * scale, screen.y - (r.y + r.w / 2) * scale};
        engine_.input().pointer_down(kTouch, tap_point_);
        tap_release_ = 2;
        tap_cooldown_ = 0.5f;
        return;
    }
}

}  // namespace game
