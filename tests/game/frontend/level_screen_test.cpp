// The level list of the Menu scene: lock overlays, the scroll after a completed level, starting a
// level through the store, and each level's personal best on its button.

#include "game/frontend/level_screen.h"

#include <filesystem>

#include "game/records/level_badges.h"
#include "game/records/record_book.h"

#include "frontend_fixture.h"

using frontend_test::FrontEnd;
using game::Level_Screen;

namespace {

// Ends in a slash, so the name of a button or overlay can be appended to it directly.
constexpr const char* kContent = "Canvas/Levels/Viewport/Content/";

class Levels : public FrontEnd {
protected:
    // The menu opened on its level list, as after leaving a level.
    void open_list() {
        // The flag has to be set before the scene loads, because the menu reads it in its first
        // frame to choose between the list and the main panel. The component is fetched only after
        // that frame, when the list has been opened.
        game::handover::isLevelShow = true;
        load("Menu");
        e.frames(1);
        screen = at("Canvas/Levels").get_component<Level_Screen>();
    }
    float scroll() { return at("Canvas/Levels/Scroll").get_component<engine::Scrollbar>()->value(); }
    Level_Screen* screen = nullptr;
};

TEST_F(Levels, OverlaysOfUnlockedLevelsAreHiddenAndNeverShownAgain) {
    open_list();
    // The store starts with levels 1 to 8 unlocked and level 9 locked, so both outcomes are seen
    // before a flag is touched.
    for (int k = 1; k <= 8; ++k) EXPECT_FALSE(at(kContent + std::string("Lock") + std::to_string(k)).active_self()) << k;
    EXPECT_TRUE(at(std::string(kContent) + "Lock9").active_self());

    // One flag is raised and another dropped before a single reopening. Lock9 goes, but Lock3 does
    // not come back, since the list only lifts overlays.
    store().level9 = 1;
    store().level3 = 0;
    // Switching the object off and on reopens the list without loading the scene again; the flags
    // are read anew when it is enabled.
    at("Canvas/Levels").set_active(false);
    at("Canvas/Levels").set_active(true);
    EXPECT_FALSE(at(std::string(kContent) + "Lock9").active_self());
    EXPECT_FALSE(at(std::string(kContent) + "Lock3").active_self()) << "a lifted overlay stays lifted";

    // Levels 10 to 12 are locked like the others until their flag is set.
    for (int k = 10; k <= 12; ++k) {
        // An overlay the scene lacks is created under the content and appended to locked_level, so
        // that the screen treats it like its own.
        const std::string name = "Lock" + std::to_string(k);
        if (!e->find_by_path(kContent + name))
            screen->locked_level.emplace_back(&e->create_object(name, &at("Canvas/Levels/Viewport/Content").transform()));
        EXPECT_TRUE(at(kContent + name).active_self()) << k;
    }
    // Only level 10 is unlocked. Lock11 staying up shows that a flag lifts just the overlay of its
    // own level.
    store().level10 = 1;
    at("Canvas/Levels").set_active(false);
    at("Canvas/Levels").set_active(true);
    EXPECT_FALSE(at(std::string(kContent) + "Lock10").active_self());
    EXPECT_TRUE(at(std::string(kContent) + "Lock11").active_self());
}

// A level that failed to load is named on the list once; the label goes when there is nothing to say.
TEST_F(Levels, TheListSaysWhichLevelCouldNotBeLoaded) {
    open_list();
    // The scene's label is used if one is linked. Otherwise a label is made below the list, so
    // that it is active in the hierarchy only while the list is open.
    auto* label = screen->load_failed_text.get();
    if (!label) {
        label = &e->create_object("Notice", &at("Canvas/Levels").transform()).add_component<engine::Text>();
        screen->load_failed_text = label;
    }
    auto reopen = [&] {
        at("Canvas/Levels").set_active(false);
        at("Canvas/Levels").set_active(true);
    };
    // The message is static, so it outlives the scene that set it. The first reopening shows and
    // empties it; the second finds nothing and hides the label.
    game::Store_Manager::level_load_failure = "Level7 could not be loaded. Please pick another level.";
    reopen();
    EXPECT_TRUE(label->object().active_in_hierarchy());
    EXPECT_EQ(label->text, "Level7 could not be loaded. Please pick another level.");
    EXPECT_TRUE(game::Store_Manager::level_load_failure.empty());
    reopen();
    // Checks the label's own switch, because a label hidden merely through its parent would not
    // prove that the list turned it off.
    EXPECT_FALSE(label->object().active_self());
}

TEST_F(Levels, PickingALevelRecordsItAndReachesTheStoreFourSecondsLater) {
    game::handover::isLoadingADShow = true;
    open_list();
    // Opening the list plays a click of its own, so the count starts afresh here and the 1 below
    // belongs to the pick alone.
    quiet();
    seconds(0.6f);  // the list slides in from the right before a level can be pressed
    click(std::string(kContent) + "Level3");
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_EQ(game::Store_Manager::selected_level, "Level3");
    EXPECT_FALSE(game::handover::isLoadingADShow);
    EXPECT_EQ(clicks_now(), 1);
    // Four seconds are 240 frames at 60 a second. After 238 the Menu must still be there; after 3
    // more, 241 in all, the Store must have replaced it.
    e.frames(238);
    EXPECT_EQ(e->active_scene_name(), "Menu");
    e.frames(3);
    EXPECT_EQ(e->active_scene_name(), "Store");
}

TEST_F(Levels, ACompletedLevelScrollsTheListOnlyForLevelsFiveToEight) {
    struct Case {
        const char* next_level;
        bool completed;
        float scroll;
    };
    // Levels 5 and 8 are the ends of the scrolling range, 4 and 9 their neighbours outside it. The
    // last case has a level inside the range but no completed level, so both conditions are needed
    // for 0.51.
    for (Case c : {Case{"Level6", true, 0.51f}, Case{"Level5", true, 0.51f}, Case{"Level8", true, 0.51f},
                   Case{"Level9", true, 0.0f}, Case{"Level4", true, 0.0f}, Case{"Level6", false, 0.0f}}) {
        SCOPED_TRACE(c.next_level);
        // The handover values live outside the scene and survive its loading, so each pass sets
        // all three and takes nothing over from the pass before.
        game::handover::next_level = c.next_level;
        game::handover::isLoadingADShow = c.completed;
        game::handover::isLevelShow = true;
        load("Menu");
        e.frames(1);
        EXPECT_FLOAT_EQ(scroll(), c.scroll);
    }
}

TEST_F(Levels, AfterPickingALevelTheNextListShowsNoScroll) {
    game::handover::next_level = "Level6";
    game::handover::isLoadingADShow = true;
    open_list();
    // Picking a level clears isLoadingADShow. The bar is then put back to 0 by hand; were the flag
    // still set, level_selected would move it to 0.51 again, since Level6 is in the range.
    screen->Load_level("Level6");
    at("Canvas/Levels/Scroll").get_component<engine::Scrollbar>()->set_value(0);
    screen->level_selected();
    EXPECT_FLOAT_EQ(scroll(), 0.0f);
}

TEST_F(Levels, MissingOptionalPartsAreSkipped) {
    open_list();
    // The parts are dropped after the list has opened, and the handover values then ask for a
    // scroll, so level_selected reaches the step that would use the missing scrollbar.
    screen->loadingPanel.reset();
    screen->more_levels_text.reset();
    screen->level_scrollbar.reset();
    game::handover::isLoadingADShow = true;
    game::handover::next_level = "Level6";
    screen->level_selected();
    screen->hide_text();
    screen->Load_level("Level2");
    EXPECT_FALSE(shown("Canvas/Loading"));
    // The choice is recorded even with no loading panel to show.
    EXPECT_EQ(game::Store_Manager::selected_level, "Level2");
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

}  // namespace

// Each level's button shows its personal best: the medal in its colour and the time; a level with
// no finish shows nothing.
TEST_F(Levels, EachLevelsButtonShowsItsBestAndItsMedal) {
    using game::records::Medal;
    using game::records::RecordBook;
    const auto folder = testing_support::temp_path("level_badges");
    // Records left by an earlier run would show as bests, so the folder starts out empty.
    std::filesystem::remove_all(folder);
    RecordBook::user().attach(folder);
    // The record book is shared by the whole process. The guard detaches it however the test ends,
    // so later tests do not find this folder attached.
    struct Detach {
        ~Detach() { RecordBook::user().detach(); }
    } detach;
    // The times are in hundredths of a second: 3124 is 31.24 s and reads 0:31.24, while 6550 is
    // 65.50 s and reads 1:05.50. Medal::None puts no word before the time.
    RecordBook::user().offer("Level2", {.hundredths = 3124, .faults = 1, .medal = Medal::Gold, .vehicle = 0, .date = ""});
    RecordBook::user().offer("Level5", {.hundredths = 6550, .faults = 0, .medal = Medal::None, .vehicle = 0, .date = ""});
    open_list();
    auto badge = [&](int level) -> engine::Text& { return *at(kContent + ("Level" + std::to_string(level)) + "/Best").get_component<engine::Text>(); };
    EXPECT_EQ(badge(2).text, "GOLD  0:31.24");
    EXPECT_EQ(badge(2).color, game::records::medal_colour(Medal::Gold));
    EXPECT_EQ(badge(5).text, "1:05.50");
    EXPECT_EQ(badge(1).text, "");

    // A best offered while the list is open is checked after a reopening, which fills the badges
    // again. 999 hundredths are 9.99 s, padded to 0:09.99.
    RecordBook::user().offer("Level1", {.hundredths = 999, .faults = 0, .medal = Medal::Bronze, .vehicle = 0, .date = ""});
    at("Canvas/Levels").set_active(false);
    at("Canvas/Levels").set_active(true);
    EXPECT_EQ(badge(1).text, "BRONZE  0:09.99");
}
