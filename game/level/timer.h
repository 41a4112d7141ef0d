#pragma once
// The level clock: a level that holds one is a timed level. It counts minutes and seconds down on
// the label "timer_text" while the level controller lets it run, raises the main camera's audio
// pitch to 1.5 for the last 40 seconds, and fails the level at zero.

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Timer final : public engine::Component {
    ENGINE_COMPONENT(Timer)
public:
    static engine::Ref<Timer> timer_instance;  // the clock of the loaded level

    engine::Ref<engine::Text> timer_text;  // found at level start
    float minutes = 5;  // minutes left
    float seconds = 0;  // seconds left within the minute

    void start() override;
    void update() override;
    // Back to the time the level gave it, as at its start (a restart).
    void wind_back();

private:
    float miliseconds = 0;  // hundredths of the running second still to go (100 a second)
    // The level's time, kept when the clock starts: a restart before it counts has it too.
    float start_minutes_ = 0, start_seconds_ = 0;
    engine::Ref<engine::AudioSource> main_camera;
};

// "{minutes}:{seconds}", the seconds in two digits: 4 minutes 5 seconds read 4:05.
std::string clock_label(float minutes, float seconds);

}  // namespace game
