#pragma once
// What a level scene must hold for the level to be played, checked on the scene as it loads (its
// base and prefabs included) without entering it: the name "LevelN", the level controller
// "Game_Manager" with every dialog, label and vehicle it needs, "StartCheckPoint", the ten vehicles
// tagged "Player" with the bike, the car component, the camera set and a "PlayerCollider", the sound
// manager, a "LevelFinish", "WorldBounds" under the whole course, checkpoints with their markers,
// and a "timer_text" label wherever there is a level clock. Each fault names the file, the object
// and the field, so that an author can go straight to it.

#include <string>
#include <vector>

#include "engine/core/json_fwd.h"

namespace engine {
class Engine;
}

namespace game {

struct ContractFault {
    std::string file;
    std::string object;  // path from the scene's roots; empty for the file as a whole
    std::string field;   // "Game_Manager.pauseDialogue", "tag", ...; empty for the object as a whole
    std::string message;

    // "FILE: object 'OBJECT': field 'FIELD': MESSAGE", as the loader words its errors.
    std::string text() const;
};

// The faults of content/scenes/NAME.json; none for a scene that holds what a level must.
std::vector<ContractFault> check_level_scene(engine::Engine& engine, const std::string& name);
// The same for a scene given as a document; `name` is the scene name it would load as.
std::vector<ContractFault> check_level_json(engine::Engine& engine, const engine::Json& doc, const std::string& name,
                                            const std::string& file_label);

}  // namespace game
