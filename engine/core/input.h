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

#include "engine/core/math.h"

namespace engine {

enum class Key {
    Escape, Space, Return, Backspace, Tab,
    LeftShift, RightShift, LeftControl, RightControl,
    Left, Right, Up, Down, PageUp, PageDown, Home, End,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// "Escape", "PageUp", "LeftShift", "K", "Space", "Left", ... ; nullopt for an unknown name.
std::optional<Key> key_from_name(std::string_view name);
const char* key_name(Key key);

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

class Input {
public:
    // --- reading -----------------------------------------------------------------------------------
    bool get_key(Key k) const { return keys_[index(k)]; }
    bool get_key_down(Key k) const { return keys_[index(k)] && !previous_[index(k)]; }
    bool get_key_up(Key k) const { return !keys_[index(k)] && previous_[index(k)]; }
    // Smoothed as keyboard axes are: -1..1. Unknown names read 0 and are logged once.
    float get_axis(std::string_view name) const;
    float get_axis_raw(std::string_view name) const;
    bool get_button(std::string_view name) const;
    bool get_button_down(std::string_view name) const;

    const std::vector<Pointer>& pointers() const { return pointers_; }
    // The device's acceleration in g; desktops have none and read (0, 0, 0).
    Vec3 acceleration() const { return acceleration_; }
    bool has_accelerometer() const { return has_accelerometer_; }
    // The program lost the player's attention this frame (its window lost focus, the phone's activity
    // went to the background).
    bool focus_lost() const { return focus_lost_; }

    // --- feeding -----------------------------------------------------------------------------------
    // Start of a frame: edges of the last frame are forgotten.
    void begin_frame();
    // After the devices and the script have spoken: the axes move towards their targets.
    void update_axes(float unscaled_dt);
    void set_key(Key k, bool down);
    // A scripted axis value holds until the script sets another.
    void set_axis_override(std::string_view name, float value);
    void set_stick(int axis, float value);  // game-controller left stick: 0 x, 1 y (up positive)
    void set_controller_button(int button, bool down);  // 0 = south face button (Jump)
    void pointer_down(int id, Vec2 pos);
    void pointer_move(int id, Vec2 pos);
    void pointer_up(int id, Vec2 pos);
    void set_acceleration(Vec3 a, bool present) { acceleration_ = a; has_accelerometer_ = present; }
    void release_all();
    void lose_focus() { focus_lost_ = true; }

    void push_widget_event(WidgetEvent e) { widget_events_.push_back(std::move(e)); }
    std::vector<WidgetEvent> take_widget_events() { return std::exchange(widget_events_, {}); }

    // --- overlays ----------------------------------------------------------------------------------
    // What an overlay over the game (the desktop host's ads) takes reaches nothing under it. A
    // consumed key reads as up until it is let go; a captured pointer loses this frame's press and,
    // while it is held, is not down for anyone until it goes up.
    void consume_key(Key k);
    void capture_pointer(int id);

private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    struct Axis {
        float value = 0;
        std::optional<float> override_value;
    };
    float keyboard_target(int axis) const;
    const Axis* axis(std::string_view name, int* which) const;

    std::array<bool, static_cast<size_t>(Key::Count)> keys_{};
    std::array<bool, static_cast<size_t>(Key::Count)> previous_{};
    std::array<bool, static_cast<size_t>(Key::Count)> consumed_{};
    std::vector<int> captured_;
    std::array<Axis, 2> axes_{};  // 0 Horizontal, 1 Vertical
    std::array<float, 2> stick_{};
    bool jump_button_ = false, jump_button_previous_ = false;
    std::vector<Pointer> pointers_;
    std::vector<WidgetEvent> widget_events_;
    Vec3 acceleration_{0, 0, 0};
    bool has_accelerometer_ = false;
    bool focus_lost_ = false;
    mutable std::vector<std::string> unknown_logged_;
};

}  // namespace engine
