#pragma once
// A flat test track for riding one bike prefab headless, and the rides that measure its handling:
// launch, top speed, stopping from speed with each brake and by coasting, boost, a full-lock turn,
// a straight line and the pitch under throttle and brake. The handling tests and the handling bench
// share these rides, so the figures in the docs are the ones the tests check.
//
// Speeds are the bike's own `speed` (what the HUD shows as km/h); times are seconds of fixed steps.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/core/input.h"
#include "game/vehicle/bike_control.h"

namespace handling {

constexpr float kStep = 0.02f;

class Track {
public:
    // The bike from content/prefabs/PREFAB.json, on a street-tagged plate 200 m wide and 6 km long,
    // flat or falling `downhill` degrees along the bike's heading.
    explicit Track(const std::string& prefab, float downhill = 0) : e_(std::make_unique<engine::Engine>()) {
        engine::log::set_stderr_enabled(false);
        e_->set_content_roots({MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});
        e_->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e_));
        e_->reset_scene("HandlingTrack");
        // The plate turns about the bike's start, so the bike stands on it at the same height.
        const engine::Quat tilt = glm::angleAxis(glm::radians(downhill), engine::Vec3{1, 0, 0});
        engine::SceneObject& g = e_->create_object("Ground");
        g.set_tag("street");
        g.transform().set_position(tilt * engine::Vec3{0, -0.5f, 2900});
        g.transform().set_rotation(tilt);
        g.add_component<engine::BoxCollider>().size = {200, 1, 6000};
        engine::SceneObject* o = e_->instantiate(prefab, tilt * engine::Vec3{0, 0.85f, 0}, tilt);
        if (!o) return;
        bike_ = o->get_component<game::BikeControl>();
        rb_ = o->get_component<engine::RigidBody>();
        if (bike_) {
            bike_->activeControl = true;
            bike_->controlMode = game::ControlMode::simple;
        }
        step(50);  // settle on the wheels
    }

    bool ok() const { return bike_ && rb_ && bike_->drivable(); }
    game::BikeControl& bike() { return *bike_; }
    engine::RigidBody& body() { return *rb_; }
    engine::Engine& engine() { return *e_; }
    float speed() const { return bike_->speed; }
    float time() const { return float(steps_) * kStep; }
    engine::Vec3 position() const { return bike_->transform().position(); }
    // Nose-down pitch of the frame in degrees (positive when the front dips).
    float pitch() const {
        const engine::Vec3 f = bike_->transform().forward();
        return std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * 57.29578f;
    }
    float rear_slip() const {
        engine::WheelHit hit;
        return bike_->wheels[1].collider->GetGroundHit(hit) ? hit.forwardSlip : 0.0f;
    }

    void throttle(float v) { e_->input().set_axis_override("Vertical", v); }
    void steer(float v) { e_->input().set_axis_override("Horizontal", v); }
    void hand_brake(bool on) { e_->input().set_key(engine::Key::Space, on); }
    void boost(bool on) { e_->input().set_key(engine::Key::LeftShift, on); }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            e_->frame(kStep);
            ++steps_;
        }
    }

    // Full throttle until `target`; false when it is not reached within `limit` seconds.
    bool reach(float target, float limit = 60) {
        throttle(1);
        const float until = time() + limit;
        while (speed() < target && time() < until) step();
        return speed() >= target;
    }

    // Throttle that holds `target`: partial throttle lowers the wheel's speed ceiling, so the
    // throttle that matches the wheel's speed at `target` holds it there.
    void hold(float target) {
        const float r = bike_->wheels[1].collider->radius;
        const float wheel_rpm = target / 2.7f / r * 60 / 6.2831853f;
        throttle(std::clamp(wheel_rpm / 5500 + 0.05f * (target - speed()), 0.01f, 1.0f));
    }

private:
    std::unique_ptr<engine::Engine> e_;
    game::BikeControl* bike_ = nullptr;
    engine::RigidBody* rb_ = nullptr;
    long long steps_ = 0;
};

struct Launch {
    float to50 = -1, to100 = -1;  // s from rest at full throttle; -1 when not reached in 30 s
    float peak_slip = 0;          // largest forward slip of the rear tyre
    float slip_settled = -1;      // s after which the rear's slip stays under 1
};

