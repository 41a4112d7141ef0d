#pragma once
// The game's controls on top of the engine's axes and menu controls, the names components read them
// by, and the ones a player may rebind in the settings (with the words the settings show).

#include <string>
#include <vector>

namespace game::controls {

inline constexpr const char* kBoost = "Boost";
inline constexpr const char* kGearUp = "GearUp";
inline constexpr const char* kGearDown = "GearDown";
inline constexpr const char* kPause = "Pause";
inline constexpr const char* kReset = "Reset";  // back to the last checkpoint
inline constexpr const char* kCamera = "Camera";
inline constexpr const char* kFrameRate = "FrameRate";  // the frame-rate overlay on and off
// The engine's: the hand brake, the back key and the screenshot.
inline constexpr const char* kHandBrake = "Jump";
inline constexpr const char* kBack = "Cancel";
inline constexpr const char* kScreenshot = "Screenshot";

struct Rebindable {
    const char* control;
    const char* label;
};
// In the order the settings list them.
const std::vector<Rebindable>& rebindable();

}  // namespace game::controls
