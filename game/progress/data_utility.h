#pragma once
// The progress store: unlocks, cash, the chosen vehicle and the sound, music and quality settings of
// the running game. The first store created is the live one and survives scene loads; a copy that a
// later scene brings removes itself. Nothing is kept between launches.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/progress/player_data.h"

namespace game {

class data_utility final : public engine::Component {
    ENGINE_COMPONENT(data_utility)
public:
    // The live store; reads empty before the first store is created.
    static inline engine::Ref<data_utility> instance;

    // Flags: 1 means yes, any other value no.
    int32_t redCar = 1;       // store vehicle 0 unlocked
    int32_t yellowCar = 0;    // vehicle 1
    int32_t greenCar = 0;     // vehicle 2
    int32_t blueCar = 0;      // vehicle 3
    int32_t hammerGrey = 0;   // vehicle 4
    int32_t hammerGreen = 0;  // vehicle 5
    int32_t goldenCar = 0;    // vehicle 6
    int32_t whiteCar = 0;     // vehicle 7
    int32_t RedCarNew = 0;    // vehicle 8
    int32_t OrangeCar = 0;    // no store index; kept in the snapshot only
    int32_t BlueCarNew = 0;   // vehicle 9
    int32_t current_vehicle = 0;  // store index (0..9) chosen for play
    int32_t total_cash = 0;       // whole units
    int32_t level1 = 1, level2 = 0, level3 = 0, level4 = 0, level5 = 0, level6 = 0, level7 = 0, level8 = 0,
            level9 = 0, level10 = 0, level11 = 0, level12 = 0;
    int32_t sound = 0;          // effects on
    int32_t music = 1;          // background music on
    int32_t quality_value = 1;  // graphics quality 0..5

    // Builds the snapshot and drops it: the game keeps no progress between launches.
    void save_data();
    // Nothing was stored, so there is nothing to read back.
    void load_file();
    // Unlocks the level after `level_name` and names it as the level select's next level. Unknown
    // names (also "Level12") and no name at all change nothing but still save.
    void Unlock_Nextlevel(const std::optional<std::string>& level_name);

    // The snapshot save_data builds.
    playerData snapshot() const;

    // The flag of level n (1..12), or nullptr.
    int32_t* level_flag(int n);

    void awake() override;
};

// Restores the listener to full volume whatever an earlier scene left it at.
class AudioSetting final : public engine::Component {
    ENGINE_COMPONENT(AudioSetting)
public:
    void start() override;
};

}  // namespace game
