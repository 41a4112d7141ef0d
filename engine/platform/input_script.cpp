/*
 * Checks a JSON list of timed input events and plays it into the engine frame by frame. parse
 * turns each entry into an Event, refuses the whole script at the first bad one and sorts the rest
 * by frame. apply then walks the sorted list with a cursor, next_, and hands over every event
 * whose frame has come. Since names and ranges are settled in parse, apply tests nothing again; it
 * only scales places from fractions to the current screen.
 */
#include "engine/platform/input_script.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/window.h"

namespace engine {

namespace {

// A list of `count` numbers, each within lo..hi, as a vector (missing components 0).
std::optional<Vec3> numbers(const nlohmann::json& j, size_t count, double lo, double hi) {
    // With a count of 2, [0.25, 0.5] gives (0.25, 0.5, 0). A null, which a missing field becomes,
    // is not an array and is refused here as well.
    if (!j.is_array() || j.size() != count) return std::nullopt;
    Vec3 v{0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return std::nullopt;
        const double x = j[i].get<double>();
        // Written as "not inside" so that a value that compares false with everything is refused
        // too.
        if (!(x >= lo && x <= hi)) return std::nullopt;
        v[static_cast<int>(i)] = static_cast<float>(x);
    }
    return v;
}

}  // namespace

std::optional<InputScript> InputScript::load(const std::filesystem::path& file) {
    std::string text, error;
    // The size limit applies while reading, before any parsing. A read failure is logged here;
    // parse logs its own errors, with the file's name as label.
    if (!read_file_bounded(file, kLimits.max_bytes, &text, &error)) {
        log::error("input script '" + file.string() + "' " + error);
        return std::nullopt;
    }
    return parse(text, file.string());
}

std::optional<InputScript> InputScript::parse(const std::string& text, const std::string& label) {
    using nlohmann::json;
    // Logs and returns nullopt in one step, so each check below can end the parse with a single
    // return.
    auto bad = [&](const std::string& what) {
        log::error("input script '" + label + "': " + what);
        return std::nullopt;
    };
    std::string error;
    auto parsed = parse_json_bounded(text, kLimits, &error);
    if (!parsed) return bad(error);
    const json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
        return bad("expected {\"events\": [...]}");
    InputScript script;
    size_t index = 0;
    for (auto& e : doc["events"]) {
        // Counts from 0 in the order of the text, before the sort, so the number in a message
        // finds the entry in the file.
        std::string where = "event " + std::to_string(index++);
        if (!e.is_object()) return bad(where + ": expected an object");
        if (!e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<long long>() < 0)
            return bad(where + ": needs a \"frame\" number of 0 or more");
        Event ev;
        ev.frame = e["frame"].get<long long>();
        // Call it only after contains(key): the JSON is const, and indexing a const object with a
        // missing key is undefined. An empty text counts as none.
        auto text_of = [&](const char* key) -> std::optional<std::string> {
            if (!e[key].is_string() || e[key].get<std::string>().empty()) return std::nullopt;
            return e[key].get<std::string>();
        };
        // "down" or "up" of a key or a controller button.
        auto state_of = [&]() -> std::optional<bool> {
            // A missing "state" ends up as an empty text and is refused like a wrong one.
            std::string state = e.contains("state") && e["state"].is_string() ? e["state"].get<std::string>() : "";
            if (state != "down" && state != "up") return std::nullopt;
            return state == "down";
        };
        // The first field found in this chain decides the kind, and fields of other kinds are
        // ignored: an entry with both "key" and "axis" is a key event. A new kind needs a branch
        // here, a case in apply and its name in the last error message.
        if (e.contains("key")) {
            auto name = text_of("key");
            auto key = name ? key_from_name(*name) : std::nullopt;
            if (!key) return bad(where + ": unknown key");
            auto down = state_of();
            if (!down) return bad(where + ": \"state\" must be \"down\" or \"up\"");
            ev.kind = Event::Kind::Key;
            ev.key = *key;
            ev.down = *down;
        } else if (e.contains("axis")) {
            auto name = text_of("axis");
            if (!name || (*name != "Horizontal" && *name != "Vertical")) return bad(where + ": unknown axis");
            if (!e.contains("value") || !e["value"].is_number()) return bad(where + ": an axis needs a \"value\"");
            // What a stick or a key can give; anything else would reach the bike as more than full throttle.
            const double v = e["value"].get<double>();
            if (!(v >= -1 && v <= 1)) return bad(where + ": an axis \"value\" lies in -1..1, not " + e["value"].dump());
            ev.kind = Event::Kind::Axis;
            ev.name = *name;
            ev.value = e["value"].get<float>();
        } else if (e.contains("click") || e.contains("press") || e.contains("release")) {
            const char* key = e.contains("click") ? "click" : e.contains("press") ? "press" : "release";
            auto path = text_of(key);
            if (!path) return bad(where + ": a widget event needs an object path");
            // The three words differ in their first letter, which is enough to tell them apart.
            ev.kind = key[0] == 'c' ? Event::Kind::Click : key[0] == 'p' ? Event::Kind::Press : Event::Kind::Release;
            ev.name = *path;
        } else if (e.contains("message")) {
            auto& m = e["message"];
            if (!m.is_object() || !m.contains("object") || !m["object"].is_string() || !m.contains("method") ||
                !m["method"].is_string())
                return bad(where + ": a message needs \"object\" and \"method\"");
            ev.kind = Event::Kind::Message;
            ev.name = m["object"].get<std::string>();
            ev.method = m["method"].get<std::string>();
            // The argument may be left out, as the recorder does for a message without one. It is
            // text only, the form in which the recorder writes bools and numbers.
            if (m.contains("arg")) {
                if (!m["arg"].is_string()) return bad(where + ": a message \"arg\" is a text");
                ev.arg = m["arg"].get<std::string>();
            }
        } else if (e.contains("focus")) {
            // text_of gives nullopt for anything but a text, and nullopt differs from "lost", so a
            // number or an empty text is refused by the same test.
            if (text_of("focus") != "lost") return bad(where + ": \"focus\" can only be \"lost\"");
            ev.kind = Event::Kind::FocusLost;
        } else if (e.contains("pad")) {
            auto name = text_of("pad");
            auto button = name ? pad_button_from_name(*name) : std::nullopt;
            if (!button) return bad(where + ": unknown controller button");
            auto down = state_of();
            if (!down) return bad(where + ": \"state\" must be \"down\" or \"up\"");
            ev.kind = Event::Kind::Pad;
            ev.pad = *button;
            ev.down = *down;
        } else if (e.contains("padAxis")) {
            auto name = text_of("padAxis");
            auto axis = name ? pad_axis_from_name(*name) : std::nullopt;
            if (!axis) return bad(where + ": unknown controller axis");
            // A trigger rests at 0 and has no negative side: -0.5 is valid for "LeftY" but refused
            // for a trigger.
            const bool trigger = *axis == PadAxis::LeftTrigger || *axis == PadAxis::RightTrigger;
            // NAN stands for a missing or non-numeric value. It fails both comparisons below, so
            // one range test and one message cover every case.
            const double v = e.contains("value") && e["value"].is_number() ? e["value"].get<double>() : NAN;
            if (!(v >= (trigger ? 0 : -1) && v <= 1))
                return bad(where + ": a controller axis needs a \"value\" in " + (trigger ? "0..1" : "-1..1"));
            ev.kind = Event::Kind::PadAxis;
            ev.pad_axis = *axis;
            ev.value = static_cast<float>(v);
        } else if (e.contains("tilt")) {
            auto v = numbers(e["tilt"], 3, -4, 4);
            if (!v) return bad(where + ": \"tilt\" is [x, y, z] in g, each within -4..4");
            ev.kind = Event::Kind::Tilt;
            ev.vector = *v;
        } else if (e.contains("touch")) {
            auto state = text_of("touch");
            // An empty optional equals none of the three words, so past this check `state` holds a
            // value and can be dereferenced.
            if (state != "down" && state != "move" && state != "up")
                return bad(where + ": \"touch\" must be \"down\", \"move\" or \"up\"");
            // Ten fingers, as many as the recorder hands out. The number becomes the pointer's id
            // in apply.
            if (!e.contains("finger") || !e["finger"].is_number_integer() || e["finger"].get<long long>() < 0 ||
                e["finger"].get<long long>() >= 10)
                return bad(where + ": a touch needs a \"finger\" from 0 to 9");
            // A missing "at" becomes null, which numbers() refuses.
            auto at = numbers(e.value("at", json()), 2, 0, 1);
            if (!at) return bad(where + ": a touch needs \"at\": [x, y], each 0..1 of the screen");
            ev.kind = Event::Kind::Touch;
            ev.touch = *state == "down" ? Event::Touch::Down : *state == "move" ? Event::Touch::Move : Event::Touch::Up;
            ev.finger = e["finger"].get<int>();
            ev.vector = *at;
        } else if (e.contains("mouse")) {
            auto at = numbers(e["mouse"], 2, 0, 1);
            if (!at) return bad(where + ": \"mouse\" is [x, y], each 0..1 of the screen");
            ev.kind = Event::Kind::Mouse;
            ev.vector = *at;
            // Without a "state" the entry only moves the mouse; the recorder writes its moves this
            // way.
            ev.touch = Event::Touch::Move;
            if (e.contains("state")) {
                auto down = state_of();
                if (!down) return bad(where + ": the mouse's \"state\" must be \"down\" or \"up\"");
                ev.touch = *down ? Event::Touch::Down : Event::Touch::Up;
            }
        } else if (e.contains("scroll")) {
            // The same use of NAN as for the controller axes: a value that is not a number fails
            // the range test.
            const double v = e["scroll"].is_number() ? e["scroll"].get<double>() : NAN;
            if (!(v >= -100 && v <= 100)) return bad(where + ": \"scroll\" is a number of notches within -100..100");
            ev.kind = Event::Kind::Scroll;
            ev.value = static_cast<float>(v);
        } else {
            return bad(where + ": expected one of key, axis, click, press, release, message, focus, pad, padAxis, "
                               "tilt, touch, mouse, scroll");
        }
        script.events_.push_back(std::move(ev));
    }
    // Entries may stand in any order in the file, but apply needs them by frame. The sort must be
    // stable: frames 5, 3, 5 become 3, 5, 5 with the two of frame 5 in their written order, so a
    // "down" and an "up" of the same key in one frame are not swapped.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

// Meant to be called once a frame. The cursor only moves forward, so an event is applied once, and
// a second call in the same frame finds nothing left to do.
void InputScript::apply(Engine& engine) {
    Input& in = engine.input();
    const Window* window = Window::current();
    // Looked up at each call, so a window resized during the run gets places that fit its new
    // size.
    const Vec2 screen = window ? window->window_size() : Application::screen_size();
    // (0.5, 0.25) on a 1280x720 screen is the pixel (640, 180). The third component is unused for
    // places.
    auto on_screen = [&](const Vec3& v) { return Vec2{v.x * screen.x, v.y * screen.y}; };
    const long long frame = engine.frame_count();
    // Compared with <= and not ==, so events of a frame number that was passed over are still
    // delivered, late but in order. Stopping at the first later frame is right only because the
    // list is sorted.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        switch (e.kind) {
            case Event::Kind::Key: in.set_key(e.key, e.down); break;
            case Event::Kind::Axis: in.set_axis_override(e.name, e.value); break;
            case Event::Kind::Click: in.push_widget_event({WidgetEvent::Kind::Click, e.name}); break;
            case Event::Kind::Press: in.push_widget_event({WidgetEvent::Kind::Press, e.name}); break;
            case Event::Kind::Release: in.push_widget_event({WidgetEvent::Kind::Release, e.name}); break;
            // Goes through the engine's message queue instead of calling the object here.
            case Event::Kind::Message: engine.post_message(e.name, e.method, e.arg); break;
            case Event::Kind::FocusLost: in.lose_focus(); break;
            case Event::Kind::Pad: in.set_pad_button(e.pad, e.down); break;
            case Event::Kind::PadAxis: in.set_pad_axis(e.pad_axis, e.value); break;
            case Event::Kind::Tilt: in.set_acceleration(e.vector, true); break;
            case Event::Kind::Touch:
                // The finger number, 0 to 9, is the pointer id, so it cannot meet the mouse's -1.
                if (e.touch == Event::Touch::Down) in.pointer_down(e.finger, on_screen(e.vector));
                else if (e.touch == Event::Touch::Move) in.pointer_move(e.finger, on_screen(e.vector));
                else in.pointer_up(e.finger, on_screen(e.vector));
                break;
            case Event::Kind::Mouse:
                // The mouse is always pointer -1, the id by which the recorder knows it.
                if (e.touch == Event::Touch::Down) in.pointer_down(-1, on_screen(e.vector));
                else if (e.touch == Event::Touch::Up) in.pointer_up(-1, on_screen(e.vector));
                else in.pointer_move(-1, on_screen(e.vector));
                break;
            // Added to the frame's scroll, so several scroll events in one frame sum up.
            case Event::Kind::Scroll: in.add_scroll(e.value); break;
        }
    }
}

}  // namespace engine
