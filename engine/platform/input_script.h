#pragma once
// Scripted input: {"events": [...]}, each at a frame number.
//   {"frame": 60, "key": "PageUp", "state": "down"}        key down or up
//   {"frame": 60, "axis": "Vertical", "value": 1.0}        axis value held until changed
//   {"frame": 90, "click": "Canvas/Pause"}                 press and release at a widget's centre
//   {"frame": 90, "press": "Canvas/Forward"}, "release"    press or release alone
// (the widgets turn these into pointers where the widget is on the screen, see ui_system.h)
//   {"frame": 200, "message": {"object": "AndroidObj", "method": "AdSuccessCallBack", "arg": "1"}}
//   {"frame": 300, "focus": "lost"}                        the window loses focus
//   {"frame": 60, "pad": "South", "state": "down"}         a game-controller button down or up
//   {"frame": 60, "padAxis": "RightTrigger", "value": 1}   a controller axis, held until changed
//   {"frame": 60, "tilt": [0.3, 0, -0.95]}                 the accelerometer, in g
//   {"frame": 60, "touch": "down", "finger": 0, "at": [0.1, 0.9]}   a finger goes down, moves
//                                                          ("move") or goes up ("up"); "at" is a
//                                                          place on the screen, 0..1 across and down
//   {"frame": 60, "mouse": [0.5, 0.5]}                     the mouse moves there; with "state":
//                                                          "down" or "up", its button goes so there
//   {"frame": 60, "scroll": -1}                            mouse-wheel notches (negative: towards
//                                                          the player)

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/data_file.h"
#include "engine/core/input.h"

namespace engine {

class Engine;

class InputScript {
public:
    // A recorded ride may be long: an hour at 60 frames a second with a few events each.
    static constexpr JsonLimits kLimits{.max_bytes = size_t{32} << 20, .max_entries = 1'000'000};

    // Nullopt, with a logged error naming the file and the event, when the script is not valid.
    static std::optional<InputScript> load(const std::filesystem::path& file);
    static std::optional<InputScript> parse(const std::string& text, const std::string& label);

    // Applies the events of the engine's current frame.
    void apply(Engine& engine);
    bool finished(long long frame) const { return events_.empty() || frame > events_.back().frame; }
    long long last_frame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    struct Event {
        long long frame = 0;
        enum class Kind {
            Key, Axis, Click, Press, Release, Message, FocusLost, Pad, PadAxis, Tilt, Touch, Mouse, Scroll
        } kind = Kind::Key;
        Key key = Key::Space;
        PadButton pad = PadButton::South;
        engine::PadAxis pad_axis = engine::PadAxis::LeftX;
        enum class Touch { Down, Move, Up } touch = Touch::Down;  // also the mouse button's
        int finger = 0;
        Vec3 vector{0, 0, 0};  // tilt, or the place on the screen (x, y)
        bool down = false;
        std::string name;  // axis name, widget path, or message object
        float value = 0;
        std::string method, arg;
    };
    std::vector<Event> events_;  // sorted by frame, stable
    size_t next_ = 0;
};

}  // namespace engine

#include "engine/core/subsystem.h"

namespace engine {

// Plays an input script into the engine, frame by frame.
class InputScriptPlayer final : public Subsystem {
public:
    InputScriptPlayer(Engine& engine, InputScript script) : engine_(engine), script_(std::move(script)) {}
    void begin_frame() override { script_.apply(engine_); }
    const InputScript& script() const { return script_; }

private:
    Engine& engine_;
    InputScript script_;
};

}  // namespace engine
