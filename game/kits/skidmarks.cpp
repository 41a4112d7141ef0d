/*
 * Lays a ribbon on the ground while a wheel slides. The ribbon is an object of its own made in
 * awake; late_update then decides each frame whether it emits and, only if so, moves it to the
 * contact point. SkidmarkFitter equips the wheels below it at start and passes its settings on.
 */
#include "game/kits/skidmarks.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/physics/wheel_collider.h"

namespace game {

void Skidmarks::awake() {
    wheel_.reset(get_component<engine::WheelCollider>());
    // The ribbon lives on its own object so that it can sit on the ground below the wheel's hub.
    engine::SceneObject& mark = object().engine().create_object("Skidmark", &transform());
    auto& t = mark.add_component<engine::TrailRenderer>();
    t.width = width;
    t.time = lifetime;
    t.color = color;
    t.emitting = false;
    trail_.reset(&t);
    follow_ground();
}

void Skidmarks::on_enable() {
    // Moved before emitting is switched on, so a new ribbon starts at the present contact point.
    follow_ground();
    if (auto* t = trail_.get()) t->emitting = sliding();
}

void Skidmarks::on_disable() {
    if (auto* t = trail_.get()) t->emitting = false;
}

void Skidmarks::late_update() {
    auto* t = trail_.get();
    if (!t) return;
    // Only a ribbon being laid needs to stand under the wheel.
    t->emitting = sliding();
    if (t->emitting) follow_ground();
}

bool Skidmarks::sliding() const {
    auto* wheel = wheel_.get();
    engine::WheelHit hit;
    // A wheel in the air has no contact and so lays no mark.
    if (!wheel || !wheel->GetGroundHit(hit)) return false;
    // Slip is signed, hence fabs: with a peak of 0.4, a slip of -0.5 marks and one of exactly 0.4
    // does not.
    return std::fabs(hit.forwardSlip) > wheel->forwardFriction.extremumSlip ||
           std::fabs(hit.sidewaysSlip) > wheel->sidewaysFriction.extremumSlip;
}

void Skidmarks::follow_ground() {
    auto* t = trail_.get();
    auto* wheel = wheel_.get();
    if (!t || !wheel) return;
    engine::WheelHit hit;
    if (wheel->GetGroundHit(hit)) t->transform().set_position(hit.point + hit.normal * lift);
}

void SkidmarkFitter::start() {
    for (auto* wheel : object().get_components_in_children<engine::WheelCollider>()) {
        engine::SceneObject& o = wheel->object();
        if (o.get_component<Skidmarks>()) continue;
        auto& marks = o.add_component<Skidmarks>();
        marks.width = width;
        marks.lifetime = lifetime;
        marks.color = color;
        // If adding the component has already run awake, the ribbon was built with default values
        // and needs these directly; if not, trail() is null and awake will copy the fields.
        if (auto* t = marks.trail()) {
            t->width = width;
            t->time = lifetime;
            t->color = color;
        }
    }
}

ENGINE_REGISTER_COMPONENT(Skidmarks) {
    type.field("width", &Skidmarks::width)
        .field("lifetime", &Skidmarks::lifetime)
        .field("color", &Skidmarks::color)
        .field("lift", &Skidmarks::lift);
}

ENGINE_REGISTER_COMPONENT(SkidmarkFitter) {
    type.field("width", &SkidmarkFitter::width)
        .field("lifetime", &SkidmarkFitter::lifetime)
        .field("color", &SkidmarkFitter::color);
}

}  // namespace game
