/*
 * Holds the running game's progress as plain fields on one shared component. The first
 * data_utility to wake becomes instance, and awake then sets the opening unlocks. When a level is
 * completed, Unlock_Nextlevel turns its scene name into a level number, raises that level's flag
 * and passes the next scene's name on through handover::next_level. Code outside reaches the store
 * through instance, which is therefore usable only once a store has woken.
 */
#include "game/progress/data_utility.h"

#include <map>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/quality.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/common/level_handover.h"

namespace game {

namespace {
// Completed level scene -> number of the level it opens, less two ("Level1" -> 0 opens level 2).
// Built on first use and kept for the run.
const std::map<std::string, int, std::less<>>& level_lookup() {
    // Eleven entries, "Level1" to "Level11": the last maps to 10 and opens level 12. "Level12" is
    // left out because no flag follows level12.
    static const std::map<std::string, int, std::less<>> lookup = [] {
        std::map<std::string, int, std::less<>> m;
        for (int i = 0; i < 11; ++i) m.emplace("Level" + std::to_string(i + 1), i);
        return m;
    }();
    return lookup;
}
}  // namespace

// The assignments after the branch run for the first store and for a copy alike, and overwrite
// what the fields held before. OrangeCar, total_cash, current_vehicle and quality_value are not
// among them and keep their values.
void data_utility::awake() {
    if (!instance) {
        instance.reset(this);
        object().set_persistent(true);
        // The stored quality holds from the first frame of the first scene, whichever scene that is:
        // the menu is not the only way in. An engine put at level 0, the fastest, stays there, as the
        // menu leaves it.
        if (engine::Quality::level() != 0) engine::Quality::set_level(quality_value);
    } else {
        engine::Engine::current().destroy_immediate(object());
    }
    // Only this component is touched, so a later copy never changes the live store.
    level1 = level2 = level3 = level4 = level5 = level6 = level7 = level8 = 1;
    // Levels 9 to 12 start closed and open through Unlock_Nextlevel: completing "Level8" sets
    // level9.
    level9 = level10 = level11 = level12 = 0;
    redCar = yellowCar = greenCar = blueCar = hammerGrey = hammerGreen = goldenCar = whiteCar = RedCarNew =
        BlueCarNew = 1;
    sound = 1;
    music = 1;
    save_data();
}

// Copied by hand, field by field: a new field reaches the snapshot only if a line is added here.
playerData data_utility::snapshot() const {
    playerData d;
    d.rC_U = redCar;
    d.yC_U = yellowCar;
    d.gC_U = greenCar;
    d.bC_U = blueCar;
    d.hGy_U = hammerGrey;
    d.hGr_U = hammerGreen;
    d.goC_U = goldenCar;
    d.wtC_U = whiteCar;
    d.rCN_U = RedCarNew;
    d.oC_U = OrangeCar;
    d.bCN_U = BlueCarNew;
    d.c_car = current_vehicle;
    d.t_C = total_cash;
    d.l1 = level1;
    d.l2 = level2;
    d.l3 = level3;
    d.l4 = level4;
    d.l5 = level5;
    d.l6 = level6;
    d.l7 = level7;
    d.l8 = level8;
    d.l9 = level9;
    d.l10 = level10;
    d.l11 = level11;
    d.l12 = level12;
    d.sou = sound;
    d.mus = music;
    d.qs = quality_value;
    return d;
}

void data_utility::save_data() {
    // Progress lasts for the running process only: the snapshot goes nowhere.
    [[maybe_unused]] playerData d = snapshot();
}

void data_utility::load_file() {}

// Turns a level number into a pointer through which the flag can be written: 1 gives level1, 12
// gives level12, while 0 and 13 give nullptr. The array order must follow the level numbers.
int32_t* data_utility::level_flag(int n) {
    int32_t* flags[] = {&level1, &level2, &level3, &level4,  &level5,  &level6,
                        &level7, &level8, &level9, &level10, &level11, &level12};
    return n >= 1 && n <= 12 ? flags[n - 1] : nullptr;
}

void data_utility::Unlock_Nextlevel(const std::optional<std::string>& level_name) {
    if (level_name) {
        const auto& lookup = level_lookup();
        if (auto it = lookup.find(*level_name); it != lookup.end()) {
            // "Level3" maps to 2, so next is 4: level4 is set and next_level becomes "Level4". The
            // table yields only 2 to 12 here, so level_flag does not return null.
            const int next = it->second + 2;
            *level_flag(next) = 1;
            handover::next_level = "Level" + std::to_string(next);
        }
    }
    // Goes through instance, so a store must have woken before this call, even when no name is
    // given.
    instance->save_data();
}

void AudioSetting::start() {
    engine::AudioListener::set_volume(0);
    engine::AudioListener::set_volume(1);
}

// This list is separate from snapshot, so a new field that belongs in both needs an entry in each.
ENGINE_REGISTER_COMPONENT(data_utility) {
    type.field("redCar", &data_utility::redCar)
        .field("yellowCar", &data_utility::yellowCar)
        .field("greenCar", &data_utility::greenCar)
        .field("blueCar", &data_utility::blueCar)
        .field("hammerGrey", &data_utility::hammerGrey)
        .field("hammerGreen", &data_utility::hammerGreen)
        .field("goldenCar", &data_utility::goldenCar)
        .field("whiteCar", &data_utility::whiteCar)
        .field("RedCarNew", &data_utility::RedCarNew)
        .field("OrangeCar", &data_utility::OrangeCar)
        .field("BlueCarNew", &data_utility::BlueCarNew)
        .field("current_vehicle", &data_utility::current_vehicle)
        .field("total_cash", &data_utility::total_cash)
        .field("level1", &data_utility::level1)
        .field("level2", &data_utility::level2)
        .field("level3", &data_utility::level3)
        .field("level4", &data_utility::level4)
        .field("level5", &data_utility::level5)
        .field("level6", &data_utility::level6)
        .field("level7", &data_utility::level7)
        .field("level8", &data_utility::level8)
        .field("level9", &data_utility::level9)
        .field("level10", &data_utility::level10)
        .field("level11", &data_utility::level11)
        .field("level12", &data_utility::level12)
        .field("sound", &data_utility::sound)
        .field("music", &data_utility::music)
        .field("quality_value", &data_utility::quality_value)
        .method("save_data", &data_utility::save_data)
        .method("load_file", &data_utility::load_file)
        .method("Unlock_Nextlevel", &data_utility::Unlock_Nextlevel);
}

ENGINE_REGISTER_COMPONENT(AudioSetting) {}

}  // namespace game
