/*
 * Turns each frame's input into events by comparing a full sample of the input state with the
 * sample of the frame before, and writes a range of those events out as a replay. begin_frame
 * samples, compares and stores; scene_loaded keeps a copy of the held state; replay uses that copy
 * to begin in the middle of a run. Values are clamped to the ranges InputScript::parse accepts, so
 * that a recording can be loaded again. read_replay_head reads back the head that replay writes.
 */
#include "engine/platform/input_recorder.h"

#include <algorithm>

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/input_script.h"
#include "engine/platform/application.h"
#include "engine/platform/window.h"

namespace engine {

namespace {

constexpr int kVersion = 1;
constexpr const char* kAxes[] = {"Horizontal", "Vertical"};

const Pointer* find_pointer(const std::vector<Pointer>& pointers, int id) {
    for (auto& p : pointers)
        if (p.id == id) return &p;
    return nullptr;
}

// A script message carries only text, so a bool becomes "true" or "false" and a float its
// six-decimal form: 0.5 gives "0.500000". An argument of another kind gives null, which
// begin_frame leaves out of the message.
nlohmann::ordered_json text_of(const MethodArg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    if (auto* b = std::get_if<bool>(&arg)) return *b ? "true" : "false";
    if (auto* f = std::get_if<float>(&arg)) return std::to_string(*f);
    return nullptr;
}

}  // namespace

std::optional<ReplayHead> read_replay_head(const std::filesystem::path& file, std::string* error) {
    auto doc = read_json_file(file, InputScript::kLimits, error);
    if (!doc) return std::nullopt;
    // Writes through `error` unchecked, so the caller must pass a string.
    auto bad = [&](const std::string& why) {
        *error = why;
        return std::nullopt;
    };
    const nlohmann::json none;
    const auto& head = doc->is_object() ? doc->value("replay", none) : none;
    if (!head.is_object()) return bad("it is an input script with no \"replay\" head to start its run from");
    if (head.value("version", 0) != kVersion) return bad("it is not version " + std::to_string(kVersion) + " of a replay");
    ReplayHead r;
    const auto& scene = head.value("scene", none);
    if (!scene.is_string() || !is_plain_content_name(scene.get<std::string>())) return bad("\"scene\" is a scene's name");
    r.scene = scene.get<std::string>();
    const auto& vehicle = head.value("vehicle", none);
    // Checked as long long before the narrowing to int below, so a huge number is refused instead
    // of wrapping into the range.
    if (!vehicle.is_number_integer() || vehicle.get<long long>() < 0 || vehicle.get<long long>() > 99)
        return bad("\"vehicle\" is a store vehicle number");
    r.vehicle = vehicle.get<int>();
    const auto& frames = head.value("frames", none);
    if (!frames.is_number_integer() || frames.get<long long>() < 0) return bad("\"frames\" is a count of frames");
    r.frames = frames.get<long long>();
    // When a head has both, "fps" is used and "frame_times" is not looked at.
    if (head.contains("fps")) {
        const auto& fps = head["fps"];
        if (!fps.is_number() || !(fps.get<double>() >= 1 && fps.get<double>() <= 1000))
            return bad("\"fps\" is a frame rate from 1 to 1000");
        r.fps = fps.get<float>();
    } else {
        const auto& times = head.value("frame_times", none);
        if (!times.is_array()) return bad("expected \"fps\" or \"frame_times\"");
        r.frame_times.reserve(times.size());
        for (auto& t : times) {
            // What the engine takes of a frame: it never steps more than its longest frame.
            if (!t.is_number() || !(t.get<double>() >= 0 && t.get<double>() <= 1))
                return bad("\"frame_times\" are seconds from 0 to 1");
            r.frame_times.push_back(t.get<float>());
        }
    }
    return r;
}

// Takes the complete state, not the changes. `fingers` stays empty here; changes() fills it from
// the earlier sample.
InputRecorder::Held InputRecorder::sample(const Input& in) {
    Held h;
    for (size_t k = 0; k < h.keys.size(); ++k) h.keys[k] = in.get_key(static_cast<Key>(k));
    for (int i = 0; i < 2; ++i) h.axes[i] = in.axis_override(i);
    for (size_t b = 0; b < h.pad.size(); ++b) h.pad[b] = in.get_pad_button(static_cast<PadButton>(b));
    for (size_t a = 0; a < h.pad_axes.size(); ++a) h.pad_axes[a] = in.get_pad_axis(static_cast<PadAxis>(a));
    // Left unset without an accelerometer, so that no tilt event is written for such a device.
    if (in.has_accelerometer()) h.tilt = in.acceleration();
    h.scroll = in.scroll();
    h.widgets = in.widget_events_this_frame();
    // The widgets' own pointers for scripted clicks come again from the widget events.
    for (auto& p : in.pointers())
        if (p.id < Input::kScriptedPointers) h.pointers.push_back(p);
    return h;
}

void InputRecorder::changes(const Held& was, Held& now, Vec2 screen, std::vector<nlohmann::ordered_json>* out) {
    using J = nlohmann::ordered_json;
    for (size_t k = 0; k < now.keys.size(); ++k)
        if (now.keys[k] != was.keys[k])
            out->push_back({{"key", key_name(static_cast<Key>(k))}, {"state", now.keys[k] ? "down" : "up"}});
    // Only an override that is set gives an event: the script format can give an axis a value but
    // has no way to clear one.
    for (int i = 0; i < 2; ++i)
        if (now.axes[i] && now.axes[i] != was.axes[i]) out->push_back({{"axis", kAxes[i]}, {"value", *now.axes[i]}});
    for (size_t b = 0; b < now.pad.size(); ++b)
        if (now.pad[b] != was.pad[b])
            out->push_back({{"pad", pad_button_name(static_cast<PadButton>(b))}, {"state", now.pad[b] ? "down" : "up"}});
    for (size_t a = 0; a < now.pad_axes.size(); ++a)
        if (now.pad_axes[a] != was.pad_axes[a])
            out->push_back({{"padAxis", pad_axis_name(static_cast<PadAxis>(a))}, {"value", now.pad_axes[a]}});
    if (now.tilt && now.tilt != was.tilt) {
        // The parser refuses a whole script for one tilt outside -4..4, so a jolt of 5.2 g is
        // written as 4.
        const Vec3 t = glm::clamp(*now.tilt, Vec3(-4.0f), Vec3(4.0f));
        out->push_back({{"tilt", J::array({t.x, t.y, t.z})}});
    }
    // Notches belong to their frame and are compared with 0, not with the last sample: one notch
    // in each of two frames is two events.
    if (now.scroll != 0) out->push_back({{"scroll", std::clamp(now.scroll, -100.0f, 100.0f)}});
    for (auto& w : now.widgets) {
        const char* kind = w.kind == WidgetEvent::Kind::Click ? "click" : w.kind == WidgetEvent::Kind::Press ? "press" : "release";
        out->push_back({{kind, w.path}});
    }

    // Places as fractions of the screen, which the replay turns back into its own pixels.
    auto at = [&](const Pointer& p) {
        // On a 1280x720 screen the point (320, 180) becomes (0.25, 0.25). A screen without a size
        // gives 0 instead of a division by zero, and the clamp below keeps a pointer dragged off
        // the screen within what the parser takes.
        const double x = screen.x > 0 ? p.position.x / static_cast<double>(screen.x) : 0;
        const double y = screen.y > 0 ? p.position.y / static_cast<double>(screen.y) : 0;
        return J::array({std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0)});
    };
    // Carried over first, so that a pointer held since an earlier frame keeps its finger number.
    now.fingers = was.fingers;
    for (const Pointer& p : now.pointers) {
        const Pointer* before = find_pointer(was.pointers, p.id);
        // A pointer that is down but was not down in the last sample counts as going down, even
        // without `pressed`. Compared with an empty sample, every held pointer therefore goes
        // down, which replay() relies on.
        const bool goes_down = p.pressed || (p.down && !(before && before->down));
        // A down event already carries the position, so the same frame adds no move.
        const bool moves = !goes_down && p.down && before && before->position != p.position;
        // The mouse is pointer -1, the id InputScript::apply gives it, and takes none of the ten
        // fingers.
        if (p.id == -1) {
            if (goes_down) out->push_back({{"mouse", at(p)}, {"state", "down"}});
            if (moves) out->push_back({{"mouse", at(p)}});
            if (p.released) out->push_back({{"mouse", at(p)}, {"state", "up"}});
            continue;
        }
        // Fingers of the replay stand for the pointers held, whatever their ids were.
        auto finger = std::find(now.fingers.begin(), now.fingers.end(), std::optional<int>(p.id));
        // The lowest free finger: with finger 0 held, a new pointer with id 37 becomes finger 1
        // and stays so until it goes up.
        if (goes_down && finger == now.fingers.end()) finger = std::find(now.fingers.begin(), now.fingers.end(), std::nullopt);
        if (finger == now.fingers.end()) continue;  // more than ten at once, or one never seen going down
        const int n = static_cast<int>(finger - now.fingers.begin());
        if (goes_down) {
            *finger = p.id;
            out->push_back({{"touch", "down"}, {"finger", n}, {"at", at(p)}});
        }
        if (moves) out->push_back({{"touch", "move"}, {"finger", n}, {"at", at(p)}});
        // Tested after the down, so a tap that begins and ends within one frame gives both events
        // in that order. The finger is free at once for a pointer later in this loop.
        if (p.released) {
            out->push_back({{"touch", "up"}, {"finger", n}, {"at", at(p)}});
            finger->reset();
        }
    }
    // A finger whose pointer went away without going up (a touch the device lost) is let go.
    for (auto& f : now.fingers)
        if (f && !find_pointer(now.pointers, *f)) f.reset();
}

