#include "game/level/timer.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/common/scene_contract.h"
#include "game/level/game_manager.h"

namespace game {

engine::Ref<Timer> Timer::timer_instance;

namespace {
constexpr float kRoundingSlack = 1e-3f;  // hundredths of a second
}  // namespace

// Seconds in two digits, as a clock reads: "1:6" would be read as a minute and sixty.
std::string clock_label(float minutes, float seconds) {
    char buf[64];
    const char* pad = seconds >= 0 && seconds < 10 ? "0" : "";
    std::snprintf(buf, sizeof buf, "%.7g:%s%.7g", static_cast<double>(minutes), pad, static_cast<double>(seconds));
    return buf;
}

void Timer::start() {
    timer_instance.reset(this);
    timer_instance.set_label("Timer.timer_instance");
    Game_Manager::instance->isTimeBased = true;
    start_minutes_ = minutes;
    start_seconds_ = seconds;
    auto& e = engine::Engine::current();
    engine::SceneObject* label = e.find(contract::kTimerTextObject);
    timer_text.reset(label ? label->get_component<engine::Text>() : nullptr);
    timer_text.set_label("Timer.timer_text");
    engine::SceneObject* camera = e.find_with_tag(contract::kMainCameraTag);
    main_camera.reset(camera ? camera->get_component<engine::AudioSource>() : nullptr);
}

void Timer::update() {
    Game_Manager& gm = *Game_Manager::instance;
    if (!gm.isCount_Down) return;
    // A second is over when what is left of it is below rounding: frame times such as 1/60 s do not
    // add up exactly in single precision, and a strict test would stretch every second by a frame.
    if (miliseconds <= kRoundingSlack) {
        if (seconds <= 0) {
            if (minutes <= 0) {
                gm.isCount_Down = false;
                gm.current_Status = GameStatus::Game_Failed;
                if (auto* source = main_camera.get()) source->set_pitch(1);
                return;
            }
            minutes -= 1;
            seconds = 59;
        } else {
            seconds -= 1;
            if (auto* source = main_camera.get(); source && minutes == 0 && seconds == 40) source->set_pitch(1.5f);
        }
        miliseconds = 100;
    }
    miliseconds -= engine::Time::delta_time() * 100;
    engine::Text* label = timer_text.get();
    if (!label) {
        gm.isCount_Down = false;
        engine::log::info("timer_text not Found!");
        return;
    }
    label->text = clock_label(minutes, seconds);
}

void Timer::wind_back() {
    minutes = start_minutes_;
    seconds = start_seconds_;
}

ENGINE_REGISTER_COMPONENT(Timer) {
    type.field("timer_text", &Timer::timer_text).field("minutes", &Timer::minutes).field("seconds", &Timer::seconds);
}

}  // namespace game
