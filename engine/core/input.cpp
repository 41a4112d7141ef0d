/*
 * Turns the state of keys, pointers and pad into the named buttons and axes that game code asks
 * for. Device setters write the current state, and begin_frame first copies keys and pad into a
 * previous state, so a press is a control held now but not then. Names are resolved through the
 * input map to bindings that may mix keys, pad buttons and halves of pad axes. Keyboard axes are
 * smoothed by update_axes, while pad axes are read as they stand. A consumed key or captured
 * pointer is ignored until its release arrives.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Keyboard axes move towards their target at this rate a second, and fall back to 0 as fast.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;
// Sticks rest a little off centre; triggers a little off their stop.
constexpr float kStickDeadZone = 0.19f;
constexpr float kTriggerDeadZone = 0.05f;
// A stick or trigger counts as a pressed button past half its travel.
constexpr float kAxisPressed = 0.5f;

// First index is the axis, in the order of axes_; second is 0 for the positive side and 1 for the
// negative.
constexpr const char* kAxisControls[2][2] = {{"Horizontal+", "Horizontal-"}, {"Vertical+", "Vertical-"}};

bool is_trigger(PadAxis a) { return a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger; }

}  // namespace

Input::Input() : map_(InputMap::defaults()) {}

// Must run before the frame's device events are fed: a press set earlier would be copied into the
// previous state and get_button_down would miss it.
void Input::begin_frame() {
    previous_ = keys_;
    pad_previous_ = pad_;
    pad_axes_previous_ = pad_axes_;
    focus_lost_ = false;
    scroll_ = 0;
    widget_events_fed_.clear();
    for (auto& p : pointers_) p.pressed = p.released = false;
    // A lifted pointer stays listed for the frame of its release and goes here. Id -1 is kept
    // while up, so its position survives.
    std::erase_if(pointers_, [](const Pointer& p) { return !p.down && p.id != -1; });
}

// Logs a name once, since callers may ask every frame. Controls and axes share the list.
void Input::note_unknown(std::string_view name, const char* what) const {
    if (std::find(unknown_logged_.begin(), unknown_logged_.end(), name) != unknown_logged_.end()) return;
    unknown_logged_.emplace_back(name);
    log::error(std::string("input ") + what + " '" + std::string(name) + "' is not defined");
}

const Binding* Input::control(std::string_view name) const {
    const Binding* b = map_.find(name);
    if (!b) note_unknown(name, "control");
    return b;
}

// Travel towards the bound side, 0 when pushed the other way: a stick at -0.6 gives 0.6 for the
// negative half. The dead zone is cut off without rescaling, so 0.2 stays 0.2.
float Input::half_axis(const HalfAxis& h, bool previous) const {
    const float v = (previous ? pad_axes_previous_ : pad_axes_)[axis_index(h.axis)];
    const float travel = h.negative ? -v : v;
    const float dead = is_trigger(h.axis) ? kTriggerDeadZone : kStickDeadZone;
    return travel > dead ? travel : 0.0f;
}

bool Input::held(const Binding& b, bool previous) const {
    const auto& keys = previous ? previous_ : keys_;
    const auto& pad = previous ? pad_previous_ : pad_;
    for (Key k : b.keys)
        if (keys[index(k)]) return true;
    for (auto& p : b.pad) {
        if (p.kind == PadInput::Kind::Button ? pad[pad_index(p.button)] : half_axis(p.half, previous) > kAxisPressed)
            return true;
    }
    return false;
}

// The strongest pad input wins rather than the sum, and a held button counts as full travel. Keys
// are left to keyboard_target.
float Input::analog(const Binding& b) const {
    float v = 0;
    for (auto& p : b.pad) {
        if (p.kind == PadInput::Kind::Button)
            v = std::max(v, pad_[pad_index(p.button)] ? 1.0f : 0.0f);
        else
            v = std::max(v, half_axis(p.half, false));
    }
    return v;
}

// Gives -1, 0 or 1; opposite keys held together cancel out.
float Input::keyboard_target(int axis) const {
    float t = 0;
    if (const Binding* plus = map_.find(kAxisControls[axis][0]))
        if (std::any_of(plus->keys.begin(), plus->keys.end(), [&](Key k) { return get_key(k); })) t += 1;
    if (const Binding* minus = map_.find(kAxisControls[axis][1]))
        if (std::any_of(minus->keys.begin(), minus->keys.end(), [&](Key k) { return get_key(k); })) t -= 1;
    return t;
}

float Input::analog_target(int axis) const {
    const Binding* plus = map_.find(kAxisControls[axis][0]);
    const Binding* minus = map_.find(kAxisControls[axis][1]);
    return (plus ? analog(*plus) : 0.0f) - (minus ? analog(*minus) : 0.0f);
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
        // The last step lands exactly on the target instead of swinging around it. At 1/60 s a
        // step is 0.05, so 0 to 1 takes about 20 frames.
        a.value = std::abs(d) <= step ? target : a.value + (d > 0 ? step : -step);
    }
}

const Input::Axis* Input::axis(std::string_view name, int* which) const {
    if (name == "Horizontal") *which = 0;
    else if (name == "Vertical") *which = 1;
    else {
        note_unknown(name, "axis");
        return nullptr;
    }
    return &axes_[*which];
}

float Input::get_axis(std::string_view name) const {
    int i = 0;
    const Axis* a = axis(name, &i);
    if (!a) return 0;
    if (a->override_value) return *a->override_value;
    const float pad = analog_target(i);
    // The larger deflection wins, keeping its sign: keys at 0.3 and stick at -0.5 give -0.5. A tie
    // goes to the keyboard.
    return std::abs(pad) > std::abs(a->value) ? pad : a->value;
}

float Input::get_axis_raw(std::string_view name) const {
    int i = 0;
    const Axis* a = axis(name, &i);
    if (!a) return 0;
    if (a->override_value) return *a->override_value;
    const float pad = analog_target(i);
    // Takes the key state directly, skipping the ramp of update_axes.
    const float keys = keyboard_target(i);
    return std::abs(pad) > std::abs(keys) ? pad : keys;
}

bool Input::get_button(std::string_view name) const {
    const Binding* b = control(name);
    return b && held(*b, false);
}

// The edge is that of the whole control: pressing a second bound key while the first is held is no
// new press.
bool Input::get_button_down(std::string_view name) const {
    const Binding* b = control(name);
    return b && held(*b, false) && !held(*b, true);
}

void Input::set_key(Key k, bool down) {
    // A consumed key ignores repeated downs; its release ends that, and the next press counts
    // again.
    if (consumed_[index(k)]) {
        if (down) return;
        consumed_[index(k)] = false;
    }
    if (down && !keys_[index(k)]) last_device_ = InputDevice::Keyboard;
    keys_[index(k)] = down;
}

void Input::consume_key(Key k) {
    if (!keys_[index(k)]) return;
    keys_[index(k)] = false;
    // Clearing the previous state too keeps the key from looking released this frame.
    previous_[index(k)] = false;
    consumed_[index(k)] = true;
}

void Input::capture_pointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) {
            // Tested before the next line clears `down`: only a held pointer has a release to come
            // that pointer_up must swallow.
            if (p.down && std::find(captured_.begin(), captured_.end(), id) == captured_.end()) captured_.push_back(id);
            p.pressed = p.released = p.down = false;
        }
}

void Input::set_axis_override(std::string_view name, float value) {
    int i = 0;
    if (!axis(name, &i)) return;
    axes_[i].override_value = std::clamp(value, -1.0f, 1.0f);
}

void Input::set_pad_button(PadButton b, bool down) {
    if (b == PadButton::Count) return;
    if (down && !pad_[pad_index(b)]) last_device_ = InputDevice::Controller;
    pad_[pad_index(b)] = down;
}

void Input::set_pad_axis(PadAxis a, float value) {
    if (a == PadAxis::Count || !std::isfinite(value)) return;
    value = std::clamp(value, is_trigger(a) ? 0.0f : -1.0f, 1.0f);
    const float dead = is_trigger(a) ? kTriggerDeadZone : kStickDeadZone;
    // Only leaving the dead zone changes the device, so a drifting stick does not take over from
    // the keyboard.
    if (std::abs(value) > dead && std::abs(pad_axes_[axis_index(a)]) <= dead) last_device_ = InputDevice::Controller;
    pad_axes_[axis_index(a)] = value;
}

// The previous state stays, so held controls still show a release this frame.
void Input::release_pad() {
    pad_.fill(false);
    pad_axes_.fill(0);
}

void Input::pointer_down(int id, Vec2 pos) {
    if (std::find(captured_.begin(), captured_.end(), id) != captured_.end()) {
        pointer_move(id, pos);
        return;
    }
    if (id == -1) last_device_ = InputDevice::Mouse;
    else if (is_finger(id)) last_device_ = InputDevice::Touch;
    for (auto& p : pointers_)
        if (p.id == id) {
            p.position = pos;
            // A repeated down for a held pointer is no new press.
            p.pressed = !p.down;
            p.down = true;
            return;
        }
    pointers_.push_back({id, pos, true, true, false});
}

void Input::pointer_move(int id, Vec2 pos) {
    for (auto& p : pointers_)
        if (p.id == id) {
            if (id == -1 && p.position != pos) last_device_ = InputDevice::Mouse;
            p.position = pos;
            return;
        }
    // Only id -1 can move before it is pressed; moves of other unknown ids are dropped.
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
            // An up without a down reports no release.
            p.released = p.down;
            p.down = false;
            return;
        }
}

// Consumed and captured marks go too, so later presses are not swallowed waiting for a release.
// Smoothed axes are not zeroed here; update_axes brings them back to 0.
void Input::release_all() {
    keys_.fill(false);
    consumed_.fill(false);
    captured_.clear();
    release_pad();
    for (auto& p : pointers_)
        if (p.down) {
            p.down = false;
            p.released = true;
        }
}

}  // namespace engine
