#pragma once
// The level controller's class-wide hand-over values as the front end reads and writes them. They
// belong to Game_Manager; until the level controller is part of the build they are kept here under
// the same names, so the menu and the level select behave the same either way.

#include <string>

#if __has_include("game/level/game_manager.h")
#include "game/level/game_manager.h"
#define MOTOCOURSE_HAS_GAME_MANAGER 1
#endif

namespace game::handover {

#ifdef MOTOCOURSE_HAS_GAME_MANAGER
inline bool& isLevelShow() { return Game_Manager::isLevelShow; }
inline bool& isLoadingADShow() { return Game_Manager::isLoadingADShow; }
inline std::string& next_level() { return Game_Manager::next_level; }
#else
namespace detail {
inline bool isLevelShow = false;
inline bool isLoadingADShow = false;
inline std::string next_level;
}  // namespace detail
inline bool& isLevelShow() { return detail::isLevelShow; }
inline bool& isLoadingADShow() { return detail::isLoadingADShow; }
inline std::string& next_level() { return detail::next_level; }
#endif

}  // namespace game::handover
