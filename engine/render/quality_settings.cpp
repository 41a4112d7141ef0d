/*
 * Looks up render settings in a fixed table by quality level, with current() following
 * Quality::level().
 */
#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/core/quality.h"

namespace engine::quality {

namespace {
const Settings kLevels[] = {
    {0, 1, 0, 0, 0.25f, 150, 0.6f},
    {512, 1, 40, 0, 0.4f, 220, 0.75f},
    {1024, 1, 60, 0, 0.6f, 300, 0.85f},
    {1024, 1, 70, 0, 0.8f, 400, 1.0f},
    {2048, 4, 90, 0, 1.0f, 600, 1.0f},
    {2048, 4, 110, 4, 1.0f, 1000, 1.0f},
};
}  // namespace

// The bounds match the table's six rows and must change with it; level 9 gives row 5.
const Settings& settings(int level) { return kLevels[std::clamp(level, 0, 5)]; }
const Settings& current() { return settings(Quality::level()); }

}  // namespace engine::quality
