/*
 * Throws a bike's rider off and brings the rider back. fixed_update times how long the bike is
 * tipped and on_collision_enter measures knocks; both end in throw_off, which detaches the model
 * pieces and starts the tumble sequence. That sequence moves the pieces frame by frame, rights the
 * bike, flies the pieces home and reattaches them. thrown_ stays set from the throw to the last
 * step, so a second throw cannot start in between. Without a BikeControl on the same object
 * nothing happens.
 */
#include "game/kits/bike_rider.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/common/mathf.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {
// Applied by hand in tumble_step, because the pieces are moved through their transforms.
constexpr float kGravity = 9.81f;
constexpr float kPieceRadius = 0.12f;  // m, how far a piece rests above the ground
}  // namespace

void BikeRider::awake() { bike_.reset(get_component<BikeControl>()); }

void BikeRider::fixed_update() {
    BikeControl* bike = bike_.get();
    if (!bike || thrown_) return;
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
    const float tilt = glm::degrees(std::acos(Clamp(glm::dot(transform().up(), engine::kUp), -1, 1)));
    // One step at or below tiltAngle restarts the count, so only unbroken tipping adds up: 0.6 s
    // is about 30 steps of 0.02 s.
    tipped_for_ = tilt > tiltAngle ? tipped_for_ + engine::Time::delta_time() : 0.0f;
    if (tipped_for_ >= tiltTime) throw_off();
}

void BikeRider::on_collision_enter(const engine::Collision& c) {
    if (thrown_ || !bike_) return;
    // Contacts are reported after the step that resolved them, when the knock may already have
    // stopped the bike: the impulse tells how much speed it took.
    float closing = glm::length(c.relative_velocity);
    // Only speed into the surface counts: scraping along a wall at 20 m/s while closing on it at 3
    // gives 3, under the limit of 9.
    if (!c.contacts.empty()) closing = std::abs(glm::dot(c.relative_velocity, c.contacts.front().normal));
    // Impulse over mass is the change in speed: 1500 N s on a 150 kg bike gives 10 m/s, enough to
    // throw the rider.
    if (auto* rb = get_component<engine::RigidBody>(); rb && rb->mass > 0)
        closing = std::max(closing, glm::length(c.impulse) / rb->mass);
    if (closing >= impactSpeed) throw_off();
}

void BikeRider::throw_off() {
    BikeControl* bike = bike_.get();
    if (!bike || thrown_) return;
    thrown_ = true;
    tipped_for_ = 0;
    bike->crash = true;

    engine::Vec3 carry{0, 0, 0};
    if (auto* rb = get_component<engine::RigidBody>()) carry = rb->velocity() * 0.8f;
    const engine::Vec3 fwd = transform().forward();
    pieces_.clear();
    for (auto& ref : riderPieces) {
        engine::Transform* t = ref.get();
        if (!t) continue;
        Piece p;
        // Parent and local pose must be stored before set_parent(nullptr) below, which loses them;
        // the return flight needs all three.
        p.t.reset(t);
        p.home.reset(t->parent());
        p.local_pos = t->local_position();
        p.local_rot = t->local_rotation();
        p.velocity = carry + fwd * (1.5f + 2 * random01()) + engine::kUp * (2.5f + 2 * random01()) +
                     transform().right() * (random01() * 3 - 1.5f);
        // Three draws of exactly 0.5 would give a zero vector, which cannot be normalised; the
        // 0.01 turns that case into the x axis.
        p.spin_axis = glm::normalize(engine::Vec3(random01() - 0.5f, random01() - 0.5f, random01() - 0.5f) +
                                     engine::Vec3(0.01f, 0, 0));
        p.spin = 200 + 400 * random01();
        // Off the bike the pieces move on their own, not with the frame.
        t->set_parent(nullptr, true);
        pieces_.push_back(std::move(p));
    }
    start_sequence("tumble", tumble());
}

void BikeRider::tumble_step(Piece& p, float dt) {
    engine::Transform* t = p.t.get();
    if (!t || dt <= 0) return;
    p.velocity.y -= kGravity * dt;
    engine::Vec3 pos = t->position() + p.velocity * dt;
    // With no ground within 2 m below the new position, this value keeps the piece falling freely.
    float ground = -1e9f;
    if (auto* world = engine::PhysicsWorld::current()) {
        auto* own = get_component<engine::RigidBody>();
        if (auto hit = world->raycast(pos + engine::kUp * 1.0f, -engine::kUp, 3.0f, own)) ground = hit->point.y;
    }
    if (pos.y < ground + kPieceRadius) {
        pos.y = ground + kPieceRadius;
        // Only a falling piece is turned round: one landing at 4 m/s leaves at 1.2. Drag on
        // sliding and spin applies at each step that touches the ground.
        if (p.velocity.y < 0) p.velocity.y = -p.velocity.y * 0.3f;
        p.velocity.x *= 0.85f;
        p.velocity.z *= 0.85f;
        p.spin *= 0.8f;
    }
    t->set_position_and_rotation(pos, engine::angle_axis(p.spin * dt, p.spin_axis) * t->rotation());
}

