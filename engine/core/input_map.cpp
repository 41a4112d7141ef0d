/*
 * Translates keys and controller inputs to and from their names, and keeps the list of named
 * controls with their bindings. A new map starts from the engine's controls, overlaid with a
 * process-wide list of additions that a mutex guards. That list is read when the map is made, so a
 * later addition does not reach maps that already exist. Differences from the defaults are written
 * out as JSON in terms of these names, and reading them back changes the bindings of controls the
 * map already has, without creating any.
 */
#include "engine/core/input_map.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

struct KeyName {
    Key key;
    const char* name;
};
// Both lookups scan and compare, so the order of rows is free. A new Key needs a row: without one
// key_name gives "?", which key_from_name does not know, and the binding would be dropped when
// written changes are applied.
constexpr KeyName kKeyNames[] = {
    {Key::Escape, "Escape"}, {Key::Space, "Space"}, {Key::Return, "Return"}, {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"}, {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"}, {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"},
    {Key::RightAlt, "RightAlt"}, {Key::Left, "Left"}, {Key::Right, "Right"}, {Key::Up, "Up"}, {Key::Down, "Down"},
    {Key::PageUp, "PageUp"}, {Key::PageDown, "PageDown"}, {Key::Home, "Home"}, {Key::End, "End"},
    {Key::Insert, "Insert"}, {Key::Delete, "Delete"},
    {Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}, {Key::D, "D"}, {Key::E, "E"}, {Key::F, "F"}, {Key::G, "G"},
    {Key::H, "H"}, {Key::I, "I"}, {Key::J, "J"}, {Key::K, "K"}, {Key::L, "L"}, {Key::M, "M"}, {Key::N, "N"},
    {Key::O, "O"}, {Key::P, "P"}, {Key::Q, "Q"}, {Key::R, "R"}, {Key::S, "S"}, {Key::T, "T"}, {Key::U, "U"},
    {Key::V, "V"}, {Key::W, "W"}, {Key::X, "X"}, {Key::Y, "Y"}, {Key::Z, "Z"},
    {Key::Alpha0, "0"}, {Key::Alpha1, "1"}, {Key::Alpha2, "2"}, {Key::Alpha3, "3"}, {Key::Alpha4, "4"},
    {Key::Alpha5, "5"}, {Key::Alpha6, "6"}, {Key::Alpha7, "7"}, {Key::Alpha8, "8"}, {Key::Alpha9, "9"},
    {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"}, {Key::F4, "F4"}, {Key::F5, "F5"}, {Key::F6, "F6"},
    {Key::F7, "F7"}, {Key::F8, "F8"}, {Key::F9, "F9"}, {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
    {Key::Minus, "Minus"}, {Key::Equals, "Equals"}, {Key::LeftBracket, "LeftBracket"},
    {Key::RightBracket, "RightBracket"}, {Key::Semicolon, "Semicolon"}, {Key::Apostrophe, "Apostrophe"},
    {Key::Comma, "Comma"}, {Key::Period, "Period"}, {Key::Slash, "Slash"}, {Key::Backslash, "Backslash"},
    {Key::Backquote, "Backquote"},
};

// Indexed by the enumerator's value, so the order must follow PadButton: DPadUp is 11 and has to
// be the twelfth name. The assert below checks the count, not the order.
constexpr const char* kPadButtonNames[] = {"South", "East", "West", "North", "Back", "Guide", "Start",
                                           "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
                                           "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
static_assert(std::size(kPadButtonNames) == static_cast<size_t>(PadButton::Count));
constexpr const char* kPadAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
static_assert(std::size(kPadAxisNames) == static_cast<size_t>(PadAxis::Count));

// Decides how an axis is spelled: a trigger goes by its bare name, a stick axis needs a sign.
bool is_trigger(PadAxis a) { return a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger; }

// The engine's own controls: the two axes, the hand brake, moving through menus and the screenshot.
std::vector<std::pair<std::string, Binding>> engine_controls() {
    using P = PadInput;
    // One input may serve several controls, as South does for Jump and Submit. A `true` after an
    // axis picks its negative half, so LeftY with `true` is the stick pushed down.
    return {
        {"Horizontal+", {{Key::Right, Key::D}, {P::of(PadAxis::LeftX)}}},
        {"Horizontal-", {{Key::Left, Key::A}, {P::of(PadAxis::LeftX, true)}}},
        {"Vertical+", {{Key::Up, Key::W}, {P::of(PadAxis::LeftY), P::of(PadAxis::RightTrigger)}}},
        {"Vertical-", {{Key::Down, Key::S}, {P::of(PadAxis::LeftY, true), P::of(PadAxis::LeftTrigger)}}},
        {"Jump", {{Key::Space}, {P::of(PadButton::South)}}},
        {"Submit", {{Key::Return}, {P::of(PadButton::South)}}},
        {"Cancel", {{Key::Escape}, {P::of(PadButton::East)}}},
        {"NavUp", {{Key::Up}, {P::of(PadButton::DPadUp), P::of(PadAxis::LeftY)}}},
        {"NavDown", {{Key::Down}, {P::of(PadButton::DPadDown), P::of(PadAxis::LeftY, true)}}},
        {"NavLeft", {{Key::Left}, {P::of(PadButton::DPadLeft), P::of(PadAxis::LeftX, true)}}},
        {"NavRight", {{Key::Right}, {P::of(PadButton::DPadRight), P::of(PadAxis::LeftX)}}},
        {"NavNext", {{Key::Tab}, {}}},
        {"Screenshot", {{Key::K}, {}}},
    };
}

// Held by both defaults() and add_default() for as long as they touch the list below.
std::mutex& defaults_mutex() {
    static std::mutex m;
    return m;
}

// A static inside a function is built at the first call, so static initialisers in other source
// files can add controls whatever order they run in.
std::vector<std::pair<std::string, Binding>>& added_defaults() {
    static std::vector<std::pair<std::string, Binding>> added;
    return added;
}

// Replaces `out` with the names of `entry[field]` that `parse` knows. A list of nothing but unknown
// names would leave the control dead, so it keeps what it had; [] unbinds.
template <typename T, typename Parse, typename Problem>
void read_list(const nlohmann::json& entry, const char* field, const char* what, Parse parse, const std::string& control,
               Problem& problem, std::vector<T>& out) {
    auto it = entry.find(field);
    // A missing field is no problem to report: the part keeps its binding.
    if (it == entry.end()) return;
    if (!it->is_array()) {
        problem("control '" + control + "': \"" + field + "\" is not a list");
        return;
    }
    std::vector<T> list;
    for (auto& n : *it) {
        // The type is tested first because get<std::string>() throws on anything else. A number in
        // the list is thus reported as unknown, like a misspelt name.
        std::optional<T> v = n.is_string() ? parse(n.template get<std::string>()) : std::nullopt;
        if (v)
            list.push_back(*v);
        else
            problem("control '" + control + "': unknown " + what + " " + n.dump());
    }
    // ["K", "Foo"] binds K alone and reports Foo. ["Foo"] leaves `list` empty while the field is
    // not, so `out` stays as it was.
    if (!list.empty() || it->empty()) out = std::move(list);
}

}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
    for (auto& k : kKeyNames)
        if (name == k.name) return k.key;
    // Other spellings, understood when reading but never produced by key_name. "Back" here is the
    // Escape key; in a "pad" list the same word is the controller's button, and the two lists have
    // separate parsers.
    if (name == "LeftArrow") return Key::Left;
    if (name == "RightArrow") return Key::Right;
    if (name == "UpArrow") return Key::Up;
    if (name == "DownArrow") return Key::Down;
    if (name == "Back") return Key::Escape;
    return std::nullopt;
}

const char* key_name(Key key) {
    for (auto& k : kKeyNames)
        if (k.key == key) return k.name;
    return "?";
}

std::optional<PadButton> pad_button_from_name(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadButtonNames); ++i)
        if (name == kPadButtonNames[i]) return static_cast<PadButton>(i);
    return std::nullopt;
}

