// The bike's feedback that does not act on the physics: brake lights, the dust-or-skid emitter and
// sound under each wheel, the skid-mark switch and the three-layer engine sound.
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "game/common/mathf.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

// Turns the state left by the drive step into light, particles and sound. While a wheel counts as
// grounded and a template is set, surface_effects picks dust, skid or silence from the touched
// collider's tag, slip and speed; otherwise emitter_off stops the particles. Emitters are cloned
// from the template on first use, and their components are cached in parts_. engine_sound_mix
// needs the motorRPM of the current step, so it runs after the wheel passes.
constexpr float kBrakeLightOn = 8;

// Resolves references of copied fields against the whole scene.
class SceneContext final : public engine::LoadContext {
public:
    explicit SceneContext(engine::Engine& e) : engine_(e) {}
    engine::SceneObject* find_object(std::string_view path) const override { return engine_.find_by_path(path); }
    const std::string& file() const override { return file_; }

private:
    engine::Engine& engine_;
    std::string file_ = "(copy)";
};

// A copy of `src` and its children, made through the registered fields of each component. The copy
// is built inactive so that every component wakes with its copied values, then switched on.
engine::SceneObject& copy_object(engine::SceneObject& src, engine::Transform* parent) {
    engine::Engine& e = src.engine();
    engine::SceneObject& dst = e.create_object(src.name());
    dst.set_active(false);
    dst.set_tag(src.tag());
    const engine::Transform& st = src.transform();
    dst.transform().set_local_position(st.local_position());
    dst.transform().set_local_rotation(st.local_rotation());
    dst.transform().set_local_scale(st.local_scale());
    SceneContext ctx(e);
    auto& reg = engine::TypeRegistry::get();
    for (auto& c : src.components()) {
        // The new object already has its own transform, whose local pose was copied above; a
        // second one must not be added.
        if (dynamic_cast<engine::Transform*>(c.get())) continue;
        engine::Component* copy = dst.add_component_by_type(c->type_name());
        // A type for which no component comes back is left out, and the rest of the object is
        // still copied.
        if (!copy) continue;
        for (const engine::FieldInfo* f : reg.all_fields(c->type_name())) {
            try {
                // Each value goes through its written form and is read back into the copy, with
                // references resolved through ctx.
                f->read(*copy, f->write(*c), ctx);
            } catch (const engine::FieldError&) {
                // Run-time-only values do not copy; the clone starts them fresh.
            }
        }
        copy->set_enabled(c->enabled());
    }
    // Children are attached while dst is still inactive, and each call sets its parent before
    // switching its own object on. A copied child ends up active whatever the state of its source.
    for (auto* child : st.children()) copy_object(child->object(), &dst.transform());
    if (parent) dst.transform().set_parent(parent, false);
    dst.set_active(true);
    return dst;
}

}  // namespace

void BikeControl::update_brake_lights() {
    const float target = (accel < 0 || speed < 1) ? kBrakeLightOn : 0.0f;
    for (auto& l : bikeLights.brakeLights) {
        engine::Light& light = *l;
        // Covers a tenth of the remaining gap per step: from dark, 0.8, then 1.52, easing towards
        // 8.
        light.intensity = Lerp(light.intensity, target, 0.1f);
    }
}

engine::SceneObject& BikeControl::make_wheel_emitter(WheelComponent& w) {
    engine::SceneObject& e = copy_object(*bikeParticles.brakeParticleTemplate, nullptr);
    e.set_name("WheelParticle");
    e.transform().set_position_and_rotation(w.wheel->position(), engine::quat_identity());
    // Parented to the bike's root and not to the wheel, so the emitter travels along without
    // spinning; true keeps the world pose set just before.
    e.transform().set_parent(&transform(), true);
    auto& audio = e.add_component<engine::AudioSource>();
    audio.loop = true;
    // Starts silent and without a clip; surface_effects chooses the clip and raises the volume.
    audio.set_volume(0);
    return e;
}

