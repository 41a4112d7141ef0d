#pragma once
// The level state that the vehicles, the clock, the fade panel and the level controller share.

#include <cstdint>


namespace game {

enum class GameStatus : std::int32_t {
    Game_Play = 0,      // riding; the gameplay HUD is up
    Game_Pause = 1,     // paused by the pause button or the back key
    Game_Failed = 2,    // request: the next per-frame step opens the failure screen
    Game_Complete = 3,  // request: the next per-frame step runs completion
    Game_Revive = 4,    // the respawn offer is on screen
    Halt = 5,           // the failure or completion screen owns the level
};

}  // namespace game