void InputRecorder::begin_frame() {
    const long long frame = engine_.frame_count();
    // Frame 5 makes the list five long and puts its time at index 4. Frame 0 has no time, and a
    // frame that was never seen here keeps 0.
    frame_times_.resize(static_cast<size_t>(std::max(frame, 0LL)), 0.0f);
    if (frame >= 1) frame_times_[frame - 1] = engine_.unscaled_delta_time();

    const Window* window = Window::current();
    // The same choice of screen as in InputScript::apply, which multiplies the fractions by it.
    const Vec2 screen = window ? window->window_size() : Application::screen_size();
    Held now = sample(engine_.input());
    std::vector<nlohmann::ordered_json> found;
    // Must run before held_ is replaced, since held_ is still the last frame's sample.
    changes(held_, now, screen, &found);
    held_ = std::move(now);
    // The loss of focus and the messages are moments, not states, so they are added directly
    // instead of being compared.
    if (engine_.input().focus_lost()) found.push_back({{"focus", "lost"}});
    for (auto& m : engine_.pending_messages()) {
        nlohmann::ordered_json message = {{"object", m.object}, {"method", m.method}};
        if (auto arg = text_of(m.arg); !arg.is_null()) message["arg"] = arg;
        found.push_back({{"message", std::move(message)}});
    }
    for (auto& f : found) events_.push_back({frame, std::move(f)});
}

