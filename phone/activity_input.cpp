#include "phone/activity_input.h"

#include <cmath>
#include <set>
#include <utility>

namespace phone {

namespace {

using engine::Key;

// What an Android key is to the game.
std::optional<Key> key_for(int code) {
    switch (code) {
        case keycode::kBack:
        case keycode::kEscape: return Key::Escape;  // the back key is the desktop's Escape
        case keycode::kDpadUp: return Key::Up;
        case keycode::kDpadDown: return Key::Down;
        case keycode::kDpadLeft: return Key::Left;
        case keycode::kDpadRight: return Key::Right;
        case keycode::kDpadCenter:
        case keycode::kEnter: return Key::Return;
        case keycode::kSpace:
        case keycode::kButtonA: return Key::Space;  // brake, as the controller's south button is
        case keycode::kPageUp: return Key::PageUp;
        case keycode::kPageDown: return Key::PageDown;
        case keycode::kShiftLeft: return Key::LeftShift;
        case keycode::kShiftRight: return Key::RightShift;
        case keycode::kW: return Key::W;
        case keycode::kA: return Key::A;
        case keycode::kS: return Key::S;
        case keycode::kD: return Key::D;
        case keycode::kK: return Key::K;
        default: return std::nullopt;
    }
}

bool known_action(int action) {
    switch (static_cast<TouchAction>(action)) {
        case TouchAction::Down:
        case TouchAction::Up:
        case TouchAction::Move:
        case TouchAction::Cancel:
        case TouchAction::PointerDown:
        case TouchAction::PointerUp: return true;
    }
    return false;
}

bool finite(float v) { return std::isfinite(v); }

// A cancelled gesture lets go far off the screen, so that no button under it counts a click.
constexpr engine::Vec2 kNowhere{-1e6f, -1e6f};

constexpr float kStandardGravity = 9.80665f;

}  // namespace

bool ActivityInput::touch(int action, int pointer_id, float x, float y) {
    if (!known_action(action) || pointer_id < 0 || !finite(x) || !finite(y)) return false;
    std::lock_guard lock(mutex_);
    events_.push_back(Touch{static_cast<TouchAction>(action), pointer_id, {x, y}});
    return true;
}

bool ActivityInput::key(int key_code, bool down) {
    if (!key_for(key_code)) return false;
    std::lock_guard lock(mutex_);
    events_.push_back(KeyPress{key_code, down});
    return true;
}

void ActivityInput::tilt(float x, float y, float z) {
    if (!finite(x) || !finite(y) || !finite(z)) return;
    std::lock_guard lock(mutex_);
    // The game reads gravity in g, pointing down: the sensor measures the push that holds the phone up.
    tilt_ = engine::Vec3{-x, -y, -z} / kStandardGravity;
}

void ActivityInput::lose_focus() {
    std::lock_guard lock(mutex_);
    events_.clear();
    focus_lost_ = true;
}

void ActivityInput::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    tilt_.reset();
    focus_lost_ = false;
}

void ActivityInput::apply(engine::Input& input) {
    std::lock_guard lock(mutex_);
    if (std::exchange(focus_lost_, false)) {
        input.release_all();
        input.lose_focus();
    }
    if (tilt_) input.set_acceleration(*tilt_, true);

    // Keys and fingers that have had their edge in this frame.
    std::set<int> keys, fingers;
    while (!events_.empty()) {
        const Event& ev = events_.front();
        if (auto* k = std::get_if<KeyPress>(&ev)) {
            const Key key = *key_for(k->code);
            if (input.get_key(key) != k->down) {
                if (!keys.insert(static_cast<int>(key)).second) break;  // its second edge: next frame
                input.set_key(key, k->down);
            }
        } else {
            const auto& t = std::get<Touch>(ev);
            const bool goes_down = t.action == TouchAction::Down || t.action == TouchAction::PointerDown;
            const bool goes_up = t.action == TouchAction::Up || t.action == TouchAction::PointerUp ||
                                 t.action == TouchAction::Cancel;
            if ((goes_down || goes_up) && !fingers.insert(t.id).second) break;
            if (goes_down)
                input.pointer_down(t.id, t.at);
            else if (goes_up)
                input.pointer_up(t.id, t.action == TouchAction::Cancel ? kNowhere : t.at);
            else
                input.pointer_move(t.id, t.at);
        }
        events_.pop_front();
    }
}

}  // namespace phone
