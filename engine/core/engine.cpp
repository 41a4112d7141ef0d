/*
 * Owns the scene's objects and drives them frame by frame. Objects enter through create_object, or
 * are built detached and join through commit_objects; either way wake and deactivate_hooks pair
 * their hooks through flags kept in each component. Destruction has two stages: hooks run and
 * destroyed_ is set first, and memory goes later, in end_of_frame or unload_scene, so that
 * pointers held by a walk stay valid meanwhile. frame fixes the order of phases, and whatever
 * changes the set of live components sets live_dirty_ so that the next phase rebuilds its list.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <unordered_map>

#include "engine/core/component_set.h"
#include "engine/core/coroutine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
// The engine made last. Each engine remembers the one before it and puts it back on destruction,
// so nested engines must end in reverse order of making.
Engine* g_current = nullptr;
}

// One started coroutine. An empty handle marks it as finished; the entry itself stays in
// sequences_ until end_of_frame sweeps it, because the walks hold indexes and raw pointers.
struct Engine::Sequence {
    Component* owner;
    std::weak_ptr<char> owner_life;
    std::string name;
    Task::Handle handle;
    bool stop_requested = false;
};

// One delayed call. cancelled also marks a call that has already run; run_invokes removes both
// kinds at its end.
struct Engine::Invoke {
    Component* owner;
    std::weak_ptr<char> owner_life;
    std::string name;
    double due;
    long long serial;
    std::function<void()> fn;
    bool cancelled = false;
};

Engine::Engine() : input_(std::make_unique<Input>()) {
    previous_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Suspended coroutines are freed while their owners still exist, since their frames may hold
    // locals that refer to them.
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
    invokes_.clear();
    // Everything goes down the ordinary way, persistent objects too, so that each component lets go
    // of what it holds in the subsystems (bodies, sources) while they still exist.
    for (auto* root : root_objects()) destroy_now(*root);
    objects_.clear();
    detached_.clear();
    subsystems_.clear();
    if (g_current == this) g_current = previous_;
}

// Hands out one index per component type, from the static in enabled_set. The numbering is shared
// by all engines, while each engine has its own slots.
size_t Engine::next_set_index() {
    static size_t next = 0;
    return next++;
}

std::unique_ptr<ComponentSetBase>& Engine::set_slot(size_t index) {
    // Asking for index 3 on an empty list makes four slots, the first three null until their types
    // are used. A later resize can move the slots, so the returned reference is for immediate use.
    if (sets_.size() <= index) sets_.resize(index + 1);
    return sets_[index];
}

Engine& Engine::current() {
    // The assert is gone when NDEBUG is defined, so callers that may run without an engine need
    // current_or_null.
    assert(g_current && "no engine is running");
    return *g_current;
}
Engine* Engine::current_or_null() { return g_current; }

float Engine::Time_fixed() { return Time::kFixedDeltaTime; }

// --- objects -----------------------------------------------------------------------------------------

SceneObject& Engine::create_object(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& obj = *objects_.back();
    // Set before the activation pass, which skips objects outside the scene. The parent is also
    // linked first, so the new object's active flag takes its ancestors into account.
    obj.in_scene_ = true;
    if (parent) obj.transform().set_parent(parent, false);
    on_activation_changed(obj);
    live_dirty_ = true;
    return obj;
}

// The object belongs to the engine but runs no hooks: in_scene_ stays unset until commit_objects,
// and on_component_added wakes nothing before that.
SceneObject& Engine::make_detached_object(std::string name) {
    detached_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    return *detached_.back();
}

void Engine::discard_detached(SceneObject& obj) {
    // A refused load discards newest first: search from the back, or a large refused file costs
    // the square of its object count.
    auto it = std::find_if(detached_.rbegin(), detached_.rend(), [&](auto& p) { return p.get() == &obj; });
    if (it != detached_.rend()) {
        for (auto& c : (*it)->components_) c->end_life();
        (*it)->end_life();
        // erase needs a forward iterator. The base of a reverse iterator points one element past
        // it, so stepping on once first lands on the found object.
        detached_.erase(std::next(it).base());
    }
}

void Engine::commit_objects(const std::vector<SceneObject*>& built) {
    // `built` lists every object of the loaded file in file order (parents before children).
    std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>*> owned;
    // The map points at the slots of detached_, so that list must not grow or shrink until the
    // moves below are done.
    for (auto& d : detached_) owned.emplace(d.get(), &d);
    for (SceneObject* obj : built) {
        auto it = owned.find(obj);
        // Skips objects that are not detached and ones listed twice, whose slot the first move
        // left null.
        if (it == owned.end() || !*it->second) continue;
        objects_.push_back(std::move(*it->second));
        obj->in_scene_ = true;
    }
    // Drops the emptied slots; objects of another load still being built stay.
    std::erase_if(detached_, [](auto& d) { return d == nullptr; });
    live_dirty_ = true;
    // Active flags first, for the whole set, so that awake sees the final hierarchy.
    for (SceneObject* obj : built) {
        const Transform* parent = obj->transform().parent();
        // One pass is enough because a parent's flag is settled before its children read it: an
        // inactive parent makes its child inactive, and that child its own children.
        obj->active_in_hierarchy_ = obj->active_ && (!parent || parent->object().active_in_hierarchy_);
    }
    for (SceneObject* obj : built)
        if (!obj->destroyed_) activate_hooks(*obj);
}

void Engine::on_component_added(Component& c) {
    live_dirty_ = true;
    // On a detached object the component waits for commit_objects, by which time its stored values
    // are in place.
    if (c.object().in_scene_) wake(c);
}

// Awake the first time its object is active, then on_enable while it is enabled there.
void Engine::wake(Component& c) {
    SceneObject& obj = c.object();
    if (!obj.active_in_hierarchy_ || c.destroyed_) return;
    if (!c.awoken_) {
        // Set before the call, so that an awake which switches its own object off and on does not
        // run a second time.
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    // Everything is tested again because awake may have disabled or destroyed the component or
    // deactivated its object. enabled_called_ makes repeated calls harmless: a component already
    // enabled gets no second on_enable.
    if (c.enabled_ && !c.enabled_called_ && obj.active_in_hierarchy_ && !c.destroyed_) {
        c.enabled_called_ = true;
        // A component switched off and on before its start is queued twice; run_starts passes over
        // the second entry because started_ is set by then.
        if (!c.started_) pending_start_.push_back(&c);
        guarded(c, "on_enable", [&] { c.on_enable(); });
    }
}

// Stops as soon as a hook deactivates the object; the remaining components wake when it is next
// activated.
void Engine::activate_hooks(SceneObject& obj) {
    // Index loop: awake may add components to its own object.
    for (size_t i = 0; i < obj.components_.size() && obj.active_in_hierarchy_; ++i) wake(*obj.components_[i]);
}

void Engine::deactivate_hooks(SceneObject& obj) {
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        bool should = obj.active_in_hierarchy_ && c.enabled_ && !c.destroyed_;
        // on_disable runs only to answer an earlier on_enable. The flag is cleared first, so a
        // nested activation change cannot call it twice.
        if (!should && c.enabled_called_) {
            c.enabled_called_ = false;
            guarded(c, "on_disable", [&] { c.on_disable(); });
        }
        // Only an inactive object ends its sequences. Disabling a single component leaves them
        // running, and delayed calls survive both.
        if (!obj.active_in_hierarchy_) stop_sequences(c, std::nullopt);
    }
}

void Engine::on_activation_changed(SceneObject& root) {
    live_dirty_ = true;
    // Walk the subtree, recomputing the cached flag, then run the hooks it implies.
    std::vector<SceneObject*> subtree{&root};
    // The list grows while it is walked, hence the index. Parents land before their children,
    // which lets the next loop read each parent's fresh flag.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (auto* child : subtree[i]->transform().children()) subtree.push_back(&child->object());
    for (SceneObject* o : subtree) {
        const Transform* parent = o->transform().parent();
        o->active_in_hierarchy_ = o->active_ && !o->destroyed_ && (!parent || parent->object().active_in_hierarchy_);
    }
    for (SceneObject* o : subtree) {
        if (!o->in_scene_) continue;
        // Both passes compare the wanted state with enabled_called_, so objects in the subtree
        // whose state did not change get no hooks, as when set_enabled touches one component of a
        // large tree.
        deactivate_hooks(*o);
        activate_hooks(*o);
    }
}

// Only queues: the object stays alive and active for the rest of the frame and goes in
// end_of_frame. Asking twice queues it once.
void Engine::destroy(SceneObject& obj) {
    if (obj.destroyed_) return;
    if (std::find(pending_destroy_.begin(), pending_destroy_.end(), &obj) == pending_destroy_.end())
        pending_destroy_.push_back(&obj);
}

void Engine::destroy(Component& c) {
    if (c.destroyed_) return;
    // Code throughout the engine reads an object's transform without checking for it, so it can
    // only go together with the object.
    if (dynamic_cast<Transform*>(&c)) {
        log::error("a transform cannot be destroyed apart from its object '" + c.name() + "'");
        return;
    }
    if (std::find(pending_component_destroy_.begin(), pending_component_destroy_.end(), &c) ==
        pending_component_destroy_.end())
        pending_component_destroy_.push_back(&c);
}

void Engine::destroy_after(SceneObject& obj, float delay) {
    // Counted in scaled time, so nothing falls due while the time scale is 0. At time 10 a delay
    // of 2.5 gives 12.5. The life token tells end_of_frame whether the object died before then.
    timed_destroy_.push_back({&obj, obj.life_token(), time_ + delay});
}

// The hooks have run by the time this returns, but the memory stays until the next sweep, so the
// caller's reference can still be read.
void Engine::destroy_immediate(SceneObject& obj) { destroy_now(obj); }
void Engine::destroy_immediate(Component& c) {
    if (dynamic_cast<Transform*>(&c)) {
        log::error("a transform cannot be destroyed apart from its object '" + c.name() + "'");
        return;
    }
    destroy_component_now(c);
}

void Engine::drop_component_work(const Component& c) {
    stop_sequences(c, std::nullopt);
    cancel_invokes(c, std::nullopt);
}

void Engine::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    if (c.enabled_called_) {
        c.enabled_called_ = false;
        guarded(c, "on_disable", [&] { c.on_disable(); });
    }
    // Set before on_destroy, so that a destroy call made from that hook returns at once.
    // on_disable has already run, while the component still counted as alive.
    c.destroyed_ = true;
    freeing_due_ = true;
    // A component that never woke took part in nothing, so it gets no on_destroy.
    if (c.awoken_) guarded(c, "on_destroy", [&] { c.on_destroy(); });
    // Comes after the hooks, so that sequences and delayed calls started by them are dropped too.
    drop_component_work(c);
    c.end_life();
    live_dirty_ = true;
}

void Engine::destroy_now(SceneObject& obj) {
    if (obj.destroyed_) return;
    // Children first, deepest last-in first-out, then this object's own components.
    std::vector<SceneObject*> subtree{&obj};
    // With A holding B and C, and B holding D, the list is A, B, C, D. Walking it backwards
    // destroys D, C, B, A, so a child never outlives its parent.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (auto* child : subtree[i]->transform().children()) subtree.push_back(&child->object());
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* o = *it;
        for (auto& c : o->components_) destroy_component_now(*c);
        o->destroyed_ = true;
        o->active_in_hierarchy_ = false;
        o->end_life();
    }
    // Only the top of the subtree is unlinked, from a parent that may live on; otherwise that
    // parent's later walks would meet a dead child. Links inside the subtree go with it.
    if (auto* p = obj.transform().parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &obj.transform()), sib.end());
        obj.transform().parent_ = nullptr;
    }
    live_dirty_ = true;
}

SceneObject* Engine::find(std::string_view name) const {
    // A name with a slash is a path from a root object. Paths also reach inactive objects, so the
    // result is filtered here to match the plain search.
    if (name.find('/') != std::string_view::npos) {
        SceneObject* o = find_by_path(name);
        return o && o->active_in_hierarchy() ? o : nullptr;
    }
    for (auto& o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->name() == name) return o.get();
    return nullptr;
}

SceneObject* Engine::find_by_path(std::string_view path) const {
    // "Bike/Wheel" splits into the root name "Bike" and the rest "Wheel". Without a slash, npos
    // makes substr take the whole path.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& o : objects_) {
        if (o->destroyed_ || o->transform().parent() || o->name() != first) continue;
        if (slash == std::string_view::npos) return o.get();
        // When the rest is not found under this root, the search goes on, since several roots may
        // share a name.
        if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->object();
    }
    return nullptr;
}

SceneObject* Engine::find_with_tag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->tag() == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->tag() == tag) out.push_back(o.get());
    return out;
}

// Returns a copy that includes inactive and persistent roots, so callers can destroy objects or
// run hooks while walking it.
std::vector<SceneObject*> Engine::root_objects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent()) out.push_back(o.get());
    return out;
}

SceneObject* Engine::instantiate(std::string_view prefab, Transform* parent) {
    return instantiate_prefab(prefab, parent, nullptr, nullptr);
}

SceneObject* Engine::instantiate(std::string_view prefab, const Vec3& position, const Quat& rotation,
                                 Transform* parent) {
    return instantiate_prefab(prefab, parent, &position, &rotation);
}

SceneObject* Engine::instantiate_prefab(std::string_view prefab, Transform* parent, const Vec3* position,
                                        const Quat* rotation) {
    std::string name(prefab);
    // Checked before the name becomes part of a file path.
    if (!is_plain_content_name(name)) {
        log::error("prefab name '" + name + "' is not a plain name");
        return nullptr;
    }
    auto file = find_content(std::filesystem::path("prefabs") / (name + ".json"));
    if (!file) {
        log::error("prefab '" + name + "' not found");
        return nullptr;
    }
    try {
        SceneLoader loader(*this);
        auto built = loader.build_prefab_file(*file);
        if (built.empty()) return nullptr;
        SceneObject* root = built.front();
        if (parent) root->transform().set_parent(parent, false);
        // The position and rotation come as a pair or not at all. Parent and placement are set
        // before the commit, so awake already sees the object where it will stand.
        if (position) root->transform().set_position_and_rotation(*position, *rotation);
        commit_objects(built);
        return root;
    } catch (const SceneError& e) {
        log::error(e.what());
        return nullptr;
    }
}

// --- scenes ------------------------------------------------------------------------------------------

std::optional<std::filesystem::path> Engine::find_content(const std::filesystem::path& relative) const {
    // The first root holding the file wins, so an earlier root overrides a later one. The error
    // code keeps a failing lookup from throwing; it counts as not found.
    for (auto& root : content_roots_) {
        std::error_code ec;
        auto p = root / relative;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

namespace {
bool refuse(const std::string& why, std::string* reason) {
    log::error(why);
    if (reason) *reason = why;
    return false;
}
}  // namespace

// Writes the file only on success. load_scene uses this check to report a bad name at once instead
// of at the end of the frame.
bool Engine::valid_scene_name(std::string_view name, std::filesystem::path* file, std::string* reason) const {
    std::string n(name);
    if (n.empty()) return refuse("cannot load a scene without a name", reason);
    if (!is_plain_content_name(n)) return refuse("scene name '" + n + "' is not a plain name", reason);
    auto f = find_content(std::filesystem::path("scenes") / (n + ".json"));
    if (!f) return refuse("scene '" + n + "' not found", reason);
    *file = *f;
    return true;
}

void Engine::load_scene(std::string_view name, SceneLoadFailed on_failure) {
    std::filesystem::path file;
    std::string reason;
    if (!valid_scene_name(name, &file, &reason)) {
        if (on_failure) on_failure(reason);
        return;
    }
    // The switch waits for end_of_frame, because the caller may be a component of the scene that
    // is about to go. A later valid request in the same frame replaces this one together with its
    // callback; a refused one leaves it standing.
    pending_scene_ = std::string(name);
    pending_scene_failed_ = std::move(on_failure);
}

// Switches before returning and frees the old scene's objects, so code running inside one of them
// would lose the object under its feet; load_scene is the deferred way.
bool Engine::load_scene_now(std::string_view name) {
    std::filesystem::path file;
    if (!valid_scene_name(name, &file)) return false;
    return load_scene_file(std::string(name));
}

bool Engine::load_scene_file(const std::string& name, std::string* reason) {
    auto file = find_content(std::filesystem::path("scenes") / (name + ".json"));
    if (!file) return refuse("scene '" + name + "' not found", reason);
    // The new scene is built completely, still detached, before the old one is touched. A file
    // that is refused therefore leaves the running scene as it was.
    std::vector<SceneObject*> built;
    try {
        SceneLoader loader(*this);
        built = loader.build_file(*file);
    } catch (const SceneError& e) {
        return refuse(e.what(), reason);
    }
    unload_scene();
    // Name and load times are set before commit_objects, so awake already reads those of the new
    // scene. Subsystems hear scene_loaded only after all the objects have woken.
    scene_name_ = name;
    level_load_time_ = time_;
    level_load_frame_ = frame_count_;
    // A scene's fixed steps fall on the same frames however it was reached (at start-up, or after a
    // menu at any frame rate), so that a replay of a level from its first frame is the same run.
    accumulator_ = 0;
    if (trace_) trace_->scene(name);
    commit_objects(built);
    for (auto& s : subsystems_) s->scene_loaded();
    return true;
}

void Engine::reset_scene(std::string name) {
    unload_scene();
    scene_name_ = std::move(name);
    level_load_time_ = time_;
    for (auto& s : subsystems_) s->scene_loaded();
}

void Engine::unload_scene() {
    // Subsystems are told first, while the objects they may refer to are still whole.
    for (auto& s : subsystems_) s->scene_unloading();
    // Gathered before anything is destroyed, because hooks may create objects and so reallocate
    // objects_. Only a root's persistent flag is looked at; its children stay or go with it.
    std::vector<SceneObject*> roots;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent() && !o->persistent()) roots.push_back(o.get());
    for (auto* r : roots) destroy_now(*r);
    // Reads destroyed_ through the pointers, so it has to come before the objects are freed.
    std::erase_if(pending_start_, [](Component* c) { return c->destroyed_; });
    // Delayed calls and sequences die with their scene's components (destroy_now dropped them).
    std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
    // These queues may point at objects just freed. live_ may too, and live_dirty_ makes the next
    // phase rebuild it before use.
    pending_destroy_.clear();
    pending_component_destroy_.clear();
    timed_destroy_.clear();
    live_dirty_ = true;
}

// --- frame loop --------------------------------------------------------------------------------------

void Engine::set_time_scale(float s) {
    // Written as a negation so that NaN is refused as well. Zero is allowed and pauses scaled
    // time; a refused value leaves the old scale in force.
    if (!(s >= 0) || s > 100) {
        log::error("time scale " + std::to_string(s) + " is out of range 0..100");
        return;
    }
    time_scale_ = s;
}

Subsystem& Engine::add_subsystem(std::unique_ptr<Subsystem> s) {
    // The order of adding is the order in which every phase calls the subsystems.
    subsystems_.push_back(std::move(s));
    return *subsystems_.back();
}

// Lists components in object order, then in their order on the object, which is the order every
// phase runs them in. Transforms are left out.
void Engine::rebuild_live() {
    live_.clear();
    for (auto& o : objects_) {
        if (o->destroyed_ || !o->active_in_hierarchy_) continue;
        for (auto& c : o->components_)
            if (c->enabled_ && !c->destroyed_ && dynamic_cast<Transform*>(c.get()) == nullptr) live_.push_back(c.get());
    }
    live_dirty_ = false;
}

template <typename F>
void Engine::for_each_live(const char* hook, F&& fn) {
    if (live_dirty_) rebuild_live();
    // Components added during the walk run from the next phase on; ones switched off are skipped.
    // The handler sits outside the loop so that the walk itself is a plain loop of calls; after an
    // error it resumes with the next component.
    const size_t n = live_.size();
    size_t i = 0;
    while (i < n) {
        try {
            for (; i < n; ++i) {
                Component* c = live_[i];
                // The list is exact until something is switched off or destroyed during the walk.
                if (live_dirty_ && (c->destroyed_ || !c->enabled_ || !c->object_->active_in_hierarchy_)) continue;
                fn(*c);
            }
        } catch (...) {
            // Steps past the component that threw. If the third of five throws, i goes from 2 to 3
            // and the walk resumes with the fourth.
            Component& c = *live_[i++];
            // The bare throw raises the current exception again inside guarded, so it is handled
            // like one from a hook called singly.
            guarded(c, hook, [] { throw; });
        }
    }
}

void Engine::run_starts() {
    // In scene order, as the updates will run.
    auto pending = std::exchange(pending_start_, {});
    for (Component* c : pending) {
        // A component that is switched off now loses its place here but not its start: wake queues
        // it again when it is next enabled.
        if (c->started_ || c->destroyed_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
        c->started_ = true;
        guarded(*c, "start", [&] { c->start(); });
    }
}

void Engine::frame(float real_seconds) {
    ++frame_count_;
    // NaN and negative times become 0.
    if (!(real_seconds >= 0)) real_seconds = 0;
    // After a long stall the game slows down rather than catching up in a burst of fixed steps.
    // Both clocks add this capped value, so neither follows the wall clock through a stall.
    unscaled_delta_ = std::min(real_seconds, Time::kMaximumDeltaTime);
    delta_ = unscaled_delta_ * time_scale_;
    unscaled_time_ += unscaled_delta_;

    input_->begin_frame();
    for (auto& s : subsystems_) s->begin_frame();
    input_->update_axes(unscaled_delta_);
    // Runs before starts and updates, so a message posted between two frames takes effect in the
    // whole of the next one.
    deliver_messages();
    run_starts();

    // Fixed steps on scaled time: 50 a second of game time, none while the time scale is 0.
    accumulator_ += delta_;
    const double step = Time::kFixedDeltaTime;
    // With a step of 0.02 and frames of 0.05, the first frame takes two steps and leaves 0.01; the
    // next starts from 0.06 and takes three. The small tolerance keeps rounding from delaying a
    // step that is due, and may leave the remainder a hair below zero.
    while (accumulator_ + 1e-7 >= step) {
        accumulator_ -= step;
        in_fixed_ = true;
        for_each_live("fixed_update", [](Component& c) { c.fixed_update(); });
        for (auto& s : subsystems_) s->fixed_step(Time::kFixedDeltaTime);
        in_fixed_ = false;
    }
    // Moves on only after the fixed steps, during which time_ still holds the previous frame's
    // value.
    time_ += delta_;

    for (auto& s : subsystems_) s->before_update();
    for_each_live("update", [](Component& c) { c.update(); });
    // Sequences and delayed calls come between update and late_update, so late_update sees what
    // they changed.
    run_sequences();
    run_invokes();
    for_each_live("late_update", [](Component& c) { c.late_update(); });

    for (auto& s : subsystems_) s->render();
    for (auto& s : subsystems_) s->gui_begin();
    for_each_live("on_gui", [](Component& c) { c.on_gui(); });
    for (auto& s : subsystems_) s->gui_end();
    for (auto& s : subsystems_) s->present();

    // Destruction and scene changes wait until here, when no component walk is under way.
    end_of_frame();
    if (trace_) trace_->poll_watches();
    for (auto& s : subsystems_) s->end_frame();
}

void Engine::end_of_frame() {
    for (auto& t : timed_destroy_)
        if (t.due <= time_ + 1e-6) {
            // Joins the queue handled just below, so the object goes in this same frame. The null
            // target marks the entry as done for the sweep.
            if (!t.life.expired()) destroy(*t.target);
            t.target = nullptr;
        }
    std::erase_if(timed_destroy_, [](auto& t) { return t.target == nullptr; });

    // The queues are taken out before hooks run; whatever those hooks ask to destroy lands in the
    // fresh lists and waits for the next frame's end.
    auto components = std::exchange(pending_component_destroy_, {});
    for (Component* c : components) destroy_component_now(*c);
    auto objs = std::exchange(pending_destroy_, {});
    for (SceneObject* o : objs) destroy_now(*o);

    // Free what is gone. Components are freed with their object, or here when destroyed alone.
    if (freeing_due_) {
        freeing_due_ = false;
        // Has to come before the two sweeps below, which free the components this test reads.
        std::erase_if(pending_start_, [](Component* c) { return c->destroyed_; });
        for (auto& o : objects_)
            if (!o->destroyed_) std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
        std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
        live_dirty_ = true;
    }
    std::erase_if(sequences_, [](auto& s) { return !s->handle; });

    if (pending_scene_) {
        // Name and callback are moved out before loading, so that an awake or the callback itself
        // can request another scene, which then loads at the end of the next frame. On success the
        // callback is simply dropped.
        std::string name = std::move(*pending_scene_);
        pending_scene_.reset();
        SceneLoadFailed failed = std::move(pending_scene_failed_);
        pending_scene_failed_ = nullptr;
        std::string reason;
        if (!load_scene_file(name, &reason) && failed) {
            try {
                failed(reason);
            } catch (const std::exception& e) {
                log::error("after the failed load of scene '" + name + "': " + e.what());
            }
        }
    }
}

// --- timed sequences ---------------------------------------------------------------------------------

void Engine::start_sequence(Component& owner, std::string name, Task task) {
    // Takes the coroutine over from the Task, so each way out from here must destroy the handle or
    // keep it in a Sequence. An empty task is ignored.
    Task::Handle h = task.release();
    if (!h) return;
    if (!owner.object_ || !owner.object_->active_in_hierarchy_) {
        log::warning("sequence '" + name + "' cannot start on the inactive object '" + owner.name() + "'");
        h.destroy();
        return;
    }
    auto seq = std::make_unique<Sequence>(Sequence{&owner, owner.life_token(), std::move(name), h});
    // The coroutine may start further sequences and so reallocate sequences_; the Sequence itself
    // stays in place behind its pointer.
    Sequence* raw = seq.get();
    sequences_.push_back(std::move(seq));
    // A sequence runs at once up to its first wait.
    Sequence* outer = running_sequence_;
    // The previous value is restored afterwards, because one sequence may start another while it
    // runs itself.
    running_sequence_ = raw;
    h.resume();
    running_sequence_ = outer;
    // An exception in the body does not come out of resume: the promise stores it, and it is
    // raised again here only to be logged.
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            log::error("sequence '" + raw->name + "' on '" + owner.name() + "' failed: " + e.what());
        }
    }
    // A finished coroutine stays suspended at its end, which is why its promise could still be
    // read above and why it must be destroyed by hand.
    if (h.done() || raw->stop_requested || h.promise().error) {
        h.destroy();
        raw->handle = {};
    }
}

void Engine::stop_sequences(const Component& owner, std::optional<std::string_view> name) {
    for (auto& s : sequences_) {
        if (s->owner != &owner || !s->handle) continue;
        if (name && s->name != *name) continue;
        // Destroying a coroutine while it executes is undefined behaviour, so the running one is
        // only flagged; whoever resumed it destroys it once control returns.
        if (s.get() == running_sequence_) {
            s->stop_requested = true;  // it ends when it next waits
        } else {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

int Engine::count_sequences(const Component& owner, std::string_view name) const {
    int n = 0;
    for (auto& s : sequences_)
        if (s->owner == &owner && s->handle && !s->stop_requested && s->name == name) ++n;
    return n;
}

void Engine::run_sequences() {
    const size_t n = sequences_.size();  // ones started now wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        Sequence* s = sequences_[i].get();
        if (!s->handle) continue;
        // The body usually works on its owner, so it must not be resumed once the owner is gone.
        if (s->owner_life.expired()) {
            s->handle.destroy();
            s->handle = {};
            continue;
        }
        const WaitState& w = s->handle.promise().wait;
        // A sequence that went to sleep in this frame stays asleep until the next, so even
        // wait_seconds(0) in a loop gives way once per frame.
        if (w.frame >= frame_count_) continue;
        // wait_seconds(1.5) begun at scaled time 10 is due at 11.5, which takes three unscaled
        // seconds at a time scale of 0.5. The tolerance absorbs rounding in the summed clock.
        bool due = w.kind == WaitKind::NextFrame ||
                   (w.kind == WaitKind::ScaledSeconds && time_ + 1e-6 >= w.until) ||
                   (w.kind == WaitKind::UnscaledSeconds && unscaled_time_ + 1e-6 >= w.until);
        if (!due) continue;
        running_sequence_ = s;
        try {
            s->handle.resume();
        } catch (...) {
        }
        running_sequence_ = nullptr;
        Task::Handle h = s->handle;
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const MissingReference& e) {
                log::error(std::string(e.what()) + " (in sequence '" + s->name + "' on '" + s->owner->name() + "')");
            } catch (const std::exception& e) {
                log::error("sequence '" + s->name + "' on '" + s->owner->name() + "' failed: " + e.what());
            }
        }
        if (h.done() || s->stop_requested || h.promise().error) {
            h.destroy();
            s->handle = {};
        }
    }
}

// --- delayed calls -----------------------------------------------------------------------------------

void Engine::add_invoke(Component& owner, std::string name, float delay, std::function<void()> fn) {
    // Negative and NaN delays become 0. Such a call scheduled in update still runs in the same
    // frame, as run_invokes comes later.
    if (!(delay >= 0)) delay = 0;
    invokes_.push_back(std::make_unique<Invoke>(
        Invoke{&owner, owner.life_token(), std::move(name), time_ + delay, invoke_serial_++, std::move(fn)}));
}

void Engine::cancel_invokes(const Component& owner, std::optional<std::string_view> name) {
    // Only marks the calls, since run_invokes may be walking pointers to them.
    for (auto& inv : invokes_)
        if (inv->owner == &owner && (!name || inv->name == *name)) inv->cancelled = true;
}

bool Engine::has_invoke(const Component& owner, std::string_view name) const {
    for (auto& inv : invokes_)
        if (inv->owner == &owner && !inv->cancelled && inv->name == name) return true;
    return false;
}

void Engine::run_invokes() {
    // While time stands still nothing runs, not even calls already due, but cancelled ones are
    // still cleared away below.
    if (time_scale_ > 0) {
        // Due calls in order of due time, then of scheduling. A call may schedule or cancel others;
        // ones scheduled now wait for a later frame.
        std::vector<Invoke*> due;
        for (auto& inv : invokes_)
            if (!inv->cancelled && inv->due <= time_ + 1e-6) due.push_back(inv.get());
        std::stable_sort(due.begin(), due.end(), [](const Invoke* a, const Invoke* b) {
            // Two calls both due at 2.0 with serials 5 and 3 run as 3, then 5.
            return a->due != b->due ? a->due < b->due : a->serial < b->serial;
        });
        for (Invoke* inv : due) {
            if (inv->cancelled) continue;
            // Marked before it runs, so is_invoking is false inside the call and the function may
            // schedule itself again under the same name as a new entry.
            inv->cancelled = true;
            if (inv->owner_life.expired()) continue;
            auto fn = std::move(inv->fn);
            guarded(*inv->owner, inv->name.c_str(), [&] { fn(); });
        }
    }
    std::erase_if(invokes_, [](const auto& i) { return i->cancelled || i->owner_life.expired(); });
}

// --- messages ----------------------------------------------------------------------------------------

void Engine::post_message(std::string object, std::string method, MethodArg arg) {
    messages_.push_back({std::move(object), std::move(method), std::move(arg)});
}

void Engine::deliver_messages() {
    // Messages posted by a handler go to the new queue and wait for the next frame.
    auto queue = std::exchange(messages_, {});
    for (auto& m : queue) {
        SceneObject* obj = find(m.object);
        if (!obj) {
            log::error("message '" + log::excerpt(m.method) + "' for '" + log::excerpt(m.object) + "': no such active object");
            continue;
        }
        if (!send_message(*obj, m.method, m.arg))
            log::error("message '" + log::excerpt(m.method) + "' for '" + log::excerpt(m.object) + "' has no receiver");
    }
}

bool Engine::call_method(Component& c, std::string_view method, const MethodArg& arg) {
    const MethodInfo* info = TypeRegistry::get().find_method(c.type_name(), method);
    if (!info) return false;
    guarded(c, info->name.c_str(), [&] { info->call(c, arg); });
    // True means that the method exists, not that it ran without an error.
    return true;
}

bool Engine::send_message(SceneObject& obj, std::string_view method, const MethodArg& arg) {
    bool any = false;
    // Snapshot: a handler may add components.
    std::vector<Component*> cs;
    for (auto& c : obj.components_)
        if (!c->destroyed_) cs.push_back(c.get());
    // A handler may destroy components later in the list; they are still in memory, so the flag
    // can be read. Disabled components receive messages too, and one receiver does not stop the
    // others.
    for (auto* c : cs)
        if (!c->destroyed_) any |= call_method(*c, method, arg);
    return any;
}

}  // namespace engine
