/*
 * Everything hangs off make_bike: it makes sure a physics world exists, builds the part tree under
 * an inactive root, points the BikeControl records at those parts and activates the root last. The
 * returned Rig only borrows what the engine made, so it must not outlive that engine. Tests then
 * write the control's inputs, call set_speed before a step and read the result through the Rig.
 * set_speed divides by 2.7, so a speed of 27 becomes 10 units a second along the bike's forward
 * axis.
 */
#pragma once
// A bike built in code for the vehicle tests: a rigid body with the records filled in, the wheel and
// axle transforms, a brake light, the six sound sources and two exhaust systems, on an optional
// street-tagged ground box, with the physics world installed.

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "game/vehicle/bike_control.h"

namespace bike_test {

using engine::Vec3;

struct RigOptions {
    bool automatic = true;
    bool steer = true;           // a handlebar
    bool front_wheel = true;     // the front wheel transform
    bool back_axle = true;       // the rear axle transform
    // When false the box collider is left out too and Rig::rb stays null, so set_speed cannot be
    // used.
    bool rigidbody = true;
    bool dust_template = false;  // a particle template for the wheel emitters
    std::string front_name = "Front";
    std::string back_name = "Back";
    float wheel_side_offset = 0;  // sideways offset of the wheel meshes
    Vec3 position{0, 0.4f, 0};
    Vec3 euler{0, 0, 0};
    float mass = 400;
};

inline void install_physics(engine::Engine& e) {
    if (!e.subsystem<engine::PhysicsWorld>()) e.add_subsystem(std::make_unique<engine::PhysicsWorld>(e));
}

// With the defaults the top face lies at height 0: the centre is at -0.5 and half the thickness of
// 1 is added.
inline engine::SceneObject& add_ground(engine::Engine& e, const std::string& tag = "street", Vec3 pos = {0, -0.5f, 0},
                                       Vec3 size = {200, 1, 400}) {
    engine::SceneObject& g = e.create_object("Ground");
    g.set_tag(tag);
    g.transform().set_position(pos);
    g.add_component<engine::BoxCollider>().size = size;
    return g;
}

struct Rig {
    engine::SceneObject* root = nullptr;
    game::BikeControl* bike = nullptr;
    engine::RigidBody* rb = nullptr;
    engine::Transform* body = nullptr;
    engine::Transform* handlebar = nullptr;
    engine::Light* light = nullptr;
    engine::ParticleSystem* exhaust1 = nullptr;
    engine::ParticleSystem* exhaust2 = nullptr;

