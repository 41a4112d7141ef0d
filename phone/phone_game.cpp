#include "phone/phone_game.h"

#include <exception>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/platform/jni_host.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace phone {

namespace {

#ifdef __ANDROID__
// The phone has no terminal: the log goes to logcat under the game's name.
void log_to_logcat() {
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
    if (session_) {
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
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    std::string error;
    auto options = app::parse_options(static_cast<int>(argv.size()), argv.data(), &error);
    if (!options) {
        engine::log::error("phone: " + (error.empty() ? std::string("--help starts no game") : error));
        return false;
    }

    app::Platform platform;
    platform.content_roots = {data_folder};
    platform.windowless = true;
    platform.screen = engine::Vec2{static_cast<float>(width), static_cast<float>(height)};
    platform.host = host_;
    platform.input = [this](engine::Engine& e) { return std::make_unique<ActivityInputDevice>(e.input(), input_); };

    input_.clear();
    int code = 0;
    try {
        session_ = app::Session::start(std::move(*options), std::move(platform), &code, &error);
    } catch (const std::exception& e) {
        error = e.what();
        session_.reset();
    }
    if (!session_) {
        engine::log::error("phone: the game could not start" + (error.empty() ? std::string() : ": " + error));
        return false;
    }
    paused_ = false;
    last_frame_ = Clock::now();
    return true;
}

bool PhoneGame::frame(float seconds) {
    std::lock_guard lock(mutex_);
    if (!session_ || session_->finished()) return false;
    if (paused_) return true;
    const auto now = Clock::now();
    if (!(seconds > 0)) seconds = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    session_->frame(seconds);
    return !session_->finished();
}

void PhoneGame::pause() {
    std::lock_guard lock(mutex_);
    if (!session_ || paused_) return;
    paused_ = true;
    input_.release_all();
    if (auto* audio = session_->engine().subsystem<engine::AudioSystem>()) audio->set_paused(true);
}

void PhoneGame::resume() {
    std::lock_guard lock(mutex_);
    if (!session_ || !paused_) return;
    paused_ = false;
    last_frame_ = Clock::now();
    if (auto* audio = session_->engine().subsystem<engine::AudioSystem>()) audio->set_paused(false);
}

int PhoneGame::stop() {
    std::lock_guard lock(mutex_);
    if (!session_) return 0;
    const int code = session_->finish();
    if (code != 0 && !session_->error().empty()) engine::log::error("phone: " + session_->error());
    session_.reset();
    input_.clear();
    paused_ = false;
    return code;
}

bool PhoneGame::running() const {
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
}

bool PhoneGame::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

}  // namespace phone
