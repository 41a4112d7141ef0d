/*
 * Turns JSON clip files into checked curves and, frame by frame, writes the pose for a playing
 * time onto an object and its children. The loader refuses a malformed clip as a whole, so
 * sampling can rely on ordered, complete keys. Sampling writes transforms directly and widget
 * fields through the type registry, and remembers the objects it found in an AnimationTargets
 * owned by the caller. Animation holds one state per clip name; its update picks the enabled
 * states by layer, moves their time, samples, then sends events. Animator shares the sampling but
 * has only a clock and sends no events.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

enum class Property { Position, Rotation, Scale, Alpha, AnchoredPosition, WidgetScale };

// The loader guarantees at least one key, times that never go back and exactly `width` values per
// key. evaluate() checks none of this and would read out of bounds without it.
struct AnimationClip::Curve {
    std::string path;
    std::vector<std::string> parts;  // the path's names, root side first
    Property property = Property::Position;
    int axis = -1;   // one component of the property, or -1 for all of it
    int width = 3;   // values per key
    bool smooth = false;
    std::vector<float> times;
    std::vector<float> values;  // width per key

    // The curve's values at `t`, clamped to its first and last keys.
    void evaluate(float t, float* out) const {
        const size_t n = times.size();
        if (t <= times.front() || n == 1) {
            std::copy_n(values.begin(), width, out);
            return;
        }
        if (t >= times.back()) {
            std::copy_n(values.end() - width, width, out);
            return;
        }
        // Here t lies strictly between the first and last key, so hi is at least 1 and below n.
        // Two keys at one time make a jump: with times 0, 1, 1, 2 and t = 1, hi is 3 and lo is 2,
        // so the later of the pair counts.
        const size_t hi = std::upper_bound(times.begin(), times.end(), t) - times.begin();
        const size_t lo = hi - 1;
        const float span = times[hi] - times[lo];
        float u = span > 0 ? (t - times[lo]) / span : 1.0f;
        // Eases with zero slope at both keys: a quarter of the way, u = 0.25 becomes 0.0625 * 2.5
        // = 0.15625, while 0, 0.5 and 1 stay as they are.
        if (smooth) u = u * u * (3 - 2 * u);
        for (int i = 0; i < width; ++i) {
            const float a = values[lo * width + i], b = values[hi * width + i];
            out[i] = a + (b - a) * u;
        }
    }
};

// Constructor and destructor are defined here because Curve is complete only in this file, and the
// unique_ptrs in curves_ need the full type to delete it.
AnimationClip::AnimationClip() = default;
AnimationClip::~AnimationClip() = default;

namespace {

struct PropertyName {
    const char* name;
    Property property;
    int width;  // of the whole property
};
constexpr PropertyName kProperties[] = {
    {"position", Property::Position, 3},       {"rotation", Property::Rotation, 3},
    {"scale", Property::Scale, 3},             {"alpha", Property::Alpha, 1},
    {"anchoredPosition", Property::AnchoredPosition, 2}, {"widgetScale", Property::WidgetScale, 2},
};

// Carries a message for the clip's author up to AnimationClip::load, which logs it and returns
// null. It is not meant to leave this file.
class ClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The range is checked on the double before narrowing: a value such as 1e300 is valid JSON but has
// no finite float. `what` names the place in the error message.
float number(const Json& j, const std::string& what) {
    if (!j.is_number()) throw ClipError(what + " must be a number");
    if (!fits_float(j.get<double>())) throw ClipError(what + " must be a finite number within about +-3.4e38");
    return j.get<float>();
}

WrapMode parse_wrap(const Json& j) {
    if (!j.is_string()) throw ClipError("wrap must be \"once\", \"loop\", \"pingpong\" or \"clampforever\"");
    const auto w = j.get<std::string>();
    if (w == "once") return WrapMode::Once;
    if (w == "loop") return WrapMode::Loop;
    if (w == "pingpong") return WrapMode::PingPong;
    if (w == "clampforever") return WrapMode::ClampForever;
    throw ClipError("wrap '" + w + "' is not \"once\", \"loop\", \"pingpong\" or \"clampforever\"");
}

}  // namespace

struct AnimationClipLoader {
    static std::unique_ptr<AnimationClip::Curve> curve(const Json& j) {
        if (!j.is_object()) throw ClipError("must be an object");
        auto c = std::make_unique<AnimationClip::Curve>();
        if (j.contains("path")) {
            if (!j["path"].is_string()) throw ClipError("path must be a text");
            c->path = j["path"].get<std::string>();
            // Splits at each slash: "Child/Path" gives "Child" from 0 to 5, then "Path" from 6 to
            // the end. There find() returns npos, min() cuts it to the size, and `at` becomes 11,
            // past the size of 10, which ends the loop.
            for (size_t at = 0; at <= c->path.size();) {
                const size_t slash = std::min(c->path.find('/', at), c->path.size());
                c->parts.push_back(c->path.substr(at, slash - at));
                at = slash + 1;
            }
        }
        if (!j.contains("property") || !j["property"].is_string()) throw ClipError("property is missing");
        const std::string prop = j["property"].get<std::string>();
        // Without a dot this is npos, and substr(0, npos) then takes the whole name.
        const auto dot = prop.find('.');
        const std::string base = prop.substr(0, dot);
        const PropertyName* found = nullptr;
        for (auto& p : kProperties)
            if (base == p.name) found = &p;
        if (!found) throw ClipError("property '" + prop + "' cannot be animated");
        c->property = found->property;
        c->width = found->width;
        if (dot != std::string::npos) {
            const std::string axis = prop.substr(dot + 1);
            const int index = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
            // The component must exist in the property: "anchoredPosition.z" has index 2 with
            // width 2 and is refused. "alpha.x" would pass the index test, so one-value properties
            // are refused separately.
            if (index < 0 || index >= found->width || found->width == 1)
                throw ClipError("property '" + prop + "' has no component '" + axis + "'");
            c->axis = index;
            // A curve for one component stores one value per key; `axis` then says where that
            // value goes.
            c->width = 1;
        }
        if (j.contains("interpolation")) {
            const Json& i = j["interpolation"];
            if (i == "smooth") c->smooth = true;
            else if (i != "linear") throw ClipError("interpolation must be \"linear\" or \"smooth\"");
        }
        if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) throw ClipError("keys are missing");
        for (size_t k = 0; k < j["keys"].size(); ++k) {
            const Json& key = j["keys"][k];
            const std::string where = "key " + std::to_string(k);
            // A key is its time plus the values: four numbers for "position", two for
            // "position.y".
            if (!key.is_array() || key.size() != static_cast<size_t>(c->width) + 1)
                throw ClipError(where + " must be [time, " + std::to_string(c->width) + " value(s)] for '" + prop + "'");
            const float t = number(key[0], where + " time");
            // The binary search in evaluate() needs sorted times. Equal times are allowed, as they
            // make a jump.
            if (t < 0 || (!c->times.empty() && t < c->times.back()))
                throw ClipError(where + ": key times must not be negative and must not go back");
            c->times.push_back(t);
            for (int v = 0; v < c->width; ++v) c->values.push_back(number(key[v + 1], where + " value"));
        }
        return c;
    }

    static std::shared_ptr<AnimationClip> parse(const Json& doc, const std::string& default_name) {
        if (!doc.is_object()) throw ClipError("must be a JSON object");
        auto clip = std::make_shared<AnimationClip>();
        clip->name_ = default_name;
        if (doc.contains("name")) {
            if (!doc["name"].is_string() || doc["name"].get<std::string>().empty()) throw ClipError("name must be a text");
            clip->name_ = doc["name"].get<std::string>();
        }
        if (doc.contains("wrap")) clip->wrap_ = parse_wrap(doc["wrap"]);
        if (doc.contains("layer")) {
            const Json& l = doc["layer"];
            // The JSON library keeps unsigned and signed integers apart, so each is read at full
            // width and range-checked before get<int>() narrows it. A number with a fraction part,
            // even 1.0, is not an integer here and is refused.
            const bool fits = l.is_number_unsigned() ? std::in_range<int>(l.get<std::uint64_t>())
                                                     : l.is_number_integer() && std::in_range<int>(l.get<std::int64_t>());
            if (!fits) throw ClipError("layer must be a whole number that fits an int");
            clip->layer_ = l.get<int>();
        }
        if (!doc.contains("curves") || !doc["curves"].is_array()) throw ClipError("curves are missing");
        // The default length is the latest last key of all curves: curves ending at 0.4 and 0.6
        // give 0.6. A clip with an empty curve list is accepted and gets length 0.
        float last_key = 0;
        for (size_t i = 0; i < doc["curves"].size(); ++i) {
            // Caught and thrown again to put the curve's index in front, as in "curve 2: keys are
            // missing".
            try {
                clip->curves_.push_back(curve(doc["curves"][i]));
            } catch (const ClipError& e) {
                throw ClipError("curve " + std::to_string(i) + ": " + e.what());
            }
            last_key = std::max(last_key, clip->curves_.back()->times.back());
        }
        clip->length_ = last_key;
        if (doc.contains("length")) {
            // An explicit length may differ from the last key. If it is longer, the curves hold
            // their last values for the rest of the clip.
            clip->length_ = number(doc["length"], "length");
            if (clip->length_ < 0) throw ClipError("length must not be negative");
        }
        if (doc.contains("events")) {
            if (!doc["events"].is_array()) throw ClipError("events must be a list");
            for (size_t i = 0; i < doc["events"].size(); ++i) {
                const Json& ev = doc["events"][i];
                const std::string where = "event " + std::to_string(i);
                if (!ev.is_object() || !ev.contains("method") || !ev["method"].is_string())
                    throw ClipError(where + " needs a method");
                AnimationClip::Event e;
                // A missing time becomes a null Json, which number() refuses, so absence and a
                // wrong type end in the same error.
                e.time = number(ev.value("time", Json()), where + " time");
                e.method = ev["method"].get<std::string>();
                if (ev.contains("arg")) {
                    const Json& a = ev["arg"];
                    if (a.is_boolean()) e.arg = a.get<bool>();
                    else if (a.is_number()) e.arg = number(a, where + " arg");
                    else if (a.is_string()) e.arg = a.get<std::string>();
                    else throw ClipError(where + ": arg must be true/false, a number or a text");
                }
                clip->events_.push_back(std::move(e));
            }
            // fire_events() relies on this order. The stable sort keeps events of equal time in
            // the order of the file.
            std::stable_sort(clip->events_.begin(), clip->events_.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
        }
        return clip;
    }
};

// Both an unreadable file and a document that breaks the clip rules end in one logged error and
// null, never in a partly filled clip. The file's stem serves as the clip name when the document
// gives none.
std::shared_ptr<AnimationClip> AnimationClip::load(const std::filesystem::path& file) {
    const std::string where = "animation clip '" + file.string() + "'";
    std::string error;
    auto doc = read_json_file(file, kDataFileLimits, &error);
    if (!doc) {
        log::error(where + ": " + error);
        return nullptr;
    }
    try {
        return AnimationClipLoader::parse(*doc, file.stem().string());
    } catch (const ClipError& e) {
        log::error(where + ": " + e.what());
        return nullptr;
    }
}

namespace {

// Widget properties are written through the type registry, the path scene files take, so that clips
// need nothing from the widget code but its registered names.
class NoFile final : public LoadContext {
public:
    // Clips write only numbers, so no lookup of scene objects is needed while a field is read.
    SceneObject* find_object(std::string_view) const override { return nullptr; }
    const std::string& file() const override { return name_; }

private:
    std::string name_ = "animation";
};

struct WidgetField {
    const char* type;
    const char* field;
};

// A null type marks the transform properties, and sample() uses that to skip the widget lookup for
// them.
WidgetField widget_field(Property p) {
    switch (p) {
        case Property::Alpha: return {"CanvasGroup", "alpha"};
        case Property::AnchoredPosition: return {"RectTransform", "anchoredPosition"};
        case Property::WidgetScale: return {"RectTransform", "localScale"};
        default: return {nullptr, nullptr};
    }
}

// Builds the value in the shape the field reads: a plain number for alpha, an array for a whole
// pair. For one component, `values` holds a single number even though `width` is 2, so that branch
// reads values[0] alone.
void set_widget_field(const AnimationTargets::Target& t, const float* values, int width, int axis) {
    Component* c = t.widget.get();
    const FieldInfo* f = t.field;
    if (!c || !f) return;
    Json v;
    if (width == 1 && axis < 0) {
        v = values[0];
    } else if (axis < 0) {
        v = Json::array();
        for (int i = 0; i < width; ++i) v.push_back(values[i]);
    } else {
        // Reads the field's current value first, so that replacing one component keeps the other.
        // The check after it keeps `axis` inside the array.
        v = f->write(*c);
        if (!v.is_array() || static_cast<int>(v.size()) <= axis) return;
        v[axis] = values[0];
    }
    NoFile ctx;
    try {
        f->read(*c, v, ctx);
    } catch (const FieldError&) {
        // The field is not what the clip thinks it is; leave it.
    }
}

void set_axes(Vec3& v, const float* values, int axis) {
    if (axis < 0) v = {values[0], values[1], values[2]};
    else v[axis] = values[0];
}

}  // namespace

// For one-off sampling: the targets live only for this call, so every path is searched anew.
// Repeated callers keep an AnimationTargets and use the overload below.
void AnimationClip::sample(SceneObject& root, float time) const {
    AnimationTargets targets;
    sample(root, time, targets);
}

namespace {

// Whether `o` is still the part the path names under `root`: alive, named so, under parents named so.
bool still_at(const SceneObject& root, const SceneObject* o, const std::vector<std::string>& parts) {
    // Climbs from the part to the root: for "Child/Path" the object must be named "Path" and its
    // parent "Child", and the next parent must be `root` itself. A renamed or moved part fails and
    // is searched for again.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!o || o->destroyed() || o->name() != *it) return false;
        const Transform* parent = o->transform().parent();
        o = parent ? &parent->object() : nullptr;
    }
    return o == &root;
}

}  // namespace

void AnimationClip::sample(SceneObject& root, float time, AnimationTargets& found) const {
    // Kept targets belong to one clip on one root, and their indexes match the clip's curves. For
    // any other pair the whole list starts empty.
    if (found.clip != this || found.root != &root || found.targets.size() != curves_.size()) {
        found.clip = this;
        found.root = &root;
        found.targets.assign(curves_.size(), {});
    }
    // Three is the largest width in kProperties; a wider property needs more room here.
    float values[3];
    for (size_t i = 0; i < curves_.size(); ++i) {
        const auto& c = curves_[i];
        AnimationTargets::Target& t = found.targets[i];
        SceneObject* target = t.object.get();
        if (!target || !still_at(root, target, c->parts)) {
            target = &root;
            if (!c->path.empty()) {
                Transform* tr = root.transform().find(c->path);
                target = tr ? &tr->object() : nullptr;
            }
            t.object.reset(target);
            // The widget belonged to the previous object, so it is dropped whenever the object is
            // looked up again.
            t.widget.reset();
            // A clip may be shared by objects that lack some of its parts.
            if (!target) continue;
        }
        const WidgetField w = widget_field(c->property);
        // The lookup repeats at each sample while no widget is held, so a component added later is
        // picked up.
        if (w.type && !t.widget) {
            t.widget.reset(target->get_component_by_type(w.type));
            t.field = t.widget ? TypeRegistry::get().find_field(w.type, w.field) : nullptr;
        }
        c->evaluate(time, values);
        Transform& tr = target->transform();
        switch (c->property) {
            case Property::Position: {
                // Starts from the current position so that a curve for one axis leaves the other
                // two alone.
                Vec3 p = tr.local_position();
                set_axes(p, values, c->axis);
                tr.set_local_position(p);
                break;
            }
            case Property::Rotation: {
                // A curve for the whole rotation overwrites all three angles, so the current ones
                // are read only for a single axis.
                Vec3 e = c->axis < 0 ? Vec3() : tr.local_euler_angles();
                set_axes(e, values, c->axis);
                tr.set_local_euler_angles(e);
                break;
            }
            case Property::Scale: {
                Vec3 s = tr.local_scale();
                set_axes(s, values, c->axis);
                tr.set_local_scale(s);
                break;
            }
            case Property::Alpha:
                set_widget_field(t, values, 1, -1);
                break;
            case Property::AnchoredPosition:
            case Property::WidgetScale:
                set_widget_field(t, values, 2, c->axis);
                break;
        }
    }
}

// --- Animation -----------------------------------------------------------------------------------------

namespace {

// Folds time into a there-and-back lap of twice the length: with length 2, time 3 gives 1 on the
// way back and time 4.5 gives 0.5. Negative times mirror positive ones. The early return keeps
// fmod from dividing by zero.
float ping_pong(float t, float length) {
    if (length <= 0) return 0;
    const float m = std::fmod(std::fabs(t), 2 * length);
    return m <= length ? m : 2 * length - m;
}

// Calls the events whose time lies in (from, to] going forwards, or [to, from) going backwards.
void fire_events(SceneObject& obj, const AnimationClip& clip, float from, float to) {
    // Each window leaves out its start and includes its end, so adjoining steps do not repeat an
    // event: one at 0.5 fires in the step from 0.2 to 0.5 and not in the step from 0.5 to 0.8.
    if (clip.events().empty() || from == to) return;
    std::vector<const AnimationClip::Event*> due;
    for (auto& e : clip.events())
        if (from < to ? (e.time > from && e.time <= to) : (e.time >= to && e.time < from)) due.push_back(&e);
    // The clip lists its events by rising time, so playing backwards has to call them in reverse.
    if (from > to) std::reverse(due.begin(), due.end());
    for (auto* e : due)
        if (!obj.engine().send_message(obj, e->method, e->arg))
            log::warning("animation event '" + e->method + "' of clip '" + clip.name() + "' on '" + obj.name() +
                         "' has no receiver");
}

}  // namespace

// Clips set in code after the component woke up still get their states.
void Animation::ensure_states() {
    auto add = [this](const std::shared_ptr<AnimationClip>& c) {
        if (!c) return;
        // The first state of a name wins. The default clip may therefore also stand in `clips`,
        // and repeated calls neither duplicate a state nor reset its time and speed.
        for (auto& s : states_)
            if (s.name == c->name()) return;
        AnimationState s;
        s.name = c->name();
        s.clip = c;
        s.layer = c->layer();
        s.wrap_mode = c->wrap_mode();
        states_.push_back(std::move(s));
    };
    add(clip.ptr);
    for (auto& c : clips) add(c.ptr);
}

// An existing state is assigned in place, so pointers handed out by operator[] stay valid but now
// see the new clip. Its time, speed and enabled flag return to their defaults, which means a
// replaced clip that was playing no longer plays.
void Animation::AddClip(std::shared_ptr<AnimationClip> c, std::string name) {
    if (!c) return;
    ensure_states();
    if (name.empty()) name = c->name();
    AnimationState s;
    s.name = name;
    s.clip = c;
    s.layer = c->layer();
    s.wrap_mode = c->wrap_mode();
    for (auto& old : states_)
        if (old.name == name) {
            old = std::move(s);
            return;
        }
    states_.push_back(std::move(s));
}

AnimationState* Animation::operator[](const std::string& name) {
    ensure_states();
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

int Animation::GetClipCount() const {
    // Creating the missing states changes the object, but the count would otherwise leave out
    // clips set since the last call.
    const_cast<Animation*>(this)->ensure_states();
    return static_cast<int>(states_.size());
}

// Reaches only the states that exist now; a clip added later comes with its own mode.
void Animation::set_wrap_mode(WrapMode mode) {
    ensure_states();
    for (auto& s : states_) s.wrap_mode = mode;
}

bool Animation::Play() {
    if (!clip) return false;
    return Play(clip->name());
}

bool Animation::Play(const std::string& name) {
    AnimationState* s = (*this)[name];
    if (!s) return false;
    // Only the same layer is stopped. Clips on other layers play on together, and update() decides
    // whose values last.
    for (auto& other : states_)
        if (&other != s && other.layer == s->layer && other.enabled) stop_state(other);
    // A clip that is not running starts from the end it plays away from.
    if (!s->enabled) {
        // With length 0.6 and speed -1, a clip standing at 0 starts from 0.6, as it would
        // otherwise end at once. Forwards, only Once needs the return to 0, since the other modes
        // can go on from any time.
        if (s->speed < 0 && s->time <= 0) s->time = s->length();
        else if (s->speed >= 0 && s->time >= s->length() && s->wrap_mode == WrapMode::Once) s->time = 0;
    }
    s->enabled = true;
    // Show the starting pose now rather than a frame late.
    if (s->clip) s->clip->sample(object(), std::clamp(s->time, 0.0f, s->length()), s->targets);
    return true;
}

// Only the state changes: the object keeps the last pose sampled until something else moves it.
void Animation::stop_state(AnimationState& s) {
    s.enabled = false;
    s.time = 0;
}

void Animation::Stop() {
    for (auto& s : states_) stop_state(s);
}

void Animation::Stop(const std::string& name) {
    if (auto* s = (*this)[name]) stop_state(*s);
}

void Animation::Rewind(const std::string& name) {
    if (auto* s = (*this)[name]) s->time = s->speed < 0 ? s->length() : 0;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

bool Animation::IsPlaying(const std::string& name) const {
    for (auto& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

void Animation::awake() { ensure_states(); }

void Animation::start() {
    if (playAutomatically) Play();
}

// `at` is the time inside the clip that gets sampled, while s.time is the running clock. In
// ClampForever and PingPong the clock goes on past the length and only `at` is brought back into
// range.
void Animation::advance(AnimationState& s, float dt) {
    const float len = s.length();
    const float before = s.time;
    s.time += dt * s.speed;
    float at = s.time;
    bool ended = false;
    switch (s.wrap_mode) {
        case WrapMode::Once:
            // The end depends on direction: the length forwards, 0 backwards. The state is only
            // marked as ended here, because stopping it sets its time to 0.
            if ((s.speed >= 0 && s.time >= len) || (s.speed < 0 && s.time <= 0)) {
                at = s.speed >= 0 ? len : 0;
                ended = true;
            }
            break;
        case WrapMode::ClampForever:
            // The state stays enabled past the end, so the end pose is written again at each
            // update.
            at = std::clamp(s.time, 0.0f, len);
            break;
        case WrapMode::Loop:
            if (len > 0) {
                // fmod keeps the sign of the time, so running backwards needs the extra lap: with
                // length 1, -0.1 becomes 0.9.
                s.time = std::fmod(s.time, len);
                if (s.time < 0) s.time += len;
            } else {
                s.time = 0;
            }
            at = s.time;
            break;
        case WrapMode::PingPong:
            at = ping_pong(s.time, len);
            break;
    }
    s.clip->sample(object(), at, s.targets);

    // Events see the clip's own time; a loop that wrapped fires the rest of the lap, then the start.
    if (!s.clip->events().empty()) {
        if (s.wrap_mode == WrapMode::Loop && len > 0 && dt * s.speed != 0) {
            const bool fwd = s.speed > 0;
            // Time that moved against the playing direction means the lap wrapped. With length 1,
            // going from 0.9 by 0.2 lands on 0.1: first the events after 0.9 up to 1 fire, then
            // those from 0 to 0.1.
            if (fwd ? at < before : at > before) {
                fire_events(object(), *s.clip, before, fwd ? len : 0);
                // The window leaves out its start, so it begins just outside the clip; an event
                // exactly at the lap's first moment would be missed otherwise.
                fire_events(object(), *s.clip, fwd ? -1e-6f : len + 1e-6f, at);
            } else {
                fire_events(object(), *s.clip, before, at);
            }
        } else if (s.wrap_mode != WrapMode::PingPong) {
            // The clock of a ClampForever clip may be far past the end. Clamping it makes both
            // ends of the window equal, so the last event does not fire again at every update.
            fire_events(object(), *s.clip, std::clamp(before, 0.0f, len), at);
        }
    }
    // Stopped last, after the end pose has been written and the events up to the end have been
    // sent.
    if (ended) stop_state(s);
}

void Animation::update() {
    const float dt = Engine::current().delta_time();
    // Lower layers first, so that a higher layer has the last word on a property both animate.
    // By index, as an event may add clips while this runs.
    constexpr size_t kInline = 16;
    // Up to 16 states are ordered on the stack, so the usual update allocates nothing; more states
    // move to the vector.
    size_t inline_order[kInline];
    std::vector<size_t> heap_order;
    size_t* order = inline_order;
    if (states_.size() > kInline) {
        heap_order.resize(states_.size());
        order = heap_order.data();
    }
    size_t n = 0;
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].enabled && states_[i].clip) order[n++] = i;
    // Few clips play at once: an insertion sort keeps equal layers in order and needs no buffer.
    for (size_t a = 1; a < n; ++a) {
        // Only strictly higher layers are shifted, so equal ones keep their order: layers 2, 0, 2
        // at indexes 0, 1, 2 give the order 1, 0, 2.
        const size_t v = order[a];
        size_t b = a;
        for (; b > 0 && states_[order[b - 1]].layer > states_[v].layer; --b) order[b] = order[b - 1];
        order[b] = v;
    }
    // `enabled` is tested again because an event sent by an earlier clip may have stopped this
    // one. A state that an event starts, if it was not already in the list, first advances at the
    // next update.
    for (size_t k = 0; k < n; ++k)
        if (states_[order[k]].enabled) advance(states_[order[k]], dt);
}

// Works without states or layers: the clock runs on unbounded and the clip's own wrap mode maps it
// to a clip time at each update.
void Animator::update() {
    if (!clip) return;
    time_ += Engine::current().delta_time() * speed;
    const float len = clip->length();
    float at = time_;
    switch (clip->wrap_mode()) {
        case WrapMode::Loop:
            // The inner fmod may be negative, so a lap is added and the result folded again: with
            // length 1, -0.25 becomes 0.75, and 1.25 becomes 0.25.
            at = len > 0 ? std::fmod(std::fmod(time_, len) + len, len) : 0;
            break;
        case WrapMode::PingPong:
            at = ping_pong(time_, len);
            break;
        default:
            // Once and ClampForever behave alike here: the end pose is sampled at every update, as
            // there is no state to stop.
            at = std::clamp(time_, 0.0f, len);
    }
    clip->sample(object(), at, targets_);
}

// Scene files set these fields by the names given here. The playing states are not among them;
// ensure_states() derives them from the clips.
ENGINE_REGISTER_COMPONENT(Animation) {
    type.field("clip", &Animation::clip)
        .field("clips", &Animation::clips)
        .field("playAutomatically", &Animation::playAutomatically)
        // For traces (--watch): whether any clip plays. Scenes cannot set it.
        .property<bool>(
            "isPlaying", [](const Animation& a) { return a.isPlaying(); },
            [](Animation&, const bool&) { throw FieldError("isPlaying is read-only: Play and Stop set it"); });
}

// The clock is not a scene field, so playback starts from time 0.
ENGINE_REGISTER_COMPONENT(Animator) { type.field("clip", &Animator::clip).field("speed", &Animator::speed); }

}  // namespace engine
