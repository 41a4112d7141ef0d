#pragma once
// The level as its vehicles see it: the level state they read and set, the finish and the respawn.
// The level controller (Game_Manager, game/level) is the one LevelPlay; the bike and the car package
// sit below the level and reach it only through this face.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/rules/game_status.h"

namespace game {

class LevelPlay : public engine::Component {
public:
    // The controller of the loaded level, the same one as Game_Manager::instance.
    static inline engine::Ref<LevelPlay> loaded;

    virtual GameStatus status() const = 0;
    virtual void set_status(GameStatus status) = 0;
    // A vehicle reached the finish.
    virtual void finish_reached() = 0;
    // A vehicle asks to be put back: after a fall, or too long off the course.
    virtual void respawn_vehicle() = 0;
};

}  // namespace game
