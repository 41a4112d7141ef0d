#include "engine/core/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
struct KeyName {
    Key key;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {Key::Escape, "Escape"}, {Key::Space, "Space"}, {Key::Return, "Return"}, {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"}, {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"}, {Key::RightControl, "RightControl"}, {Key::Left, "Left"},
    {Key::Right, "Right"}, {Key::Up, "Up"}, {Key::Down, "Down"}, {Key::PageUp, "PageUp"},
    {Key::PageDown, "PageDown"}, {Key::Home, "Home"}, {Key::End, "End"},
    {Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}, {Key::D, "D"}, {Key::E, "E"}, {Key::F, "F"}, {Key::G, "G"},
    {Key::H, "H"}, {Key::I, "I"}, {Key::J, "J"}, {Key::K, "K"}, {Key::L, "L"}, {Key::M, "M"}, {Key::N, "N"},
    {Key::O, "O"}, {Key::P, "P"}, {Key::Q, "Q"}, {Key::R, "R"}, {Key::S, "S"}, {Key::T, "T"}, {Key::U, "U"},
    {Key::V, "V"}, {Key::W, "W"}, {Key::X, "X"}, {Key::Y, "Y"}, {Key::Z, "Z"},
    {Key::Alpha0, "0"}, {Key::Alpha1, "1"}, {Key::Alpha2, "2"}, {Key::Alpha3, "3"}, {Key::Alpha4, "4"},
    {Key::Alpha5, "5"}, {Key::Alpha6, "6"}, {Key::Alpha7, "7"}, {Key::Alpha8, "8"}, {Key::Alpha9, "9"},
    {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"}, {Key::F4, "F4"}, {Key::F5, "F5"}, {Key::F6, "F6"},
    {Key::F7, "F7"}, {Key::F8, "F8"}, {Key::F9, "F9"}, {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
};

// Keyboard axes move towards their target at this rate a second, and fall back to 0 as fast.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;
constexpr float kStickDeadZone = 0.19f;
}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
    for (auto& k : kKeyNames)
        if (name == k.name) return k.key;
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

void Input::begin_frame() {
    previous_ = keys_;
    jump_button_previous_ = jump_button_;
    focus_lost_ = false;
    for (auto& p : pointers_) p.pressed = p.released = false;
    std::erase_if(pointers_, [](const Pointer& p) { return !p.down && p.id != -1; });
}

float Input::keyboard_target(int axis) const {
    float t = 0;
    if (axis == 0) {
        if (get_key(Key::Left) || get_key(Key::A)) t -= 1;
        if (get_key(Key::Right) || get_key(Key::D)) t += 1;
    } else {
        if (get_key(Key::Down) || get_key(Key::S)) t -= 1;
        if (get_key(Key::Up) || get_key(Key::W)) t += 1;
    }
    return t;
}

void Input::update_axes(float dt) {
    for (int i = 0; i < 2; ++i) {
        Axis& a = axes_[i];
        float target = keyboard_target(i);
        // Snap: turning to the other side starts from the middle.
        if (target != 0 && a.value != 0 && (target > 0) != (a.value > 0)) a.value = 0;
        float rate = target != 0 ? kSensitivity : kGravity;
        float d = target - a.value;
        float step = rate * dt;
        a.value = std::abs(d) <= step ? target : a.value + (d > 0 ? step : -step);
    }
}

const Input::Axis* Input::axis(std::string_view name, int* which) const {
    if (name == "Horizontal") *which = 0;
    else if (name == "Vertical") *which = 1;
    else {
        if (std::find(unknown_logged_.begin(), unknown_logged_.end(), name) == unknown_logged_.end()) {
            unknown_logged_.emplace_back(name);
            log::error("input axis '" + std::string(name) + "' is not defined");
        }
        return nullptr;
    }
    return &axes_[*which];
}

float Input::get_axis(std::string_view name) const {
    int i = 0;
    const Axis* a = axis(name, &i);
    if (!a) return 0;
    if (a->override_value) return *a->override_value;
    float stick = std::abs(stick_[i]) > kStickDeadZone ? stick_[i] : 0.0f;
    return std::abs(stick) > std::abs(a->value) ? stick : a->value;
}

float Input::get_axis_raw(std::string_view name) const {
    int i = 0;
    const Axis* a = axis(name, &i);
    if (!a) return 0;
    if (a->override_value) return *a->override_value;
    float stick = std::abs(stick_[i]) > kStickDeadZone ? stick_[i] : 0.0f;
    float keys = keyboard_target(i);
    return std::abs(stick) > std::abs(keys) ? stick : keys;
}

bool Input::get_button(std::string_view name) const {
    if (name == "Jump") return get_key(Key::Space) || jump_button_;
    return false;
}

bool Input::get_button_down(std::string_view name) const {
    if (name == "Jump") return get_key_down(Key::Space) || (jump_button_ && !jump_button_previous_);
    return false;
}

void Input::set_axis_override(std::string_view name, float value) {
    int i = 0;
    if (!axis(name, &i)) return;
    axes_[i].override_value = std::clamp(value, -1.0f, 1.0f);
}

void Input::set_stick(int axis, float value) {
    if (axis >= 0 && axis < 2) stick_[axis] = std::clamp(value, -1.0f, 1.0f);
}

void Input::set_controller_button(int button, bool down) {
    if (button == 0) jump_button_ = down;
}

void Input::set_key(Key k, bool down) {
    if (consumed_[index(k)]) {
        if (down) return;
        consumed_[index(k)] = false;
    }
    keys_[index(k)] = down;
}

void Input::consume_key(Key k) {
    if (!keys_[index(k)]) return;
    keys_[index(k)] = false;
    previous_[index(k)] = false;
    consumed_[index(k)] = true;
}

void Input::capture_pointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) {
            if (p.down && std::find(captured_.begin(), captured_.end(), id) == captured_.end()) captured_.push_back(id);
            p.pressed = p.released = p.down = false;
        }
}

void Input::pointer_down(int id, Vec2 pos) {
    if (std::find(captured_.begin(), captured_.end(), id) != captured_.end()) {
        pointer_move(id, pos);
        return;
    }
    for (auto& p : pointers_)
        if (p.id == id) {
            p.position = pos;
            p.pressed = !p.down;
            p.down = true;
            return;
        }
    pointers_.push_back({id, pos, true, true, false});
}

void Input::pointer_move(int id, Vec2 pos) {
    for (auto& p : pointers_)
        if (p.id == id) {
            p.position = pos;
            return;
        }
    if (id == -1) pointers_.push_back({id, pos, false, false, false});
}

void Input::pointer_up(int id, Vec2 pos) {
    if (auto it = std::find(captured_.begin(), captured_.end(), id); it != captured_.end()) {
        captured_.erase(it);
        pointer_move(id, pos);
        return;
    }
    for (auto& p : pointers_)
        if (p.id == id) {
            p.position = pos;
            p.released = p.down;
            p.down = false;
            return;
        }
}

void Input::release_all() {
    keys_.fill(false);
    consumed_.fill(false);
    captured_.clear();
    stick_.fill(0);
    jump_button_ = false;
    for (auto& p : pointers_)
        if (p.down) {
            p.down = false;
            p.released = true;
        }
}

}  // namespace engine