inline Launch launch(const std::string& prefab) {
    Launch out;
    Track t(prefab);
    if (!t.ok()) return out;
    t.throttle(1);
    const float t0 = t.time();
    while (t.time() - t0 < 30 && out.to100 < 0) {
        t.step();
        const float s = std::fabs(t.rear_slip());
        out.peak_slip = std::max(out.peak_slip, s);
        if (s >= 1) out.slip_settled = -1;
        else if (out.slip_settled < 0) out.slip_settled = t.time() - t0;
        if (out.to50 < 0 && t.speed() >= 50) out.to50 = t.time() - t0;
        if (out.to100 < 0 && t.speed() >= 100) out.to100 = t.time() - t0;
    }
    return out;
}

// Highest speed at full throttle on the straight: ridden until it has not risen by half a unit
// for three seconds, or for a minute.
inline float top_speed(const std::string& prefab, bool with_boost = false) {
    Track t(prefab);
    if (!t.ok()) return 0;
    t.throttle(1);
    t.boost(with_boost);
    float top = 0, mark = 0;
    for (int i = 0, last_rise = 0; i < 3000 && i - last_rise < 150; ++i) {
        t.step();
        top = std::max(top, t.speed());
        if (t.speed() > mark + 0.5f) {
            mark = t.speed();
            last_rise = i;
        }
    }
    return top;
}

enum class Stop { HandBrake, BackInput, Coast };

struct Stopping {
    float distance = -1;  // m from the moment the brake goes on until the bike is still
    float time = -1;
    float max_pitch = 0;  // largest nose-down pitch on the way, degrees
};

// From `from` at full throttle: hand brake (Space, throttle released), the back input, or nothing.
inline Stopping stop_from(const std::string& prefab, float from, Stop how) {
    Stopping out;
    Track t(prefab);
    if (!t.ok() || !t.reach(from)) return out;
    const engine::Vec3 p0 = t.position();
    const float t0 = t.time();
    t.throttle(how == Stop::BackInput ? -1.0f : 0.0f);
    t.hand_brake(how == Stop::HandBrake);
    while (t.speed() > 0.5f && t.time() - t0 < 60) {
        t.step();
        out.max_pitch = std::max(out.max_pitch, t.pitch());
    }
    if (t.speed() <= 0.5f) {
        out.distance = glm::length(t.position() - p0);
        out.time = t.time() - t0;
    }
    return out;
}

// Seconds from 50 to 100 at full throttle, with or without the boost key held.
inline float fifty_to_hundred(const std::string& prefab, bool with_boost) {
    Track t(prefab);
    if (!t.ok() || !t.reach(50)) return -1;
    t.boost(with_boost);
    const float t0 = t.time();
    if (!t.reach(100, 30)) return -1;
    return t.time() - t0;
}

// Sideways acceleration in m/s² on a full-lock turn held at 40 once it has settled.
inline float lateral_grip(const std::string& prefab, float at = 40) {
    Track t(prefab);
    if (!t.ok() || !t.reach(at)) return 0;
    t.steer(1);
    for (int i = 0; i < 100; ++i) {
        t.hold(at);
        t.step();
    }
    float sum = 0;
    int n = 0;
    for (int i = 0; i < 100; ++i) {
        t.hold(at);
        t.step();
        sum += std::fabs(t.body().angular_velocity().y) * glm::length(t.body().velocity());
        ++n;
    }
    return sum / float(n);
}

// Largest sideways distance from the line over `seconds` with the steering centred at `at`.
inline float straight_line_drift(const std::string& prefab, float at = 60, float seconds = 10) {
    Track t(prefab);
    if (!t.ok() || !t.reach(at)) return 1e9f;
    const engine::Vec3 p0 = t.position();
    const engine::Vec3 dir = glm::normalize(engine::Vec3(t.body().velocity().x, 0, t.body().velocity().z));
    float worst = 0;
    const float t0 = t.time();
    while (t.time() - t0 < seconds) {
        t.hold(at);
        t.step();
        const engine::Vec3 d = t.position() - p0;
        worst = std::max(worst, std::fabs(d.x * dir.z - d.z * dir.x));
    }
    return worst;
}

}  // namespace handling
