#pragma once
// Which keys and game-controller inputs set off each named control. A control is a button
// ("Jump", "Submit", "Cancel", "NavUp", ...); the named axes "Horizontal" and "Vertical" are each a
// pair of controls, one for either direction ("Horizontal+" and "Horizontal-", ...). The engine
// defines the axes, the hand brake and the controls that move through menus; a game adds its own
// with `add_default` (from a static initialiser, as components register) and a player may rebind
// any of them, which the desktop program keeps in its settings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class Key {
    Escape, Space, Return, Backspace, Tab,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Comma, Period, Slash, Backslash, Backquote,
    Count
};

// "Escape", "PageUp", "LeftShift", "K", "Space", "Left", ... ; nullopt for an unknown name.
std::optional<Key> key_from_name(std::string_view name);
const char* key_name(Key key);

// A game controller's buttons, by where they sit (South is A on an Xbox pad, cross on a PlayStation).
enum class PadButton {
    South, East, West, North, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};
// Sticks read -1..1 (up and right positive); triggers 0..1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

std::optional<PadButton> pad_button_from_name(std::string_view name);
const char* pad_button_name(PadButton button);
std::optional<PadAxis> pad_axis_from_name(std::string_view name);
const char* pad_axis_name(PadAxis axis);

// One direction of a controller axis: "LeftY+" is the left stick pushed up, "LeftTrigger" a trigger
// pulled (a trigger has only its positive travel).
struct HalfAxis {
    PadAxis axis = PadAxis::LeftX;
    bool negative = false;
    bool operator==(const HalfAxis&) const = default;
};

// A controller input: a button or one direction of an axis. Named "South", "LeftShoulder",
// "LeftY-", "RightTrigger", ...
struct PadInput {
    enum class Kind { Button, Axis } kind = Kind::Button;
    PadButton button = PadButton::South;
    HalfAxis half;
    bool operator==(const PadInput&) const = default;
    static PadInput of(PadButton b) { return {Kind::Button, b, {}}; }
    static PadInput of(PadAxis a, bool negative = false) { return {Kind::Axis, PadButton::South, {a, negative}}; }
};
std::optional<PadInput> pad_input_from_name(std::string_view name);
std::string pad_input_name(const PadInput& input);

struct Binding {
    std::vector<Key> keys;
    std::vector<PadInput> pad;
    bool operator==(const Binding&) const = default;
};

class InputMap {
public:
    // The engine's controls and every control a game added with add_default.
    static InputMap defaults();
    // Adds a control with its default binding to every map made from then on (a game's controls).
    static void add_default(std::string name, Binding binding);

    // nullptr for an unknown control.
    const Binding* find(std::string_view control) const;
    // False for an unknown control.
    bool set(std::string_view control, Binding binding);
    const std::vector<std::pair<std::string, Binding>>& controls() const { return controls_; }

    // The controls whose binding differs from the default, as {"Boost": {"keys": ["LeftShift"],
    // "pad": ["West"]}, ...}.
    nlohmann::json changes() const;
    // Applies what `changes` wrote. Unknown controls, keys and controller inputs are skipped and
    // named in `problems`; a control without a "keys" or "pad" list, or with one of unknown names
    // only, keeps that part ([] unbinds it).
    void apply(const nlohmann::json& changes, std::vector<std::string>* problems);

private:
    std::vector<std::pair<std::string, Binding>> controls_;
};

}  // namespace engine
