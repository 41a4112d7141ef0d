/*
 * Keeps an object's components in one vector that starts with the transform made in the
 * constructor, and answers lookups over it by C++ type or by registered name. Both add_component
 * forms and add_component_by_type end in attach, which sets the owner, stores the component,
 * labels its references and only then tells the engine. Lookups skip components marked destroyed,
 * and those that cross objects follow the Transform's parent and child links. Activation changes
 * are passed to the engine, not worked out here.
 */
#pragma once
// A named thing in a scene: a tag, an active flag, a transform and a list of components.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class SceneObject final : public Lifetime {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    // Persistent objects survive scene loads (only whole roots can be).
    bool persistent() const { return persistent_; }
    // On a child, true is passed to the root and the child's own flag stays as it was; false
    // changes only the object it is called on.
    void set_persistent(bool persistent);

    // Path of names from the root, "Canvas/Pause/Resume".
    std::string path() const;

    // Adds a component. On an active object it is awake and enabled at once.
    template <typename T, typename... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        // The reference is taken before the move, because c is empty once attach has it.
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Returns null, with a logged error, when the registry does not know the name.
    Component* add_component_by_type(std::string_view type_name);
    Component& add_component(std::unique_ptr<Component> c) {
        Component& ref = *c;
        attach(std::move(c));
        return ref;
    }

    // Matches by dynamic_cast, so T may be a base class; the first match in order of adding wins.
    template <typename T>
    T* get_component() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Starts with this object itself and ignores active flags on the way up.
    template <typename T>
    T* get_component_in_parent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->object().template get_component<T>()) return c;
        return nullptr;
    }
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <typename T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;

    // Follows the registered base names of each component, so asking for a base name also finds a
    // derived component.
    Component* get_component_by_type(std::string_view type_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return destroyed_; }

private:
    friend class Engine;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void collect_children_components(std::vector<Component*>& out, bool include_inactive) const;

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool persistent_ = false;
    bool destroyed_ = false;
    // Returned as it stands, without a walk up the parents; set_active does not write it but calls
    // the engine's on_activation_changed.
    bool active_in_hierarchy_ = true;
    bool in_scene_ = false;  // built by a loader and not yet committed: no hooks run
    Transform* transform_ = nullptr;
    // Owns the transform that transform_ points to. Growth moves only the pointers, so references
    // to components stay valid, but iterators do not.
    std::vector<std::unique_ptr<Component>> components_;
};

template <typename T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    // An inactive object ends the search for its whole branch, even where a descendant's own flag
    // is on.
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (auto* c = get_component<T>()) return c;
    for (auto* child : transform_->children())
        if (auto* c = child->object().template get_component_in_children<T>(include_inactive)) return c;
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::get_components_in_children(bool include_inactive) const {
    // Gathered untyped first, so the recursive walk can live in the .cpp; the cast then filters
    // without changing the parent-first order.
    std::vector<Component*> all;
    collect_children_components(all, include_inactive);
    std::vector<T*> out;
    for (auto* c : all)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

// Needs object_, which attach sets, so a component cannot call these lookups from its constructor.
template <typename T>
T* Component::get_component() const {
    return object_->template get_component<T>();
}
template <typename T>
T* Component::get_component_in_parent() const {
    return object_->template get_component_in_parent<T>();
}
template <typename T>
T* Component::get_component_in_children() const {
    return object_->template get_component_in_children<T>();
}

}  // namespace engine
