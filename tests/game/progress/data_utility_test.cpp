#include "game/progress/data_utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/quality.h"
#include "engine/core/scene_object.h"
#include "support/test_engine.h"
#include "game/level/game_manager.h"

using game::data_utility;
using game::playerData;

namespace {

data_utility& make_store(engine::Engine& e, const char* name = "Store") {
    return e.create_object(name).add_component<data_utility>();
}

std::vector<int32_t> flags(const playerData& d) {
    return {d.rC_U, d.yC_U, d.gC_U, d.bC_U, d.hGy_U, d.hGr_U, d.goC_U, d.wtC_U, d.rCN_U, d.oC_U,
            d.bCN_U, d.c_car, d.t_C,  d.l1,   d.l2,    d.l3,    d.l4,    d.l5,    d.l6,    d.l7,
            d.l8,   d.l9,    d.l10,  d.l11, d.l12, d.sou, d.mus, d.qs};
}

}  // namespace

TEST(DataUtility, ConstructorDefaultsBeforeCreationStep) {
    data_utility d;  // not attached: no creation step
    playerData s = d.snapshot();
    //                        rC yC gC bC hGy hGr goC wtC rCN oC bCN car cash l1..l12                  sou mus qs
    std::vector<int32_t> want{1, 0, 0, 0, 0,  0,  0,  0,  0,  0, 0,  0,  0,   1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(flags(s), want);
}

TEST(DataUtility, FirstStoreIsLiveAndPersistentWithStartingValues) {
    testing_support::TestEngine e;
    auto& store = make_store(*e);
    EXPECT_EQ(data_utility::instance.get(), &store);
    EXPECT_TRUE(store.object().persistent());
    //                        rC yC gC bC hGy hGr goC wtC rCN oC bCN car cash l1..l8 on, l9..l12 off    sou mus qs
    std::vector<int32_t> want{1, 1, 1, 1, 1,  1,  1,  1,  1,  0, 1,  0,  0,   1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(flags(store.snapshot()), want);
}

TEST(DataUtility, SnapshotCopiesEveryFieldToItsOwnSlot) {
    testing_support::TestEngine e;
    auto& store = make_store(*e);
    // Distinct values show a field copied into the wrong slot.
    int32_t* fields[] = {&store.redCar,     &store.yellowCar,   &store.greenCar,    &store.blueCar,
                         &store.hammerGrey, &store.hammerGreen, &store.goldenCar,   &store.whiteCar,
                         &store.RedCarNew,  &store.OrangeCar,   &store.BlueCarNew,  &store.current_vehicle,
                         &store.total_cash, &store.level1,      &store.level2,      &store.level3,
                         &store.level4,     &store.level5,      &store.level6,      &store.level7,
                         &store.level8,     &store.level9,      &store.level10,     &store.level11,
                         &store.level12,    &store.sound,       &store.music,       &store.quality_value};
    std::vector<int32_t> want;
    for (int i = 0; i < 28; ++i) {
        *fields[i] = 100 + i;
        want.push_back(100 + i);
    }
    EXPECT_EQ(flags(store.snapshot()), want);
}

// Progress lasts for the running process: a save leaves no file in the player's folders or in the
// working folder, and a load has nothing to read back, so what changed since the save stays.
TEST(DataUtility, SavingWritesNoFileAndLoadingKeepsTheFieldsAsTheyAre) {
    namespace fs = std::filesystem;
    const fs::path home = testing_support::temp_path("progress-home");
    const fs::path work = testing_support::temp_path("progress-work");
    fs::remove_all(home);
    fs::remove_all(work);
    fs::create_directories(home);
    fs::create_directories(work);
    const fs::path was = fs::current_path();
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        setenv(name, home.c_str(), 1);
    }
    fs::current_path(work);
    {
        testing_support::TestEngine e;
        auto& store = make_store(*e);
        store.total_cash = 1234;
        store.level5 = 1;
        store.save_data();
        store.total_cash = 99;
        store.load_file();
        EXPECT_EQ(store.total_cash, 99);
        EXPECT_EQ(store.level5, 1);
    }
    fs::current_path(was);
    for (auto& [name, value] : saved)
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    EXPECT_TRUE(fs::is_empty(home)) << fs::directory_iterator(home)->path();
    EXPECT_TRUE(fs::is_empty(work)) << fs::directory_iterator(work)->path();
}

TEST(DataUtility, SecondStoreRemovesItselfAtOnceAndLeavesTheLiveStoreAlone) {
    testing_support::TestEngine e;
    auto& live = make_store(*e);
    live.total_cash = 42000;
    live.level10 = 1;
    live.sound = 0;
    live.quality_value = 4;
    auto& copy_obj = e->create_object("Store");
    copy_obj.add_component<data_utility>();
    EXPECT_TRUE(copy_obj.destroyed());
    EXPECT_EQ(data_utility::instance.get(), &live);
    EXPECT_EQ(live.total_cash, 42000);
    EXPECT_EQ(live.level10, 1);
    EXPECT_EQ(live.sound, 0);
    EXPECT_EQ(live.quality_value, 4);
    e.frames(1);
    EXPECT_EQ(e->find_objects_of_type<data_utility>().size(), 1u);
}

TEST(DataUtility, StoreSurvivesSceneLoadsAndTheReloadedCopyGoes) {
    testing_support::TestEngine e;
    ASSERT_TRUE(e->load_scene_now("ProgressStoreTest"));
    data_utility* live = data_utility::instance.get();
    ASSERT_NE(live, nullptr);
    live->total_cash = 7000;
    live->level9 = 1;
    e->load_scene("ProgressStoreTest");
    e.frames(2);
    auto stores = e->find_objects_of_type<data_utility>();
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0], live);
    EXPECT_EQ(data_utility::instance.get(), live);
    EXPECT_EQ(live->total_cash, 7000);
    EXPECT_EQ(live->level9, 1);
}

