#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/core/quality.h"

namespace engine::quality {

namespace {
const Settings kLevels[] = {
    {0, 1, 0, 0, 0.25f, 150},
    {512, 1, 40, 0, 0.4f, 220},
    {1024, 1, 60, 0, 0.6f, 300},
    {2048, 1, 80, 0, 0.8f, 400},
    {2048, 4, 90, 2, 1.0f, 600},
    {4096, 4, 110, 4, 1.0f, 1000},
};
}  // namespace

const Settings& settings(int level) { return kLevels[std::clamp(level, 0, 5)]; }
const Settings& current() { return settings(Quality::level()); }

}  // namespace engine::quality
