#pragma once
// The vehicle store's controller. For now it carries only the class-wide selection values that hand
// the player's choices from the level select to the store and on to the level; the store screen's
// behaviour (a component of this same class) comes with the front-end work.

#include <cstdint>
#include <optional>
#include <string>

namespace game {

class Store_Manager {
public:
    // Store index (0..9) of the vehicle on show in the store and driven in the next level.
    static inline int32_t current_vehicle_no = 0;
    // Scene name of the level the store's start button loads; none until a level is picked.
    static inline std::optional<std::string> selected_level;
    // True from the store's start until a level starts.
    static inline bool isStoreVideo = false;
};

}  // namespace game
