/*
 * Decides in each update whether the player rides by touch, and from that whether the controls
 * show and which control mode the bike reads. The order matters: notice_devices() sets
 * touch_used_, show() sets shown_, and the control mode is worked out from both. Only then does
 * steer() turn the tilt or the wheel into steering, and only in touch mode. Widgets are refreshed
 * even without a bike; the steps that write to the bike are skipped until there is one.
 */
#include "game/vehicle/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/controls.h"
#include "game/common/play_settings.h"
#include "game/vehicle/bike_control.h"

namespace game {

engine::Ref<BikeTouchControls> BikeTouchControls::instance;

namespace {

// The buttons case leaves the switch for the last return, so a value outside the enum gets a label
// as well.
const char* steering_name(TouchSteering s) {
    switch (s) {
        case TouchSteering::tilt: return "STEER: TILT";
        case TouchSteering::wheel: return "STEER: WHEEL";
        case TouchSteering::buttons: break;
    }
    return "STEER: BUTTONS";
}

// Riding with keys or a controller: the axes, the hand brake or the boost.
bool rides_by_keys(const engine::Input& in) {
    return in.get_axis_raw("Horizontal") != 0 || in.get_axis_raw("Vertical") != 0 ||
           in.get_button(controls::kHandBrake) || in.get_button(controls::kBoost);
}

// Must run before controlMode is overwritten: brake and shift are cleared only while the bike is
// still in touch mode, and are left alone when it comes from another mode.
void clear_touch_inputs(BikeControl& bike) {
    bike.accelFwd = bike.accelBack = bike.steerAmount = 0;
    if (bike.controlMode == ControlMode::touch) bike.brake = bike.shift = false;
}

}  // namespace

void BikeTouchControls::awake() {
    instance.reset(this);
    instance.set_label("BikeTouchControls.instance");
    controls.set_label("BikeTouchControls.controls");
}

// Another instance may have taken over the reference in its awake() by now; the check keeps this
// one from wiping it.
void BikeTouchControls::on_destroy() {
    if (instance.get() == this) instance.reset();
}

void BikeTouchControls::gear_up() {
    if (auto* bike = BikeControl::instance.get()) bike->ShiftUp();
}

void BikeTouchControls::gear_down() {
    if (auto* bike = BikeControl::instance.get()) bike->ShiftDown();
}

void BikeTouchControls::notice_devices() {
    const engine::Input& in = object().engine().input();
    bool touched = std::any_of(in.pointers().begin(), in.pointers().end(),
                               [](const engine::Pointer& p) { return p.pressed && engine::Input::is_finger(p.id); });
    // Catches a control pressed by a pointer that is not a finger, such as a mouse. The buttons
    // are searched only while they show and no finger has been found.
    if (!touched && shown_)
        for (auto* b : controls->get_components_in_children<engine::Button>())
            touched = touched || b->pressed();
    // Touch wins when both happen in one frame. With neither, the last answer stands, so lifting
    // the finger does not hide the controls.
    if (touched)
        touch_used_ = true;
    else if (rides_by_keys(in))
        touch_used_ = false;
}

// shown_ starts as true before anything has been applied to the scene. first_ lets the first call
// through, so that controls saved as inactive still get switched on.
void BikeTouchControls::show(bool on) {
    if (on == shown_ && !first_) return;
    first_ = false;
    shown_ = on;
    controls->set_active(on);
}

void BikeTouchControls::update() {
    notice_devices();
    const settings::TouchControls setting = settings::play().touch_controls;
    show(settings::touch_device() || setting == settings::TouchControls::Always ||
         (setting == settings::TouchControls::Auto && touch_used_));

    if (auto* b = steerButtons.get()) b->set_active(steering == TouchSteering::buttons);
    if (auto* w = wheel.get()) w->object().set_active(steering == TouchSteering::wheel);
    if (auto* hint = tiltHint.get()) hint->set_active(steering == TouchSteering::tilt);
    if (auto* label = modeLabel.get()) label->text = steering_name(steering);

    BikeControl* bike = BikeControl::instance.get();
    if (auto* gears = gearButtons.get()) gears->set_active(bike && !bike->bikeSetting.automaticGear);
    if (!bike) return;
    // Visible controls are not enough for touch mode: on a phone ridden with a controller they
    // stay on screen while the bike reads simple mode. A finger on the screen is not enough either
    // when the setting hides them.
    const ControlMode mode = shown_ && touch_used_ ? ControlMode::touch : ControlMode::simple;
    if (mode != bike->controlMode) {
        // Whatever a finger held when the controls went away must not drive the bike later.
        clear_touch_inputs(*bike);
        bike->controlMode = mode;
    }
    // A steering button held while the mode changed would otherwise keep its side.
    if (steering != last_steering_) bike->steerAmount = 0;
    // Reached only with a bike, so a steering change made while there was none still clears the
    // steering of the next one.
    last_steering_ = steering;
    if (mode == ControlMode::touch) steer(*bike);
}

void BikeTouchControls::steer(BikeControl& bike) {
    const engine::Input& in = object().engine().input();
    // The grip is updated in each steering mode but is given a wheel only in wheel mode. Unscaled
    // time keeps its motion independent of the game's time scale.
    const float turn = grip_.update(steering == TouchSteering::wheel ? wheel.get() : nullptr, in.pointers(),
                                    wheelMaximumAngle, engine::Time::unscaled_delta_time());
    if (auto* w = wheel.get())
        if (auto* image = w->get_component<engine::Image>()) image->rotation = turn;
    switch (steering) {
        case TouchSteering::tilt: {
            float x = in.has_accelerometer() ? in.acceleration().x : 0.0f;
            // The dead zone is subtracted, not just cut out, so steering grows from 0 at its edge
            // without a jump. With the defaults, 0.02 g gives 0, 0.23 g gives 0.20 * 2.5 = 0.5,
            // and -0.63 g gives -1.5, clamped to -1.
            x = std::abs(x) <= tiltDeadZone ? 0.0f : x - std::copysign(tiltDeadZone, x);
            bike.steerAmount = std::clamp(x * tiltSensitivity, -1.0f, 1.0f);
            break;
        }
        case TouchSteering::wheel:
            // A turn of 67.5 degrees out of 135 steers 0.5. A maximum of 0 gives no steering
            // instead of a division by zero.
            bike.steerAmount = wheelMaximumAngle > 0 ? turn / wheelMaximumAngle : 0.0f;
            break;
        case TouchSteering::buttons: break;  // the left and right buttons write it
    }
}

ENGINE_REGISTER_COMPONENT(BikeTouchControls) {
    type.field("controls", &BikeTouchControls::controls)
        .field("steerButtons", &BikeTouchControls::steerButtons)
        .field("wheel", &BikeTouchControls::wheel)
        .field("tiltHint", &BikeTouchControls::tiltHint)
        .field("modeLabel", &BikeTouchControls::modeLabel)
        .field("gearButtons", &BikeTouchControls::gearButtons)
        .field("tiltSensitivity", &BikeTouchControls::tiltSensitivity)
        .field("tiltDeadZone", &BikeTouchControls::tiltDeadZone)
        .field("wheelMaximumAngle", &BikeTouchControls::wheelMaximumAngle)
        .field("steering", &BikeTouchControls::steering)
        .property<bool>("shown", [](const BikeTouchControls& t) { return t.shown(); },
                        [](BikeTouchControls&, const bool&) {
                            throw engine::FieldError("shown follows the player's devices and setting");
                        })
        .method("gear_up", &BikeTouchControls::gear_up)
        .method("gear_down", &BikeTouchControls::gear_down);
}

}  // namespace game