void BikeControl::surface_effects(int index, WheelComponent& w, const engine::WheelHit& hit, float dt) {
    // An emitter already in the slot is used as it is; a clone is made only while the slot reads
    // empty.
    if (!Particle[index]) Particle[index].reset(&make_wheel_emitter(w));
    WheelParts& parts = parts_[index];
    if (!parts.dust || !parts.dust_sound) {
        engine::SceneObject& emitter = *Particle[index];
        parts.dust.reset(emitter.get_component<engine::ParticleSystem>());
        parts.dust_sound.reset(emitter.get_component<engine::AudioSource>());
    }
    engine::ParticleSystem* ps = parts.dust.get();
    engine::AudioSource* audio = parts.dust_sound.get();
    // A template without particles is a scene set-up error and stops here, whereas an emitter
    // without a sound source just gets no effects.
    if (!ps) throw engine::MissingReference("missing reference: BikeControl.brakeParticleTemplate has no ParticleSystem");
    if (!audio) return;

    const float side_slip = std::abs(hit.sidewaysSlip);
    bool dusty = false;
    if (hit.collider) {
        const std::string& ground_tag = hit.collider->tag();
        // The loop does not stop at a match, so if two entries share a tag the later one decides
        // dusty and the colour.
        for (const HitGround& g : bikeSetting.hitGround) {
            if (g.tag != ground_tag) continue;
            dusty = g.grounded;
            // The skid clip is chosen from slip 0.5, below the 0.6 at which the skid branch
            // further down starts to sound, so it is in place beforehand.
            if ((brake || side_slip > 0.5f) && speed > 1) {
                if (audio->get_clip() != g.brakeSound.get()) audio->set_clip(g.brakeSound.ptr);
            } else if (audio->get_clip() != g.groundSound.get() && !audio->isPlaying())
                audio->set_clip(g.groundSound.ptr);
            ps->startColor = g.brakeColor;
        }
    }

    const bool rear = index == 1;
    // Order decides here: loose ground throws dust at a fixed volume first, then grip or near
    // standstill fades out, and what remains is a skid. A front wheel that skids without negative
    // accel matches no branch and keeps its state.
    if (dusty && speed > 5 && !brake) {
        ps->emit = true;
        audio->set_volume(0.5f);
        if (!audio->isPlaying()) audio->Play();
    } else if ((!brake && side_slip <= 0.6f) || speed <= 1) {
        ps->emit = false;
        audio->set_volume(Lerp(audio->volume(), 0, 10 * dt));
    } else if (accel < 0 || rear) {
        if (!audio->isPlaying()) audio->Play();
        ps->emit = true;
        // Skid volume grows with speed: 0.5 at speed 30, full from 60.
        audio->set_volume(Clamp(speed / 60, 0, 1));
    }
}

void BikeControl::emitter_off(int index) {
    if (auto* ps = parts_[index].dust.get()) {
        ps->emit = false;
    } else if (auto* e = Particle[index].get()) {
        // Covers an emitter that sits in the slot before surface_effects has cached its particles.
        if (auto* p = e->get_component<engine::ParticleSystem>()) p->emit = false;
    }
}

// w must be an element of wheels itself, not a copy, because its address gives the index into
// parts_.
void BikeControl::switch_skidmarks(WheelComponent& w, bool on) {
    // The kit fits its skid marks after the bike has made its wheels, so an empty slot is looked
    // up again.
    Ref<engine::Component>& marks = parts_[&w - wheels.data()].skidmarks;
    if (!marks) marks.reset(w.collider->object().get_component_by_type("Skidmarks"));
    if (auto* m = marks.get()) m->set_enabled(on);
}

void BikeControl::engine_sound_mix() {
    const BikeSetting& s = bikeSetting;
    // With idle 700 and up-shift 4000, Pitch is 1.2 at idle and 2.2 at the up-shift point, and
    // bottoms out at 1 from 40 RPM down. idleRPM and shiftUpRPM must differ, as their gap is the
    // divisor.
    Pitch = Clamp((motorRPM - s.idleRPM) / (s.shiftUpRPM - s.idleRPM) + 1.2f, 1, 10);
    shiftTime = Approach(shiftTime, 0, 0.1f);
    engine::AudioSource& idle = *bikeSounds.IdleEngine;
    engine::AudioSource& low = *bikeSounds.LowEngine;
    engine::AudioSource& high = *bikeSounds.HighEngine;
    // Pitch 1 means an engine practically at rest. Gear 0 also takes the resting mix below,
    // whatever the engine speed.
    if (Pitch != 1 && currentGear != 0) {
        // The idle layer's target shrinks as the engine revs, from 0.6 at idle speed to 0 at Pitch
        // 1.8, which is 2680 RPM.
        idle.set_volume(Lerp(idle.volume(), 1.8f - Pitch, 0.1f));
        // Revving up or on the throttle with no gear change under way: the high layer leads.
        if ((Pitch > PitchDelay || accel > 0) && shiftTime == 0) {
            low.set_volume(Lerp(low.volume(), 0, 0.2f));
            high.set_volume(Lerp(high.volume(), 1, 0.2f));
        } else {
            low.set_volume(Lerp(low.volume(), 1, 0.2f));
            high.set_volume(Lerp(high.volume(), 0, 0.2f));
        }
        // Both layers share one pitch, so the crossfade between them does not jump in tone.
        high.set_pitch(Pitch);
        low.set_pitch(Pitch);
        // Stored only after the comparison above, which needs the earlier value to tell rising
        // revs from falling ones.
        PitchDelay = Pitch;
    } else {
        idle.set_volume(Lerp(idle.volume(), 1, 0.1f));
        low.set_volume(Lerp(low.volume(), 0.5f, 0.1f));
        high.set_volume(Lerp(high.volume(), 0, 0.1f));
    }
}

}  // namespace game
