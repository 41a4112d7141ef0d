#pragma once
// The values a level and the front end hand each other across scene loads: the store's choices on
// the way into a level, the outcome of the level on the way back. They outlive every scene. The
// level controller and the store know them under their class-wide names (Game_Manager::next_level,
// Store_Manager::current_vehicle_no, ...); they live here so that the progress store, the front
// end, the car package and level play can all reach them without reaching each other.

#include <cstdint>
#include <optional>
#include <string>

namespace game::handover {

// --- into a level ------------------------------------------------------------------------------------
// Store index (0..9) of the vehicle on show in the store and driven in the next level.
inline int32_t current_vehicle_no = 0;
// Scene name of the level the store's start button loads; none until a level is picked.
inline std::optional<std::string> selected_level;
// True from the store's start until a level starts.
inline bool isStoreVideo = false;

// --- out of a level ----------------------------------------------------------------------------------
// Left through menu or next: the main menu opens on the level list.
inline bool isLevelShow = false;
// A level was completed since the level select last started one.
inline bool isLoadingADShow = false;
// The level the last completion unlocked ("" when none).
inline std::string next_level;
// What the player is told on the level list when the level they started could not be loaded; ""
// when nothing went wrong. The level list shows it once.
inline std::string level_load_failure;

}  // namespace game::handover