const char* pad_button_name(PadButton b) {
    auto i = static_cast<size_t>(b);
    // Count or a value beyond it gives "?" instead of reading past the table.
    return i < std::size(kPadButtonNames) ? kPadButtonNames[i] : "?";
}

std::optional<PadAxis> pad_axis_from_name(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadAxisNames); ++i)
        if (name == kPadAxisNames[i]) return static_cast<PadAxis>(i);
    return std::nullopt;
}

const char* pad_axis_name(PadAxis a) {
    auto i = static_cast<size_t>(a);
    return i < std::size(kPadAxisNames) ? kPadAxisNames[i] : "?";
}

// Tries a button, then a bare trigger, then a stick axis with its sign. "LeftY-" loses its last
// character, matches LeftY and becomes the negative half. "LeftX" without a sign and
// "LeftTrigger+" are both refused.
std::optional<PadInput> pad_input_from_name(std::string_view name) {
    if (auto b = pad_button_from_name(name)) return PadInput::of(*b);
    if (auto a = pad_axis_from_name(name); a && is_trigger(*a)) return PadInput::of(*a);
    if (name.size() > 1 && (name.back() == '+' || name.back() == '-')) {
        auto a = pad_axis_from_name(name.substr(0, name.size() - 1));
        if (a && !is_trigger(*a)) return PadInput::of(*a, name.back() == '-');
    }
    return std::nullopt;
}

