#pragma once
// What the phone's activity hands the game between frames: touches, keys and the accelerometer, in
// Android's own terms (MotionEvent actions, KeyEvent codes, m/s² along the screen's axes). They
// arrive on the activity's UI thread and are queued; the game's thread takes them at the start of
// its next frame, where the desktop takes SDL's events.
//
// A frame sees at most one edge of each key and each finger: when a key goes down and up again (a
// quick tap of the back key) before the game runs a frame, the up waits for the frame after, so that
// the game sees the press at all. Everything queued behind it waits too, to keep the order.

#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"
#include "engine/core/input.h"

namespace phone {

// android.view.MotionEvent's action codes (getActionMasked()).
enum class TouchAction { Down = 0, Up = 1, Move = 2, Cancel = 3, PointerDown = 5, PointerUp = 6 };

// android.view.KeyEvent codes that the game reads.
namespace keycode {
inline constexpr int kBack = 4, kDpadUp = 19, kDpadDown = 20, kDpadLeft = 21, kDpadRight = 22, kDpadCenter = 23,
                     kA = 29, kD = 32, kK = 39, kS = 47, kW = 51, kShiftLeft = 59, kShiftRight = 60, kSpace = 62,
                     kEnter = 66, kPageUp = 92, kPageDown = 93, kButtonA = 96, kEscape = 111;
}

class ActivityInput {
public:
    // False for an action code the game does not know (it is dropped).
    bool touch(int action, int pointer_id, float x, float y);
    // False when the game does not use the key: the activity lets the system have it (volume keys).
    bool key(int key_code, bool down);
    // The accelerometer in m/s² along the screen's axes (x right, y up, z out of the screen), as
    // Android measures it: a phone lying flat reads (0, 0, +9.81).
    void tilt(float x, float y, float z);
    // The activity went to the background: at the next frame everything held lets go and the game
    // hears that it lost the player's attention, as when the desktop's window loses focus. What was
    // queued is dropped.
    void lose_focus();
    void clear();

    // The game's thread, at the start of a frame: hands over this frame's share.
    void apply(engine::Input& input);

private:
    struct Touch {
        TouchAction action;
        int id;
        engine::Vec2 at;
    };
    struct KeyPress {
        int code;
        bool down;
    };
    using Event = std::variant<Touch, KeyPress>;

    std::mutex mutex_;
    std::deque<Event> events_;
    std::optional<engine::Vec3> tilt_;
    bool focus_lost_ = false;
};

// Takes the activity's input at the start of every frame.
class ActivityInputDevice final : public engine::Subsystem {
public:
    ActivityInputDevice(engine::Input& input, ActivityInput& queue) : input_(input), queue_(queue) {}
    void begin_frame() override { queue_.apply(input_); }

private:
    engine::Input& input_;
    ActivityInput& queue_;
};

}  // namespace phone
