#pragma once
// The engine: the objects of the running scene, the frame loop and its timing, delayed calls, timed
// sequences, scene loading by name and message delivery.
//
// One frame: reset input and pump devices; deliver host messages; start what has not started; the
// fixed steps due (each: every fixed_update, then the subsystems' fixed step, where physics steps
// and reports contacts); before_update (widgets); update; timed sequences; due delayed calls;
// late_update; render and on_gui; end of frame (destroys, then a pending scene load).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/method_arg.h"
#include "engine/core/scene_object.h"
#include "engine/core/subsystem.h"

namespace engine {

class Input;
class Trace;
class ComponentSetBase;
template <typename T>
class ComponentSet;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that components talk to. There is one at a time.
    static Engine& current();
    static Engine* current_or_null();

    // --- objects ---------------------------------------------------------------------------------
    SceneObject& create_object(std::string name, Transform* parent = nullptr);
    // Destroyed at the end of the frame.
    void destroy(SceneObject& obj);
    void destroy(Component& c);
    void destroy_after(SceneObject& obj, float delay);
    // Destroyed at once: hooks run now, Refs read empty now; the memory goes at the end of the frame.
    void destroy_immediate(SceneObject& obj);
    void destroy_immediate(Component& c);

    // Active objects only. `name` may be a path "Canvas/Pause".
    SceneObject* find(std::string_view name) const;
    SceneObject* find_with_tag(std::string_view tag) const;
    std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
    // Any object of the scene by path from its root, active or not.
    SceneObject* find_by_path(std::string_view path) const;
    template <typename T>
    T* find_object_of_type() const {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->active_in_hierarchy())
                if (auto* c = o->get_component<T>()) return c;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->destroyed_ && o->active_in_hierarchy())
                for (auto* c : o->get_components<T>()) out.push_back(c);
        return out;
    }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    std::vector<SceneObject*> root_objects() const;

    // Makes an object from content/prefabs/NAME.json; nullptr (and a logged error) when it cannot.
    SceneObject* instantiate(std::string_view prefab, Transform* parent = nullptr);
    SceneObject* instantiate(std::string_view prefab, const Vec3& position, const Quat& rotation,
                             Transform* parent = nullptr);

    // --- scenes ----------------------------------------------------------------------------------
    // Loads content/scenes/NAME.json at the end of the frame. A name that is empty, a path, or names
    // no file, and a file that does not load, log the reason and the current scene goes on; then
    // `on_failure` runs with the reason (at once, or at the end of the frame for a broken file), so
    // the one who asked can tell the player. It should hold its target weakly.
    using SceneLoadFailed = std::function<void(const std::string& reason)>;
    void load_scene(std::string_view name, SceneLoadFailed on_failure = {});
    // Loads at once, between frames (start-up and tests; never from a hook). False, with a logged
    // error, when it could not.
    bool load_scene_now(std::string_view name);
    const std::string& active_scene_name() const { return scene_name_; }
    // Starts an empty scene with a name (tests).
    void reset_scene(std::string name);

    // Where scenes, prefabs and assets are looked up, in order.
    void set_content_roots(std::vector<std::filesystem::path> roots) { content_roots_ = std::move(roots); }
    const std::vector<std::filesystem::path>& content_roots() const { return content_roots_; }
    // The first existing file named `relative` under the content roots.
    std::optional<std::filesystem::path> find_content(const std::filesystem::path& relative) const;

    // --- time and frames -------------------------------------------------------------------------
    // Runs one frame that took `real_seconds` of real time (capped at 1/3 s).
    void frame(float real_seconds);
    void run_frames(int count, float real_seconds = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) frame(real_seconds);
    }

    float time_scale() const { return time_scale_; }
    void set_time_scale(float s);
    float delta_time() const { return in_fixed_ ? Time_fixed() : delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    double time() const { return time_; }
    double unscaled_time() const { return unscaled_time_; }
    double time_since_level_load() const { return time_ - level_load_time_; }
    // The frame at whose end the running scene was loaded (0: before the first frame); its first
    // frame is the one after.
    long long level_load_frame() const { return level_load_frame_; }
    long long frame_count() const { return frame_count_; }
    bool in_fixed_step() const { return in_fixed_; }

    // --- subsystems and services -----------------------------------------------------------------
    Subsystem& add_subsystem(std::unique_ptr<Subsystem> s);
    template <typename T>
    T* subsystem() const {
        for (auto& s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // The enabled components of type T (engine/core/component_set.h).
    template <typename T>
    ComponentSet<T>& enabled_set();
    Input& input() { return *input_; }
    void set_trace(Trace* trace) { trace_ = trace; }
    Trace* trace() const { return trace_; }

    // --- messages by name ------------------------------------------------------------------------
    // Queued and delivered on the main thread at the start of the next frame to the active object
    // with that name: every component of it that registered `method` is called.
    void post_message(std::string object, std::string method, MethodArg arg);
    struct Message {
        std::string object, method;
        MethodArg arg;
    };
    // Those posted and not yet delivered, in order: after the subsystems' begin_frame, this frame's.
    const std::vector<Message>& pending_messages() const { return messages_; }
    // Calls `method` on the components of `obj` now; false when none has it.
    bool send_message(SceneObject& obj, std::string_view method, const MethodArg& arg = {});
    bool call_method(Component& c, std::string_view method, const MethodArg& arg = {});

    // Runs one hook of one component; a missing reference or other error is logged, never thrown on.
    template <typename F>
    void guarded(Component& c, const char* hook, F&& fn);

    // --- used by the parts of the engine ----------------------------------------------------------
    void start_sequence(Component& owner, std::string name, Task task);
    void stop_sequences(const Component& owner, std::optional<std::string_view> name);
    int count_sequences(const Component& owner, std::string_view name) const;
    void add_invoke(Component& owner, std::string name, float delay, std::function<void()> fn);
    void cancel_invokes(const Component& owner, std::optional<std::string_view> name);
    bool has_invoke(const Component& owner, std::string_view name) const;

    // Adds objects built by the scene loader (roots first in file order) and runs their hooks.
    void commit_objects(const std::vector<SceneObject*>& built);
    // Takes ownership of an object built off-scene by a loader; it runs no hooks until committed.
    SceneObject& make_detached_object(std::string name);
    void discard_detached(SceneObject& obj);

    void on_activation_changed(SceneObject& obj);
    void on_component_added(Component& c);

private:
    static float Time_fixed();
    struct Sequence;
    struct Invoke;

    static size_t next_set_index();
    std::unique_ptr<ComponentSetBase>& set_slot(size_t index);
    void rebuild_live();
    template <typename F>
    void for_each_live(const char* hook, F&& fn);
    void run_starts();
    void run_sequences();
    void run_invokes();
    void deliver_messages();
    void end_of_frame();
    void unload_scene();
    void activate_hooks(SceneObject& obj);
    void wake(Component& c);
    SceneObject* instantiate_prefab(std::string_view prefab, Transform* parent, const Vec3* position,
                                    const Quat* rotation);
    void deactivate_hooks(SceneObject& obj);
    void destroy_now(SceneObject& obj);
    void destroy_component_now(Component& c);
    void drop_component_work(const Component& c);
    bool load_scene_file(const std::string& name, std::string* reason = nullptr);
    bool valid_scene_name(std::string_view name, std::filesystem::path* file, std::string* reason = nullptr) const;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<std::unique_ptr<SceneObject>> detached_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::unique_ptr<ComponentSetBase>> sets_;
    std::vector<Component*> live_;
    std::vector<Component*> pending_start_;  // enabled, not yet started; purged before any free
    bool freeing_due_ = false;  // something was destroyed and waits to be freed
    bool live_dirty_ = true;
    std::vector<std::unique_ptr<Sequence>> sequences_;
    Sequence* running_sequence_ = nullptr;
    std::vector<std::unique_ptr<Invoke>> invokes_;
    long long invoke_serial_ = 0;
    std::vector<Message> messages_;
    std::vector<SceneObject*> pending_destroy_;
    std::vector<Component*> pending_component_destroy_;
    struct TimedDestroy {
        SceneObject* target;
        std::weak_ptr<char> life;
        double due;
    };
    std::vector<TimedDestroy> timed_destroy_;
    std::optional<std::string> pending_scene_;
    SceneLoadFailed pending_scene_failed_;
    std::string scene_name_;
    std::vector<std::filesystem::path> content_roots_;
    std::unique_ptr<Input> input_;
    Trace* trace_ = nullptr;

    float time_scale_ = 1.0f;
    float delta_ = 0, unscaled_delta_ = 0;
    double time_ = 0, unscaled_time_ = 0, level_load_time_ = 0, accumulator_ = 0;
    long long frame_count_ = 0;
    long long level_load_frame_ = 0;
    bool in_fixed_ = false;
    Engine* previous_ = nullptr;
};

template <typename F>
void Engine::guarded(Component& c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const MissingReference& e) {
        log::error(std::string(e.what()) + " (in " + c.type_name() + "." + hook + " on '" + c.name() + "')");
    } catch (const std::exception& e) {
        log::error(std::string(c.type_name()) + "." + hook + " on '" + c.name() + "' failed: " + e.what());
    }
}

}  // namespace engine
