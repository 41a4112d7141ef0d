#pragma once
// The game as the phone's activity drives it: started with a data folder and the screen's size, one
// frame at a time from the thread that draws, paused and resumed with the activity, fed touches,
// keys and the accelerometer from the UI thread, stopped when the activity goes. The host it talks
// to is the activity itself, through the Java bridge.
//
// Any thread may call in. Frames, start and stop are taken one at a time; input only queues, so
// the UI thread never waits for a frame. Host reports run on the thread that runs the frames.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "phone/activity_input.h"

namespace phone {

class PhoneGame {
public:
    using HostFactory = std::function<std::unique_ptr<engine::Host>(engine::Engine&)>;

    // The one game of the process (an activity drives one game at a time), talking to the activity
    // through the Java bridge.
    static PhoneGame& instance();
    // A game with another host (tests without a JVM).
    explicit PhoneGame(HostFactory host) : host_(std::move(host)) {}

    // Starts the game on the content in `data_folder` for a screen of `width` x `height` pixels.
    // `args` are the desktop program's options (a scene, a trace, --fps, --frames, --headless for no
    // audio device; --data is the data folder's); the phone never opens a window and its host is
    // always the activity. False, with the reason logged, when the game is running already or cannot
    // start.
    bool start(const std::string& data_folder, int width, int height, const std::vector<std::string>& args);
    // One frame that took `seconds` of real time; 0 or less: the time since the last frame (or since
    // start or resume). While paused nothing runs. False once the game is over (the player quit,
    // or the frames that --frames asked for have run) or when it is not running.
    bool frame(float seconds);
    // The activity has gone to the background and back. At the next frame held touches and keys let
    // go and the game hears that it lost the player's attention (a level pauses), as on the desktop
    // when the window loses focus; the time spent paused does not reach the game.
    void pause();
    void resume();
    bool touch(int action, int pointer_id, float x, float y) { return input_.touch(action, pointer_id, x, y); }
    bool key(int key_code, bool down) { return input_.key(key_code, down); }
    void tilt(float x, float y, float z) { input_.tilt(x, y, z); }
    // Ends the game; the desktop program's exit code for the run (0, or 1 when its trace could not be
    // written whole).
    int stop();

    bool running() const;

private:
    using Clock = std::chrono::steady_clock;

    bool over() const;  // with the mutex held

    HostFactory host_;
    mutable std::mutex mutex_;
    std::unique_ptr<engine::Engine> engine_;
    app::Running running_;  // after the engine: the trace goes first
    app::Options options_;
    long long frames_run_ = 0;
    ActivityInput input_;
    bool paused_ = false;
    Clock::time_point last_frame_{};
};

}  // namespace phone
