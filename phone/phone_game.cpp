/*
 * Owns the one game that the activity runs, from start() through repeated frame() calls to stop().
 * A non-null engine_ is the mark of a running game: start() refuses to replace it, and the other
 * calls do nothing without it. The methods that change the game hold mutex_, so calls from
 * different threads take turns. Input takes its own path: it waits in input_ until the device
 * installed by start() hands it to the engine at the beginning of a frame.
 */
#include "phone/phone_game.h"

#include <exception>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/jni_host.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace phone {

namespace {

#ifdef __ANDROID__
// The phone has no terminal: the log goes to logcat under the game's name.
void log_to_logcat() {
    // The static makes the listener register once, however often start() is called; otherwise each
    // restart would print every line one more time.
    static const int listener = engine::log::add_listener([](const engine::LogLine& line) {
        const int priority = line.level == engine::LogLevel::Error     ? ANDROID_LOG_ERROR
                             : line.level == engine::LogLevel::Warning ? ANDROID_LOG_WARN
                                                                       : ANDROID_LOG_INFO;
        __android_log_write(priority, "MotoCourse", line.text.c_str());
    });
    (void)listener;
}
#endif

}  // namespace

PhoneGame& PhoneGame::instance() {
    // Never destroyed: at process exit the JVM may be gone already, and a game the activity did not
    // stop would release its Java handles into it.
    static PhoneGame* game = new PhoneGame([](engine::Engine& e) { return std::make_unique<engine::JniHost>(e); });
    return *game;
}

bool PhoneGame::start(const std::string& data_folder, int width, int height, const std::vector<std::string>& args) {
#ifdef __ANDROID__
    log_to_logcat();
#endif
    std::lock_guard lock(mutex_);
    if (engine_) {
        engine::log::error("phone: the game is running already; stop it before starting it again");
        return false;
    }
    if (data_folder.empty()) {
        engine::log::error("phone: no data folder to start the game from");
        return false;
    }
    if (width <= 0 || height <= 0) {
        engine::log::error("phone: a screen of " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels cannot show the game");
        return false;
    }

    std::vector<std::string> argv_text{"motocourse"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_text, so they are taken only once that vector
    // is complete: growing it later could move the strings.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    std::string error;
    auto options = app::parse_options(static_cast<int>(argv.size()), argv.data(), &error);
    if (!options) {
        engine::log::error("phone: " + (error.empty() ? std::string("--help and --version start no game") : error));
        return false;
    }
    // Set after parsing, so the activity's folder wins over one given among the options.
    options->data = data_folder;

    app::Platform platform;
    platform.windowless = true;
    platform.touch_screen = true;
    // The phone keeps no settings file of the desktop's kind.
    platform.keep_settings = false;
    platform.screen = engine::Vec2{static_cast<float>(width), static_cast<float>(height)};
    platform.host = host_;
    platform.input = [this](engine::Engine& e) { return std::make_unique<ActivityInputDevice>(e.input(), input_); };
    platform.say = [](const std::string& why) { engine::log::error("phone: " + why); };

    // Drops what was queued before this start, so that old touches do not reach the new game.
    input_.clear();
    engine_ = std::make_unique<engine::Engine>();
    std::optional<int> status;
    try {
        status = app::start_game(*engine_, *options, running_, platform);
    } catch (const std::exception& e) {
        engine::log::error(std::string("phone: the game could not start: ") + e.what());
        status = 1;
    }
    // Any status, even 0, means that there is no game to run frames for. The engine has to go, or
    // the next start() would be refused as a second game.
    if (status) {
        running_ = {};
        engine_.reset();
        return false;
    }
    options_ = std::move(*options);
    frames_run_ = 0;
    paused_ = false;
    // Counting starts here, so the loading time does not end up in the first frame's step.
    last_frame_ = Clock::now();
    return true;
}

// Takes no lock itself; frame() calls it with mutex_ held. A frame limit of 0 means no limit. With
// a limit of 300, the 300th frame is run and its call already returns false.
bool PhoneGame::over() const {
    return !engine_ || engine::Application::quit_requested() || (options_.frames > 0 && frames_run_ >= options_.frames) ||
           (running_.trace && !running_.trace->ok());
}

bool PhoneGame::frame(float seconds) {
    std::lock_guard lock(mutex_);
    if (over()) return false;
    // Still true, so the caller can go on calling during a pause without advancing the game.
    if (paused_) return true;
    const auto now = Clock::now();
    // Written as a negation so that NaN, like zero or a negative time, falls back to the measured
    // time. With a fixed rate neither counts: at 50 fps each step is 0.02 s.
    if (!(seconds > 0)) seconds = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    engine_->frame(options_.fps ? 1.0f / *options_.fps : seconds);
    ++frames_run_;
    return !over();
}

void PhoneGame::pause() {
    std::lock_guard lock(mutex_);
    if (!engine_ || paused_) return;
    paused_ = true;
    // Frames are skipped during the pause, so the held keys and fingers are let go in the first
    // frame after resume().
    input_.lose_focus();
    if (auto* audio = engine_->subsystem<engine::AudioSystem>()) audio->set_paused(true);
}

void PhoneGame::resume() {
    std::lock_guard lock(mutex_);
    if (!engine_ || !paused_) return;
    paused_ = false;
    // Without this, a minute in the background could become a single step of 60 s when the time is
    // measured here.
    last_frame_ = Clock::now();
    if (auto* audio = engine_->subsystem<engine::AudioSystem>()) audio->set_paused(false);
}

int PhoneGame::stop() {
    std::lock_guard lock(mutex_);
    if (!engine_) return 0;
    app::Platform platform;
    platform.say = [](const std::string& why) { engine::log::error("phone: " + why); };
    // The trace is finished while running_ and the engine still exist. A failure here gives 1;
    // stopping when no game runs gives 0.
    const int code = app::finish_trace(running_, platform) ? 0 : 1;
    running_ = {};
    engine_.reset();
    input_.clear();
    paused_ = false;
    return code;
}

bool PhoneGame::running() const {
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

}  // namespace phone
