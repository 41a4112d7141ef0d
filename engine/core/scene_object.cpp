#include "engine/core/scene_object.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->object_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

// Components go in the reverse order of their adding, the transform last: a component may still
// look at its object's transform while it is torn down.
SceneObject::~SceneObject() {
    while (!components_.empty()) components_.pop_back();
}

void SceneObject::set_active(bool active) {
    if (active_ == active) return;
    active_ = active;
    engine_->on_activation_changed(*this);
}

void SceneObject::set_persistent(bool persistent) {
    if (persistent && transform_->parent()) {
        // Only whole trees survive a scene load; keep the root instead.
        transform_->root()->object().set_persistent(true);
        return;
    }
    persistent_ = persistent;
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
    return p;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    TypeRegistry::get().label_references(ref);
    engine_->on_component_added(ref);
}

Component* SceneObject::add_component_by_type(std::string_view type_name) {
    auto c = TypeRegistry::get().create(type_name);
    if (!c) {
        log::error("unknown component type '" + std::string(type_name) + "'");
        return nullptr;
    }
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

Component* SceneObject::get_component_by_type(std::string_view type_name) const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        // A component answers to its own type name and to the names of its registered bases.
        for (std::string name = c->type_name(); !name.empty();) {
            if (name == type_name) return c.get();
            const TypeInfo* info = TypeRegistry::get().find(name);
            name = info ? info->base : std::string();
        }
    }
    return nullptr;
}

void SceneObject::collect_children_components(std::vector<Component*>& out, bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return;
    for (auto& c : components_)
        if (!c->destroyed_) out.push_back(c.get());
    for (auto* child : transform_->children()) child->object().collect_children_components(out, include_inactive);
}

}  // namespace engine