    // make_bike fills bikeWheels, not this wheels array, so both accessors rely on the control
    // having set it up. Index 0 is the front and 1 the rear.
    engine::WheelCollider& front() const { return *bike->wheels[0].collider; }
    engine::WheelCollider& rear() const { return *bike->wheels[1].collider; }
    // Takes the name of the child object, not of the record field: the switchGear source is Gear
    // and lowCrash is Impact. The name must be one that make_bike created.
    engine::AudioSource& sound(const char* name) const {
        return *root->transform().find(std::string("Sounds/") + name)->object().get_component<engine::AudioSource>();
    }
    // Sets the body's velocity so that the next drive step reads `speed`.
    void set_speed(float speed) const { rb->set_velocity(bike->transform().forward() * (speed / 2.7f)); }
};

inline engine::Transform& child(engine::Engine& e, engine::Transform& parent, const std::string& name, Vec3 pos) {
    engine::SceneObject& o = e.create_object(name, &parent);
    o.transform().set_local_position(pos);
    return o.transform();
}

// Built inactive and switched on at the end, so that the bike wakes with its records filled in.
inline Rig make_bike(engine::Engine& e, const RigOptions& o = {}) {
    install_physics(e);
    Rig r;
    engine::SceneObject& root = e.create_object("Bike");
    root.set_active(false);
    root.set_tag("Player");
    root.transform().set_position_and_rotation(o.position, engine::euler(o.euler));
    r.root = &root;
    if (o.rigidbody) {
        r.rb = &root.add_component<engine::RigidBody>();
        r.rb->mass = o.mass;
        // The box spans 0.25 to 0.75 above the root (centre 0.5, half height 0.25), so it stays
        // above the axles, which sit at the root's own height.
        auto& box = root.add_component<engine::BoxCollider>();
        box.size = {0.4f, 0.5f, 1.4f};
        box.center = {0, 0.5f, 0};
    }
    r.bike = &root.add_component<game::BikeControl>();
    game::BikeControl& b = *r.bike;
    b.activeControl = true;
    // In touch mode the control takes the input fields as the tests write them; in simple mode a
    // step clears a brake or shift set this way.
    b.controlMode = game::ControlMode::touch;
    b.bikeSetting.automaticGear = o.automatic;
    engine::Transform& t = root.transform();

    r.body = &child(e, t, "Body", {0, 0, 0});
    b.bikeSetting.MainBody.reset(r.body);
    if (o.steer) {
        r.handlebar = &child(e, t, "Steer", {0, 0.6f, 0.55f});
        r.handlebar->set_local_rotation(engine::euler(-20, 0, 0));
        b.bikeSetting.bikeSteer.reset(r.handlebar);
    }
    engine::Transform& af = child(e, t, "AxleFront", {0, 0, 0.7f});
    engine::Transform& ab = child(e, t, "AxleBack", {0, 0, -0.7f});
    engine::Transform& wf = child(e, af, o.front_name, {o.wheel_side_offset, 0, 0});
    engine::Transform& wb = child(e, ab, o.back_name, {o.wheel_side_offset, 0, 0});
    for (auto* w : {&wf, &wb}) w->object().add_component<engine::SphereCollider>().radius = 0.3f;
    // Both axles and both wheels are created whatever the options say; front_wheel and back_axle
    // only decide whether the control is told about them.
    if (o.front_wheel) b.bikeWheels.wheels.wheelFront.reset(&wf);
    b.bikeWheels.wheels.wheelBack.reset(&wb);
    b.bikeWheels.wheels.AxleFront.reset(&af);
    if (o.back_axle) b.bikeWheels.wheels.AxleBack.reset(&ab);

    r.light = &child(e, t, "BrakeLight", {0, 0.5f, -0.9f}).object().add_component<engine::Light>();
    r.light->intensity = 0;
    b.bikeLights.brakeLights.emplace_back(r.light);

    engine::Transform& sounds = child(e, t, "Sounds", {0, 0, 0});
    auto source = [&](const char* name, bool loop) {
        auto& s = child(e, sounds, name, {0, 0, 0}).object().add_component<engine::AudioSource>();
        s.loop = loop;
        // 22050 zero samples on one channel at 22050 a second give one silent second, so a
        // one-shot source is still playing when a test looks right after the trigger.
        s.set_clip(engine::AudioClip::from_samples(name, std::vector<short>(22050, 0), 1, 22050));
        return &s;
    };
    b.bikeSounds.IdleEngine.reset(source("IdleEngine", true));
    b.bikeSounds.LowEngine.reset(source("LowEngine", true));
    b.bikeSounds.HighEngine.reset(source("HighEngine", true));
    b.bikeSounds.lowCrash.reset(source("Impact", false));
    b.bikeSounds.nitro.reset(source("Nitro", true));
    b.bikeSounds.switchGear.reset(source("Gear", false));
    // The engine layers and the nitro start at 0 so that tests can read the first step of a fade;
    // Impact and Gear keep their default volume.
    for (const char* n : {"IdleEngine", "LowEngine", "HighEngine", "Nitro"})
        sounds.find(n)->object().get_component<engine::AudioSource>()->set_volume(0);

    r.exhaust1 = &child(e, t, "Exhaust1", {0.2f, 0.2f, -0.8f}).object().add_component<engine::ParticleSystem>();
    r.exhaust2 = &child(e, t, "Exhaust2", {-0.2f, 0.2f, -0.8f}).object().add_component<engine::ParticleSystem>();
    r.exhaust1->emissionRate = r.exhaust2->emissionRate = 0;
    b.bikeParticles.shiftParticle1.reset(r.exhaust1);
    b.bikeParticles.shiftParticle2.reset(r.exhaust2);
    if (o.dust_template) {
        engine::Transform& tpl = child(e, t, "Dust", {0, -0.3f, 0});
        tpl.object().add_component<engine::ParticleSystem>().emit = false;
        tpl.object().set_active(false);
        b.bikeParticles.brakeParticleTemplate.reset(&tpl.object());
    }
    root.set_active(true);
    return r;
}

// One frame of exactly one fixed step.
inline void step(engine::Engine& e, int n = 1) { e.run_frames(n, 0.02f); }

}  // namespace bike_test
