#pragma once
// The on-screen controls of a level: whether they show, how the player steers with them (the left
// and right buttons, the device's tilt, or a wheel on the screen to drag) and which control mode the
// current bike reads. The throttle, brake and boost buttons write the bike through SmoothFollow's
// handlers; the tilt and the wheel are turned into its steering here.
//
// A phone always shows them. On a desktop the player's setting decides: always, never, or (the
// default) while the player rides by touch: a finger on the screen or a press of one of the controls
// shows them and puts the bike in touch mode, and riding with keys or a controller hides them again.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/common/wheel_grip.h"

namespace game {

class BikeControl;

enum class TouchSteering : int { buttons = 0, tilt = 1, wheel = 2 };

class BikeTouchControls final : public engine::Component {
    ENGINE_COMPONENT(BikeTouchControls)
public:
    // The controls of the loaded level.
    static engine::Ref<BikeTouchControls> instance;

    // --- scene fields ----------------------------------------------------------------------------
    engine::Ref<engine::SceneObject> controls;      // everything that shows and hides together
    engine::Ref<engine::SceneObject> steerButtons;  // the left and right buttons, shown in buttons mode
    engine::Ref<engine::RectTransform> wheel;       // the steering wheel, shown in wheel mode
    engine::Ref<engine::SceneObject> tiltHint;      // shown in tilt mode; may be absent
    engine::Ref<engine::Text> modeLabel;            // names the steering mode on its switch; may be absent
    engine::Ref<engine::SceneObject> gearButtons;   // shown with a manual gearbox; may be absent
    float tiltSensitivity = 2.5f;   // steering per g of sideways tilt (full lock at 0.4 g, about 24 degrees)
    float tiltDeadZone = 0.03f;     // g of tilt that steer nothing, so a phone held still rides straight
    float wheelMaximumAngle = 135;  // degrees the wheel turns for full lock

    // --- state -------------------------------------------------------------------------------------
    TouchSteering steering = TouchSteering::buttons;

    bool shown() const { return shown_; }
    bool riding_by_touch() const { return touch_used_; }
    float wheel_angle() const { return grip_.angle(); }

    // The gear buttons of a manual gearbox.
    void gear_up();
    void gear_down();

    void awake() override;
    void update() override;
    void on_destroy() override;

private:
    void notice_devices();
    void show(bool on);
    void steer(BikeControl& bike);

    bool touch_used_ = false;
    bool shown_ = true;
    bool first_ = true;
    TouchSteering last_steering_ = TouchSteering::buttons;
    WheelGrip grip_;
};

}  // namespace game
