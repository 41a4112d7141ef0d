#pragma once
// What the player does this frame: keys, the named axes "Horizontal" and "Vertical", the button
// "Jump", pointers and touches for the widgets, the device's tilt. The platform fills it (the window
// from its devices, an input script from its events); the components only read.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/input_map.h"
#include "engine/core/math.h"

namespace engine {

// A pointer: the mouse (id -1) or one finger. Positions in window pixels, origin top left.
struct Pointer {
    int id = -1;
    Vec2 position{0, 0};
    bool down = false;      // held
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

// A widget event from an input script: a press and release where the widget at an object path is on
// the screen (the widget system makes a pointer of it).
struct WidgetEvent {
    enum class Kind { Click, Press, Release } kind = Kind::Click;
    std::string path;
};

// The kind of device the player used last: the game shows touch controls to a player who touches,
// and a focus frame to one who moves through menus with keys or a controller.
enum class InputDevice { None, Keyboard, Mouse, Touch, Controller };

class Input {
public:
    Input();

    // --- reading -----------------------------------------------------------------------------------
    bool get_key(Key k) const { return keys_[index(k)]; }
    bool get_key_down(Key k) const { return keys_[index(k)] && !previous_[index(k)]; }
    bool get_key_up(Key k) const { return !keys_[index(k)] && previous_[index(k)]; }
    // Smoothed as keyboard axes are: -1..1. A controller's stick or triggers give their own value
    // when it is the larger. Unknown names read 0 and are logged once.
    float get_axis(std::string_view name) const;
    float get_axis_raw(std::string_view name) const;
    // A named control (see InputMap) held, or gone down this frame. Unknown names read false and
    // are logged once.
    bool get_button(std::string_view name) const;
    bool get_button_down(std::string_view name) const;

    bool get_pad_button(PadButton b) const { return pad_[pad_index(b)]; }
    float get_pad_axis(PadAxis a) const { return pad_axes_[axis_index(a)]; }

    const std::vector<Pointer>& pointers() const { return pointers_; }
    // Mouse-wheel notches this frame: positive away from the player (scroll up), negative towards.
    float scroll() const { return scroll_; }
    // The device's acceleration in g; desktops have none and read (0, 0, 0).
    Vec3 acceleration() const { return acceleration_; }
    bool has_accelerometer() const { return has_accelerometer_; }
    // The program lost the player's attention this frame (its window lost focus, the phone's activity
    // went to the background).
    bool focus_lost() const { return focus_lost_; }
    InputDevice last_device() const { return last_device_; }

    InputMap& map() { return map_; }
    const InputMap& map() const { return map_; }
    // What a script set, as it set it (a recording of the frame's input reads it).
    std::optional<float> axis_override(int axis) const { return axes_[axis & 1].override_value; }
    // The widget events pushed since the frame began, taken or not.
    const std::vector<WidgetEvent>& widget_events_this_frame() const { return widget_events_fed_; }

    // --- feeding -----------------------------------------------------------------------------------
    // Start of a frame: edges of the last frame are forgotten.
    void begin_frame();
    // After the devices and the script have spoken: the axes move towards their targets.
    void update_axes(float unscaled_dt);
    void set_key(Key k, bool down);
    // A scripted axis value holds until the script sets another.
    void set_axis_override(std::string_view name, float value);
    void set_pad_button(PadButton b, bool down);
    void set_pad_axis(PadAxis a, float value);  // clamped: sticks -1..1 (up positive), triggers 0..1
    // A controller went away: whatever it held lets go.
    void release_pad();
    void pointer_down(int id, Vec2 pos);
    void pointer_move(int id, Vec2 pos);
    void pointer_up(int id, Vec2 pos);
    void add_scroll(float notches) { scroll_ += notches; }
    void set_acceleration(Vec3 a, bool present) { acceleration_ = a; has_accelerometer_ = present; }
    void release_all();
    void lose_focus() { focus_lost_ = true; }

    void push_widget_event(WidgetEvent e) {
        widget_events_fed_.push_back(e);
        widget_events_.push_back(std::move(e));
    }
    std::vector<WidgetEvent> take_widget_events() { return std::exchange(widget_events_, {}); }

    // --- overlays ----------------------------------------------------------------------------------
    // What an overlay over the game (the desktop host's ads) takes reaches nothing under it. A
    // consumed key reads as up until it is let go; a captured pointer loses this frame's press and,
    // while it is held, is not down for anyone until it goes up.
    void consume_key(Key k);
    void capture_pointer(int id);

    // Ids of pointers that are fingers on a touch screen (an input script's touches among them): the
    // mouse is -1, and the widgets' scripted clicks and presses use ids from kScriptedPointers up.
    static constexpr int kScriptedPointers = 0x40000000;
    static bool is_finger(int id) { return id >= 0 && id < kScriptedPointers; }

private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static size_t pad_index(PadButton b) { return static_cast<size_t>(b); }
    static size_t axis_index(PadAxis a) { return static_cast<size_t>(a); }
    struct Axis {
        float value = 0;
        std::optional<float> override_value;
    };
    // `previous`: as it stood at the end of the last frame.
    bool held(const Binding& b, bool previous) const;
    float half_axis(const HalfAxis& h, bool previous) const;
    // The analog travel of a binding's controller axes, 0..1.
    float analog(const Binding& b) const;
    float keyboard_target(int axis) const;
    float analog_target(int axis) const;
    const Axis* axis(std::string_view name, int* which) const;
    const Binding* control(std::string_view name) const;
    void note_unknown(std::string_view name, const char* what) const;

    InputMap map_;
    std::array<bool, static_cast<size_t>(Key::Count)> keys_{};
    std::array<bool, static_cast<size_t>(Key::Count)> previous_{};
    std::array<bool, static_cast<size_t>(Key::Count)> consumed_{};
    std::vector<int> captured_;
    std::array<Axis, 2> axes_{};  // 0 Horizontal, 1 Vertical
    std::array<bool, static_cast<size_t>(PadButton::Count)> pad_{};
    std::array<bool, static_cast<size_t>(PadButton::Count)> pad_previous_{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> pad_axes_{};
    std::array<float, static_cast<size_t>(PadAxis::Count)> pad_axes_previous_{};
    std::vector<Pointer> pointers_;
    std::vector<WidgetEvent> widget_events_;
    std::vector<WidgetEvent> widget_events_fed_;  // this frame's, for a recording
    float scroll_ = 0;
    Vec3 acceleration_{0, 0, 0};
    bool has_accelerometer_ = false;
    bool focus_lost_ = false;
    InputDevice last_device_ = InputDevice::None;
    mutable std::vector<std::string> unknown_logged_;
};

}  // namespace engine
