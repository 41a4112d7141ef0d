#pragma once
// Base of every behaviour attached to a scene object. The engine calls the hooks in this order:
// constructor defaults, then the scene's stored values, then awake (the first time the object is
// active), on_enable, start (before the component's first update), then every frame fixed_update,
// update, late_update and on_gui, plus contact and trigger callbacks; on_disable and on_destroy at
// the end.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/coroutine.h"
#include "engine/core/ref.h"

// Declares the type name override inside a component class (defined by ENGINE_REGISTER_COMPONENT).
// It lives here so that any header that declares a component compiles on its own.
#define ENGINE_COMPONENT(T) \
public:                     \
    const char* type_name() const override;

namespace engine {

class SceneObject;
class Transform;
class Engine;
struct Collision;
class Collider;

class Component : public Lifetime {
public:
    Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The registered type name ("BikeControl"), used by scene files and messages.
    virtual const char* type_name() const = 0;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Rises with every component made: the order of making, which systems keep their sets in.
    unsigned long long serial() const { return serial_; }
    // Enabled and on an object that is active in the hierarchy.
    bool is_active_and_enabled() const;

    // --- hooks -----------------------------------------------------------------------------------
    // Once a scene or prefab file has set the component's values (its own and every override), before
    // objects standing "at" others are placed and before anything wakes: derives what follows from
    // the values (a generated course piece builds its mesh and moves its exit marker). A FieldError
    // refuses the file, naming the component.
    virtual void on_validate() {}
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_gui() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    virtual void on_collision_enter(const Collision&) {}
    virtual void on_collision_stay(const Collision&) {}
    virtual void on_collision_exit(const Collision&) {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}

    // --- timed sequences and delayed calls --------------------------------------------------------
    // Starts a coroutine under a name; it runs at once up to its first wait.
    void start_sequence(std::string name, Task task);
    void stop_sequence(std::string_view name);
    void stop_all_sequences();
    int running_sequences(std::string_view name) const;

    // Calls `fn` after `delay` seconds of scaled time. Cancelled by name or with the component.
    void invoke(std::string name, float delay, std::function<void()> fn);
    void cancel_invoke(std::string_view name);
    void cancel_all_invokes();
    bool is_invoking(std::string_view name) const;

    // --- lookups on this component's object -------------------------------------------------------
    template <typename T>
    T* get_component() const;
    template <typename T>
    T* get_component_in_parent() const;
    template <typename T>
    T* get_component_in_children() const;

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    unsigned long long serial_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabled_called_ = false;  // on_enable ran without a matching on_disable
    bool destroyed_ = false;
};

}  // namespace engine
