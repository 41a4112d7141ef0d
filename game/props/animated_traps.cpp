#include "game/props/animated_traps.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/common/scene_contract.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DT_01) {}
ENGINE_REGISTER_COMPONENT(DT_02) {}
ENGINE_REGISTER_COMPONENT(DT_03) {}
ENGINE_REGISTER_COMPONENT(DT_04) {}
ENGINE_REGISTER_COMPONENT(DT_05) {}
ENGINE_REGISTER_COMPONENT(DT_06) {}

namespace {

// Loops the object's clips and plays the named ones in order; each play stops the others of its layer.
void start_looping(engine::Component& trap, std::initializer_list<const char*> play) {
    auto* anim = trap.get_component<engine::Animation>();
    if (!anim) return;
    anim->set_wrap_mode(engine::WrapMode::Loop);
    for (const char* name : play) anim->Play(name);
}

}  // namespace

void DT_01::start() { start_looping(*this, {"arm", "trunk"}); }
void DT_02::start() { start_looping(*this, {"stake1a", "stake1b"}); }
void DT_03::start() { start_looping(*this, {}); }
void DT_04::start() { start_looping(*this, {}); }
void DT_05::start() { start_looping(*this, {"blade2"}); }

namespace {

// The trap's own spike bed: the first object tagged "spikes" below it, depth first, inactive ones
// skipped as the scene-wide lookup skips them.
engine::SceneObject* own_bed(const engine::Transform& t) {
    for (auto* child : t.children()) {
        auto& o = child->object();
        if (o.destroyed() || !o.active_in_hierarchy()) continue;
        if (o.compare_tag(contract::kSpikesTag)) return &o;
        if (auto* below = own_bed(*child)) return below;
    }
    return nullptr;
}

}  // namespace

// Each trap drives the bed it carries, so that a course can have as many as it likes; a trap without
// a bed of its own sets off the scene's first, as a lone trigger beside a separate bed does.
void DT_06::on_trigger_enter(engine::Collider&) {
    auto* spikes = own_bed(transform());
    if (!spikes) spikes = engine::Engine::current().find_with_tag(contract::kSpikesTag);
    if (!spikes) return;
    if (auto* anim = spikes->get_component<engine::Animation>()) anim->Play("spikes");
}

}  // namespace game
