// The main menu in its own scene: the click gate, the back key's moves, the switches and the return
// from a level.

#include "game/frontend/menu_manager.h"

#include "frontend_fixture.h"

using frontend_test::FrontEnd;
using game::Menu_Manager;

namespace {

class Menu : public FrontEnd {
protected:
    // One frame lets the menu start, but the click gate is still shut afterwards. Tests that press
    // gated buttons use open_and_wait instead.
    void open() {
        load("Menu");
        e.frames(1);
        menu = at("MenuManager").get_component<Menu_Manager>();
    }
    // Waits past the first second, in which the gate is shut. It returns nothing because
    // ASSERT_TRUE can only stand in a void function.
    void open_and_wait() {
        open();
        seconds(1.1f);
        ASSERT_TRUE(menu->clickable());
    }
    Menu_Manager* menu = nullptr;
};

TEST_F(Menu, NothingGatedWorksInTheFirstSecondButTheSwitchesDo) {
    open();
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_FALSE(shown("Canvas/Levels"));
    EXPECT_FALSE(shown("Canvas/Quit"));
    EXPECT_EQ(engine::Application::sleep_timeout(), engine::Application::kNeverSleep);

    // The presses and the back key must add nothing to this count, whatever was played while the
    // scene started.
    const int before = clicks_now();
    click("Canvas/Menu/Play");
    click("Canvas/Menu/Settings");
    click("Canvas/Menu/More");
    click("Canvas/Menu/Quit");
    back_key();
    EXPECT_EQ(clicks_now(), before) << "a shut gate plays no click either";
    // An accepted press swaps the panels within 0.7 s, as Play does further down. After 0.8 s a
    // press that slipped through the gate would therefore be visible.
    seconds(0.8f);
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_FALSE(shown("Canvas/Levels"));
    EXPECT_FALSE(shown("Canvas/Settings"));
    EXPECT_FALSE(shown("Canvas/Quit"));

    // Called while the gate is still shut: the switch stores its value and changes its On and Off
    // faces at once.
    menu->music(false);
    EXPECT_EQ(store().music, 0);
    EXPECT_FALSE(at("Canvas/Settings/Box/Music/On").active_self());
    EXPECT_TRUE(at("Canvas/Settings/Box/Music/Off").active_self());

    // 0.8 s and 0.3 s make 1.1 s since the menu opened, which is past the first second.
    seconds(0.3f);
    EXPECT_TRUE(menu->clickable());
    click("Canvas/Menu/Play");
    // An accepted press shuts the gate immediately, while the panels change only some time later.
    EXPECT_FALSE(menu->clickable());
    seconds(0.7f);
    EXPECT_FALSE(shown("Canvas/Menu"));
    EXPECT_TRUE(shown("Canvas/Levels"));
}

TEST_F(Menu, ASecondPlayWithinTheGateIsIgnored) {
    open_and_wait();
    menu->play();
    seconds(1.0f);
    ASSERT_TRUE(shown("Canvas/Levels"));
    // This press comes 1.0 s after the first, before the gate opens again at 1.9 s. Had it been
    // accepted, the two delayed panel steps would be pending again.
    menu->play();
    EXPECT_FALSE(menu->is_invoking("enable_levels"));
    EXPECT_FALSE(menu->is_invoking("disable_menu"));
    // Now 2.0 s after the first press. If the second one had started the gate's wait anew, it
    // would stay shut until 2.9 s and the next check would fail.
    seconds(1.0f);
    EXPECT_TRUE(menu->clickable()) << "the gate re-opens 1.9 s after the first press";
    EXPECT_TRUE(shown("Canvas/Levels"));
}

TEST_F(Menu, BackKeyOpensAndClosesTheQuitPanelAndLeavesTheLevelList) {
    open_and_wait();
    // On the main panel the back key leads to the quit panel. The escape flag is true while that
    // panel is the one to go back from, and the next accepted key clears it.
    back_key();
    EXPECT_TRUE(menu->escape());
    EXPECT_FALSE(menu->clickable());
    seconds(0.7f);
    EXPECT_FALSE(shown("Canvas/Menu"));
    EXPECT_TRUE(shown("Canvas/Quit"));
    back_key();
    EXPECT_TRUE(shown("Canvas/Quit")) << "the gate is still shut";
    // 0.7 s and 1.3 s make 2.0 s since the accepted key, past the 1.9 s gate; the ignored key in
    // between did not prolong it.
    seconds(1.3f);
    ASSERT_TRUE(menu->clickable());

    back_key();
    EXPECT_FALSE(menu->escape());
    seconds(0.7f);
    EXPECT_FALSE(shown("Canvas/Quit"));
    EXPECT_TRUE(shown("Canvas/Menu"));
    // Waits out the gate once more, so that Play is accepted.
    seconds(1.3f);

    menu->play();
    seconds(2.0f);
    ASSERT_TRUE(shown("Canvas/Levels"));
    back_key();
    seconds(0.7f);
    EXPECT_FALSE(shown("Canvas/Levels"));
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_FALSE(menu->escape());
}

TEST_F(Menu, BackKeyClosesSettingsAtOnceAndDoesNothingWhileLoading) {
    open_and_wait();
    click("Canvas/Menu/Settings");
    ASSERT_TRUE(shown("Canvas/Settings"));
    // No wait stands between the key and the checks: settings close at once, unlike the quit panel
    // and the level list, which change after a delay.
    back_key();
    EXPECT_FALSE(shown("Canvas/Settings"));
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_TRUE(menu->clickable()) << "closing settings leaves the gate alone";

    // The gate is open here, so it is the loading panel alone that makes the key do nothing. The
    // 0.7 s wait gives a delayed panel change time to show.
    at("Canvas/Loading").set_active(true);
    quiet();
    back_key();
    EXPECT_EQ(clicks_now(), 0);
    seconds(0.7f);
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_FALSE(shown("Canvas/Quit"));
    EXPECT_FALSE(menu->escape());
}

TEST_F(Menu, SoundOffPlaysNoClickAndOnPlaysOne) {
    open_and_wait();
    click("Canvas/Menu/Settings");
    quiet();
    click("Canvas/Settings/Box/Sound/On");  // the face shown while on turns it off
    // The new setting is stored before the click is decided on. Turning sound off is therefore
    // silent, and turning it on is heard.
    EXPECT_EQ(store().sound, 0);
    EXPECT_EQ(clicks_now(), 0);
    EXPECT_TRUE(shown("Canvas/Settings/Box/Sound/Off"));
    EXPECT_FALSE(shown("Canvas/Settings/Box/Sound/On"));
    click("Canvas/Settings/Box/Sound/Off");
    EXPECT_EQ(store().sound, 1);
    EXPECT_EQ(clicks_now(), 1);
    EXPECT_TRUE(shown("Canvas/Settings/Box/Sound/On"));
}

TEST_F(Menu, QualityEntriesSetTheEngineAndOtherValuesAreOnlyStored) {
    open_and_wait();
    click("Canvas/Menu/Settings");
    click("Canvas/Settings/Box/Quality");
    // The entries can be pressed only once the dropdown is open, hence the press on the dropdown
    // itself before this one.
    click("Canvas/Settings/Box/Quality/4");
    EXPECT_EQ(engine::Quality::level(), 4);
    EXPECT_EQ(store().quality_value, 4);

    // The value 7 is stored and reported by quality_applied, but the engine stays at 4.
    // quality_applied thus tells the last choice taken, not the engine's level.
    at("Canvas/Settings/Box/Quality").get_component<engine::Dropdown>()->set_value(7);
    EXPECT_EQ(store().quality_value, 7);
    EXPECT_EQ(menu->quality_applied(), 7);
    EXPECT_EQ(engine::Quality::level(), 4);
}

TEST_F(Menu, StartAppliesTheStoredQualityOnlyWhenTheEngineIsNotAtLevelZero) {
    struct Case {
        int engine_level, stored, expect_level, expect_dropdown;
    };
    // With the engine at 3, the stored 5 reaches both engine and dropdown. With the engine at 0,
    // the stored 5 is passed over and both show 0.
    for (Case c : {Case{3, 5, 5, 5}, Case{0, 5, 0, 0}}) {
        SCOPED_TRACE(c.engine_level);
        // Each case gets its own engine. Its quality level and its stored value are set before the
        // scene loads, because the menu compares them when it starts.
        testing_support::TestEngine fresh;
        engine::Quality::set_level(c.engine_level);
        fresh->create_object("data_utility").add_component<game::data_utility>().quality_value = c.stored;
        ASSERT_TRUE(fresh->load_scene_now("Menu"));
        fresh.frames(1);
        EXPECT_EQ(engine::Quality::level(), c.expect_level);
        EXPECT_EQ(fresh->find_by_path("Canvas/Settings/Box/Quality")->get_component<engine::Dropdown>()->value(),
                  c.expect_dropdown);
    }
}

TEST_F(Menu, ReturningFromALevelOpensTheLevelListWithAClick) {
    game::handover::isLevelShow = true;
    load("Menu");
    // Taken after loading but before the first frame, since the click comes from the menu's start
    // in that frame.
    const int before = clicks_now();
    e.frames(1);
    EXPECT_TRUE(shown("Canvas/Levels"));
    EXPECT_FALSE(shown("Canvas/Menu"));
    EXPECT_EQ(clicks_now(), before + 1);
    EXPECT_TRUE(game::handover::isLevelShow) << "level play clears it, not the menu";
}

TEST_F(Menu, QuitDialogYesAsksTheApplicationToQuit) {
    open_and_wait();
    click("Canvas/Menu/Quit");
    // Two seconds cover both the panel change and the 1.9 s gate, so that the answer in the dialog
    // is accepted.
    seconds(2.0f);
    ASSERT_TRUE(shown("Canvas/Quit"));
    click("Canvas/Quit/Box/No");
    seconds(0.6f);
    EXPECT_TRUE(shown("Canvas/Menu"));
    EXPECT_FALSE(shown("Canvas/Quit"));
    EXPECT_FALSE(engine::Application::quit_requested());
    // 0.6 s and 1.5 s make 2.1 s since No was pressed, so the gate is open for the second round.
    seconds(1.5f);
    click("Canvas/Menu/Quit");
    seconds(2.0f);
    click("Canvas/Quit/Box/Yes");
    EXPECT_TRUE(engine::Application::quit_requested());
}

}  // namespace
