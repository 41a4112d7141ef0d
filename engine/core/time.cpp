/*
 * Forwards the static clock calls to whichever engine Engine::current() returns, so callers need
 * not hold one. The quality level is different: one value for the whole process, tied to no
 * engine.
 */
#include "engine/core/time.h"

#include "engine/core/coroutine.h"
#include "engine/core/engine.h"
#include "engine/core/quality.h"

namespace engine {

float Time::delta_time() { return Engine::current().delta_time(); }
float Time::unscaled_delta_time() { return Engine::current().unscaled_delta_time(); }
float Time::time_scale() { return Engine::current().time_scale(); }
void Time::set_time_scale(float scale) { Engine::current().set_time_scale(scale); }
// Narrowed to float: beyond 16384 seconds neighbouring values lie about 0.002 s apart.
// SequenceClock returns double instead.
float Time::time() { return static_cast<float>(Engine::current().time()); }
float Time::unscaled_time() { return static_cast<float>(Engine::current().unscaled_time()); }
float Time::time_since_level_load() { return static_cast<float>(Engine::current().time_since_level_load()); }
long long Time::frame_count() { return Engine::current().frame_count(); }
bool Time::in_fixed_step() { return Engine::current().in_fixed_step(); }

long long SequenceClock::frame() { return Engine::current().frame_count(); }
double SequenceClock::scaled_time() { return Engine::current().time(); }
double SequenceClock::unscaled_time() { return Engine::current().unscaled_time(); }

namespace {
int g_quality = 5;
}
int Quality::level() { return g_quality; }
// A level out of range is refused, not clamped: -1 logs a warning, returns false and keeps the old
// level. The message spells out 0..5, so it must change along with kLevels.
bool Quality::set_level(int level) {
    if (level < 0 || level >= kLevels) {
        log::warning("quality level " + std::to_string(level) + " is outside 0..5; it stays " +
                     std::to_string(g_quality));
        return false;
    }
    g_quality = level;
    return true;
}

}  // namespace engine
