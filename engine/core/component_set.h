#pragma once
// The enabled components of one kind in the running scene, kept by the components themselves: each
// joins in on_enable and leaves in on_disable (which also runs before a destroy), as physics bodies
// join their world. A system walks its set every frame instead of searching every object of the
// scene, so its cost follows what it draws or hears, not the size of the scene.
//
//     void Light::on_enable() { set_of(*this).add(*this); }
//     void Light::on_disable() { set_of(*this).remove(*this); }

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

class ComponentSetBase {
public:
    virtual ~ComponentSetBase() = default;
};

template <typename T>
class ComponentSet final : public ComponentSetBase {
public:
    void add(T& c) {
        if (std::find(items_.begin(), items_.end(), &c) != items_.end()) return;
        items_.push_back(&c);
        sorted_ = false;
        ++version_;
    }
    void remove(T& c) {
        auto it = std::find(items_.begin(), items_.end(), &c);
        if (it == items_.end()) return;
        *it = items_.back();
        items_.pop_back();
        sorted_ = false;
        ++version_;
    }
    // In the order the components were made, as a walk over the scene's objects would meet them.
    const std::vector<T*>& items() {
        if (!sorted_) {
            std::sort(items_.begin(), items_.end(), [](T* a, T* b) { return a->serial() < b->serial(); });
            sorted_ = true;
        }
        return items_;
    }
    size_t size() const { return items_.size(); }
    // Changes whenever a component joins or leaves, for those who keep something built from the set.
    std::uint64_t version() const { return version_; }

private:
    std::vector<T*> items_;
    bool sorted_ = true;
    std::uint64_t version_ = 0;
};

template <typename T>
ComponentSet<T>& Engine::enabled_set() {
    static const size_t index = next_set_index();
    auto& slot = set_slot(index);
    if (!slot) slot = std::make_unique<ComponentSet<T>>();
    return static_cast<ComponentSet<T>&>(*slot);
}

// The set of the engine that runs the component's object.
template <typename T>
ComponentSet<T>& set_of(T& c) {
    return c.object().engine().template enabled_set<T>();
}

}  // namespace engine