engine::Task BikeRider::tumble() {
    for (float t = 0; t < offTime; t += engine::Time::delta_time()) {
        for (auto& p : pieces_) tumble_step(p, engine::Time::delta_time());
        co_await engine::next_frame();
    }
    // Fly back to the seat, wherever the bike has come to rest.
    std::vector<std::pair<engine::Vec3, engine::Quat>> from;
    for (auto& p : pieces_) {
        engine::Transform* t = p.t.get();
        // A missing piece still gets an entry, so from[i] and pieces_[i] stay paired.
        from.emplace_back(t ? t->position() : engine::Vec3{}, t ? t->rotation() : engine::quat_identity());
    }
    // The bike must be upright before the flight starts, since the targets below are computed from
    // its pieces' parents.
    right_the_bike();
    for (float u = 0; u < 1;) {
        // A returnTime of 0 finishes in one pass instead of dividing by zero.
        u = returnTime > 0 ? std::min(1.0f, u + engine::Time::delta_time() / returnTime) : 1.0f;
        for (size_t i = 0; i < pieces_.size(); ++i) {
            Piece& p = pieces_[i];
            engine::Transform* t = p.t.get();
            engine::Transform* home = p.home.get();
            if (!t || !home) continue;
            // Worked out anew each frame, so the pieces follow a bike that moves meanwhile.
            engine::Vec3 to = home->transform_point(p.local_pos);
            engine::Quat to_rot = home->rotation() * p.local_rot;
            t->set_position_and_rotation(glm::mix(from[i].first, to, u), glm::slerp(from[i].second, to_rot, u));
        }
        if (u >= 1) break;
        co_await engine::next_frame();
    }
    for (auto& p : pieces_) {
        engine::Transform* t = p.t.get();
        engine::Transform* home = p.home.get();
        if (!t || !home) continue;
        t->set_parent(home, false);
        // The stored pose is written back exactly, so blending errors do not build up over
        // crashes.
        t->set_local_position(p.local_pos);
        t->set_local_rotation(p.local_rot);
    }
    pieces_.clear();
    thrown_ = false;
    tipped_for_ = 0;
    if (auto* bike = bike_.get()) bike->crash = false;
}

void BikeRider::right_the_bike() {
    engine::Transform& t = transform();
    engine::Vec3 fwd = t.forward();
    fwd.y = 0;
    // A forward of (1, 0, 0) gives 90 degrees. When the bike points almost straight up or down the
    // flattened vector has no usable direction, so the Euler heading is used.
    const float heading = glm::length(fwd) > 1e-4f ? glm::degrees(std::atan2(fwd.x, fwd.z)) : t.euler_angles().y;
    engine::Vec3 pos = t.position();
    auto* rb = get_component<engine::RigidBody>();
    if (auto* world = engine::PhysicsWorld::current())
        if (auto hit = world->raycast(pos + engine::kUp * 2.0f, -engine::kUp, 6.0f, rb)) pos.y = hit->point.y;
    pos.y += rideHeight;
    t.set_position_and_rotation(pos, Euler(0, heading, 0));
    if (rb) {
        // Without this the bike would keep its fall and spin after being placed.
        rb->set_velocity({0, 0, 0});
        rb->set_angular_velocity({0, 0, 0});
    }
}

void BikeRider::on_destroy() {
    // Pieces still flying belong to no bike any more.
    for (auto& p : pieces_)
        if (auto* t = p.t.get()) object().engine().destroy(t->object());
    pieces_.clear();
}

float BikeRider::random01() {
    // Xorshift generator: the state must never be 0, or it would stay 0. The low 24 bits over 2^24
    // give a value from 0 up to but not including 1.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return (seed_ & 0xffffff) / float(0x1000000);
}

ENGINE_REGISTER_COMPONENT(BikeRider) {
    type.field("riderPieces", &BikeRider::riderPieces)
        .field("impactSpeed", &BikeRider::impactSpeed)
        .field("tiltAngle", &BikeRider::tiltAngle)
        .field("tiltTime", &BikeRider::tiltTime)
        .field("offTime", &BikeRider::offTime)
        .field("returnTime", &BikeRider::returnTime)
        .field("rideHeight", &BikeRider::rideHeight)
        .method("throw_off", &BikeRider::throw_off);
}

}  // namespace game