// Must spell inputs as pad_input_from_name reads them, since written bindings come back through
// it.
std::string pad_input_name(const PadInput& in) {
    if (in.kind == PadInput::Kind::Button) return pad_button_name(in.button);
    std::string name = pad_axis_name(in.half.axis);
    if (!is_trigger(in.half.axis)) name += in.half.negative ? "-" : "+";
    return name;
}

InputMap InputMap::defaults() {
    InputMap map;
    map.controls_ = engine_controls();
    std::lock_guard lock(defaults_mutex());
    // An addition with an engine control's name replaces that binding in place; a new name goes at
    // the end. `set` receives a copy, so `binding` is still whole for emplace_back.
    for (auto& [name, binding] : added_defaults())
        if (!map.set(name, binding)) map.controls_.emplace_back(name, binding);
    return map;
}

void InputMap::add_default(std::string name, Binding binding) {
    std::lock_guard lock(defaults_mutex());
    auto& added = added_defaults();
    // Adding a name twice keeps one entry, with the later binding.
    auto it = std::find_if(added.begin(), added.end(), [&](auto& c) { return c.first == name; });
    if (it != added.end())
        it->second = std::move(binding);
    else
        added.emplace_back(std::move(name), std::move(binding));
}

// The pointer leads into this map's own list: it must not outlive the map, and a later `set` on
// the same control changes what it shows.
const Binding* InputMap::find(std::string_view control) const {
    for (auto& [name, binding] : controls_)
        if (name == control) return &binding;
    return nullptr;
}

// Never adds a control; defaults() relies on the false to know that a name is new.
bool InputMap::set(std::string_view control, Binding binding) {
    for (auto& [name, b] : controls_)
        if (name == control) {
            b = std::move(binding);
            return true;
        }
    return false;
}

nlohmann::json InputMap::changes() const {
    // Built afresh on each call, so it includes controls added since this map was made.
    const InputMap base = defaults();
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, binding] : controls_) {
        const Binding* d = base.find(name);
        // Bindings compare as ordered lists: the same keys in another order count as a change.
        if (d && *d == binding) continue;
        nlohmann::json keys = nlohmann::json::array(), pad = nlohmann::json::array();
        for (Key k : binding.keys) keys.push_back(key_name(k));
        for (auto& p : binding.pad) pad.push_back(pad_input_name(p));
        // Both lists are written even if one differs, and an unbound part becomes [], which
        // apply() reads as unbinding.
        out[name] = {{"keys", keys}, {"pad", pad}};
    }
    return out;
}

// Works on top of the present bindings, so controls that `changes` leaves out keep theirs. To
// arrive at the state that was written, start from defaults().
void InputMap::apply(const nlohmann::json& changes, std::vector<std::string>* problems) {
    auto problem = [&](std::string text) {
        if (problems) problems->push_back(std::move(text));
    };
    if (!changes.is_object()) {
        // Null means nothing was stored and passes silently.
        if (!changes.is_null()) problem("the controls are not an object of control names");
        return;
    }
    for (auto& [name, entry] : changes.items()) {
        const Binding* current = find(name);
        if (!current) {
            problem("unknown control '" + name + "'");
            continue;
        }
        if (!entry.is_object()) {
            problem("control '" + name + "' is not an object with \"keys\" and \"pad\"");
            continue;
        }
        // Edits a copy, so a part that read_list leaves alone goes back unchanged.
        Binding b = *current;
        read_list(entry, "keys", "key", key_from_name, name, problem, b.keys);
        read_list(entry, "pad", "controller input", pad_input_from_name, name, problem, b.pad);
        set(name, std::move(b));
    }
}

}  // namespace engine
