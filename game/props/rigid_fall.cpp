#include "game/props/rigid_fall.h"

#include "engine/core/component_set.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/props/player_contact.h"

namespace game {

using engine::RigidBody;
using engine::RigidbodyConstraints;

ENGINE_REGISTER_COMPONENT(rigid_fall) {
    type.field("x", &rigid_fall::x)
        .field("y", &rigid_fall::y)
        .field("z", &rigid_fall::z)
        .field("delay", &rigid_fall::delay)
        .method("fall_obj", &rigid_fall::fall_obj)
        .method("freez_rig", &rigid_fall::freez_rig)
        .method("reset_transform", &rigid_fall::reset_transform);
}

ENGINE_REGISTER_COMPONENT(reset_rigid_positions) {
    type.field("fall_objs", &reset_rigid_positions::fall_objs)
        .method("reset_position", &reset_rigid_positions::reset_position);
}

engine::Ref<reset_rigid_positions> reset_rigid_positions::instance;

void rigid_fall::fall_obj() {
    auto* rb = get_component<RigidBody>();
    if (!rb) return;
    rb->set_use_gravity(true);
    rb->set_constraints(RigidbodyConstraints::None);
    rb->wake_up();
}

void rigid_fall::freez_rig() {
    if (auto* rb = get_component<RigidBody>()) rb->set_constraints(RigidbodyConstraints::FreezeAll);
}

void rigid_fall::reset_transform() {
    touched_for_ = -1;
    auto* rb = get_component<RigidBody>();
    if (rb) {
        rb->set_use_gravity(false);
        // The speed of the last fall would otherwise still be in the body when it is let go again.
        rb->set_velocity({0, 0, 0});
        rb->set_angular_velocity({0, 0, 0});
    }
    transform().set_local_position({x, y, z});
    transform().set_local_rotation(engine::quat_identity());
    freez_rig();
}

// Every physics step in contact counts, the first one included.
void rigid_fall::on_collision_enter(const engine::Collision& c) { touched(c.other, c.other_rigidbody); }
void rigid_fall::on_collision_stay(const engine::Collision& c) { touched(c.other, c.other_rigidbody); }

// A bike stands on the platform by its wheels, which touch the ground by casts rather than by
// colliders, so the physics reports no contact for them: every wheel on the platform counts as one.
// The wheels come from the engine's set of enabled wheels: a bridge has ten planks and a course
// several bridges, and a search of the whole scene for each of them every step cost more than the
// rest of the ride.
void rigid_fall::fixed_update() {
    if (touched_for_ >= 0) {
        touched_for_ += engine::Time::fixed_delta_time();
        if (touched_for_ >= delay) {
            touched_for_ = -1;
            fall_obj();
        }
    }
    const auto* own_body = get_component<RigidBody>();
    for (auto* wheel : engine::Engine::current().enabled_set<engine::WheelCollider>().items()) {
        engine::WheelHit hit;
        if (!wheel->GetGroundHit(hit) || !hit.collider) continue;
        bool on_this = &hit.collider->object() == &object() ||
                       (own_body && hit.collider->attached_rigidbody() == own_body);
        if (on_this) touched(&wheel->object(), wheel->attached_rigidbody());
    }
}

void rigid_fall::touched(const engine::SceneObject* other, const engine::RigidBody* other_body) {
    engine::log::debug("coll");
    if (!is_player_contact(other, other_body)) return;
    if (delay <= 0) {
        fall_obj();
    } else if (auto* rb = get_component<RigidBody>(); rb && touched_for_ < 0 && !rb->use_gravity) {
        touched_for_ = 0;  // the first touch of a platform still at rest
    }
}

void reset_rigid_positions::start() { instance.reset(this); }

void reset_rigid_positions::reset_position() {
    for (auto& entry : fall_objs) {
        auto* obj = entry.get();
        if (!obj || obj->destroyed()) continue;
        if (auto* platform = obj->get_component<rigid_fall>()) platform->reset_transform();
    }
}

}  // namespace game