void InputRecorder::scene_loaded() {
    // A scene loaded in frame 240 has 241 as its first frame.
    scene_first_ = engine_.level_load_frame() + 1;
    held_at_scene_ = held_;
    // Only what is held carries over: the frame's wheel notches and clicks were that frame's.
    held_at_scene_.scroll = 0;
    held_at_scene_.widgets.clear();
}

std::string InputRecorder::replay(const std::string& scene, int vehicle, long long first, long long last) const {
    using J = nlohmann::ordered_json;
    // Recorded frames 241 to 852 become frames 1 to 612 of the replay, and an event of frame 247
    // lands on 7. Raising `first` to 1 and cutting `last` to the recorded times also keeps the
    // index f - 1 below within the list.
    first = std::max(first, 1LL);
    last = std::min<long long>(last, static_cast<long long>(frame_times_.size()));
    J head = {{"version", kVersion}, {"scene", scene}, {"vehicle", vehicle}, {"frames", std::max(last - first + 1, 0LL)}};
    if (fps_)
        head["fps"] = *fps_;
    else
        head["frame_times"] = J::array();
    if (!fps_)
        for (long long f = first; f <= last; ++f) head["frame_times"].push_back(frame_times_[f - 1]);

    // One event a line, so that a replay reads, and differs from another, line by line.
    std::string out = "{\"replay\": " + head.dump() + ",\n\"events\": [";
    bool any = false;
    // The frame goes in first and the ordered JSON keeps it there, so each line begins with its
    // frame number.
    auto put = [&](long long frame, const J& fields) {
        J e = {{"frame", frame}};
        for (auto& [k, v] : fields.items()) e[k] = v;
        out += (any ? ",\n" : "\n") + e.dump();
        any = true;
    };
    if (first > 1) {
        // What was held when the scene began is pressed again at its first frame.
        const Window* window = Window::current();
        const Vec2 screen = window ? window->window_size() : Application::screen_size();
        // A key pressed at frame 100 and still held has no event in a range from 241. Comparing
        // with an empty sample gives it a "down". The copy is needed because changes() writes to
        // its second argument.
        Held start = held_at_scene_;
        std::vector<J> pressed;
        changes(Held{}, start, screen, &pressed);
        for (auto& p : pressed) put(1, p);
    }
    // These follow the presses above, so a key let go in the scene's first frame is pressed and
    // then released, in that order.
    for (auto& e : events_)
        if (e.frame >= first && e.frame <= last) put(e.frame - first + 1, e.fields);
    out += any ? "\n]}\n" : "]}\n";
    return out;
}

}  // namespace engine