// A level started directly, not through the menu, is drawn at the store's quality from its first
// frame; an engine at level 0 stays there, as the menu leaves it; a later scene's copy of the store
// changes nothing.
TEST(DataUtility, TheLiveStoreAppliesItsQualityAsItIsMade) {
    const int before = engine::Quality::level();
    struct Case {
        int engine_level, expect;
    };
    for (Case c : {Case{5, 1}, Case{3, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.engine_level);
        testing_support::TestEngine e;
        engine::Quality::set_level(c.engine_level);
        ASSERT_TRUE(e->load_scene_now("ProgressStoreTest"));
        EXPECT_EQ(engine::Quality::level(), c.expect);
        engine::Quality::set_level(4);  // chosen in the menu
        e->load_scene("ProgressStoreTest");
        e.frames(2);
        EXPECT_EQ(engine::Quality::level(), 4);
    }
    engine::Quality::set_level(before);
}

struct UnlockCase {
    std::optional<std::string> completed;
    int opened;  // level whose flag goes to 1; 0 for none
};

void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << (c.completed ? "\"" + *c.completed + "\"" : std::string("no name")) << " opens " << c.opened;
}

class UnlockNextLevel : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(UnlockNextLevel, OpensTheFollowingLevelOnly) {
    const UnlockCase& c = GetParam();
    testing_support::TestEngine e;
    auto& store = make_store(*e);
    game::Game_Manager::next_level = "before";
    std::vector<int32_t> want = flags(store.snapshot());
    if (c.opened) want[13 + c.opened - 1] = 1;  // l1 is the 14th slot
    store.Unlock_Nextlevel(c.completed);
    EXPECT_EQ(flags(store.snapshot()), want);
    EXPECT_EQ(game::Game_Manager::next_level, c.opened ? "Level" + std::to_string(c.opened) : "before");
    // Again: a flag already set stays set and nothing else moves.
    store.Unlock_Nextlevel(c.completed);
    EXPECT_EQ(flags(store.snapshot()), want);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, UnlockNextLevel,
    ::testing::Values(UnlockCase{"Level1", 2}, UnlockCase{"Level2", 3}, UnlockCase{"Level3", 4},
                      UnlockCase{"Level4", 5}, UnlockCase{"Level5", 6}, UnlockCase{"Level6", 7},
                      UnlockCase{"Level7", 8}, UnlockCase{"Level8", 9}, UnlockCase{"Level9", 10},
                      UnlockCase{"Level10", 11}, UnlockCase{"Level11", 12}, UnlockCase{"Level12", 0},
                      UnlockCase{std::nullopt, 0}, UnlockCase{"", 0}, UnlockCase{"level1", 0},
                      UnlockCase{"Menu", 0}, UnlockCase{"Level1 ", 0}));

TEST(DataUtility, UnlockWithoutALiveStoreIsAMissingReference) {
    testing_support::TestEngine e;
    data_utility loose;  // not the live store, and there is none
    EXPECT_THROW(loose.Unlock_Nextlevel(std::nullopt), engine::MissingReference);
}

TEST(AudioSetting, StartRestoresFullListenerVolume) {
    testing_support::TestEngine e;
    engine::AudioListener::set_volume(0);
    e->create_object("Audio").add_component<game::AudioSetting>();
    e.frames(1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
}
