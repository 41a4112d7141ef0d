#pragma once
// A run's input, kept as it is played so that the run can be played again: each frame, once every
// device, the input script and the autopilot have spoken, what changed since the last frame is kept
// as events of the input-script format (input_script.h), with the frame's time.
//
// A replay is an input script with a head that says how to start the run again:
//   {"replay": {"version": 1, "scene": "Level1", "vehicle": 3, "frames": 612, "fps": 60},
//    "events": [{"frame": 7, "padAxis": "LeftY", "value": 1}, ...]}
// "fps" for a run at a fixed frame time; a run at the display's pace gives each frame's time instead,
// "frame_times": [0.0166, ...] (seconds, from frame 1). Played from the start of the scene with the
// same vehicle, the same frame times and these events, the run is the same step for step.
//
// Kept: keys, the scripted axes and widget events, the controller's buttons and axes, the tilt,
// touches, the mouse's button and wheel (places as fractions of the screen), the loss of focus and
// the messages delivered to the game (the host's reports). The keyboard axes' smoothing and the keys held before a scene's start
// are state no event carries: a replay of a scene presses again at its first frame whatever was held.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/subsystem.h"

namespace engine {

class Engine;

// How a replay starts its run again.
struct ReplayHead {
    std::string scene;
    int vehicle = 0;
    long long frames = 0;       // the frames it was recorded for
    std::optional<float> fps;   // a fixed frame rate, or
    std::vector<float> frame_times;  // each frame's time, from frame 1
};
// The head of the replay in `file`; nullopt with `error` set for a file that is not a replay.
std::optional<ReplayHead> read_replay_head(const std::filesystem::path& file, std::string* error);

class InputRecorder final : public Subsystem {
public:
    explicit InputRecorder(Engine& engine) : engine_(engine) {}

    // A run at a fixed frame time is replayed at that rate; otherwise each frame's time is kept.
    void set_fixed_fps(std::optional<float> fps) { fps_ = fps; }

    void begin_frame() override;
    void scene_loaded() override;

    // The replay of frames `first` to `last` (the engine's frame numbers), which began in `scene`
    // with `vehicle`: its frames count from 1 at `first`. `first` is 1 (the whole run) or the first
    // frame of the running scene, whose held input is pressed again at its frame 1.
    std::string replay(const std::string& scene, int vehicle, long long first, long long last) const;
    // The first frame of the running scene.
    long long scene_first_frame() const { return scene_first_; }

private:
    struct Held {
        std::array<bool, static_cast<size_t>(Key::Count)> keys{};
        std::array<std::optional<float>, 2> axes{};
        std::array<bool, static_cast<size_t>(PadButton::Count)> pad{};
        std::array<float, static_cast<size_t>(PadAxis::Count)> pad_axes{};
        std::optional<Vec3> tilt;
        float scroll = 0;
        std::vector<WidgetEvent> widgets;  // this frame's
        std::vector<Pointer> pointers;     // the devices' (not the widgets' scripted ones)
        std::array<std::optional<int>, 10> fingers{};  // the pointer each finger of the replay stands for
    };
    struct Event {
        long long frame;
        nlohmann::ordered_json fields;
    };
    static Held sample(const Input& in);
    // The events that take `was` to `now`; `now` takes over the fingers of `was`.
    static void changes(const Held& was, Held& now, Vec2 screen, std::vector<nlohmann::ordered_json>* out);

    Engine& engine_;
    std::optional<float> fps_;
    Held held_;                // as of the last frame
    Held held_at_scene_;       // as the running scene began
    long long scene_first_ = 1;
    std::vector<Event> events_;
    std::vector<float> frame_times_;  // frame_times_[f - 1] is frame f's
};

}  // namespace engine
