// The vehicle store in its own scene: stepping through the bikes, buying, the back key, starting the
// level and the rewarded cash through the desktop host.

#include "game/frontend/store_manager.h"

#include <cstdint>
#include <limits>

#include "frontend_fixture.h"
#include "game/frontend/smooth_camera_2d.h"

using frontend_test::FrontEnd;
using game::Store_Manager;

namespace {

class Store : public FrontEnd {
protected:
    // The store with the progress store set up by `prepare` before the scene starts.
    void open(const std::function<void(game::data_utility&)>& prepare = {}) {
        // The progress store must exist and be prepared before the scene loads, because the shop
        // takes the bike and the cash from it when it starts. An empty `prepare` leaves the
        // defaults.
        auto& s = early_store();
        if (prepare) prepare(s);
        load("Store");
        e.frames(1);
        shop = at("StoreManager").get_component<Store_Manager>();
    }
    float slider(const char* row, const char* name) {
        return at(std::string("Canvas/Stats/") + row + "/" + name).get_component<engine::Slider>()->value();
    }
    std::string cash_text() { return at("Canvas/CashBar/Box/Cash").get_component<engine::Text>()->text; }
    Store_Manager* shop = nullptr;
};

TEST_F(Store, StepsThroughTheBikesWithinTheShowroom) {
    open();
    // The flag is static, so it is read from the class and not from the shop object.
    EXPECT_TRUE(Store_Manager::isStoreVideo);
    EXPECT_FALSE(shown("Canvas/Previous"));
    EXPECT_TRUE(shown("Canvas/Next"));
    EXPECT_FLOAT_EQ(slider("SpeedRow", "Speed"), 0.4f);
    // Nine presses lead from bike 0 to bike 9, the last of ten, where Next disappears. The way
    // back ends at 0, where Previous does.
    for (int i = 1; i <= 9; ++i) click("Canvas/Next");
    EXPECT_EQ(Store_Manager::current_vehicle_no, 9);
    EXPECT_FALSE(shown("Canvas/Next"));
    EXPECT_TRUE(shown("Canvas/Previous"));
    EXPECT_FLOAT_EQ(slider("BrakeRow", "Brake"), 0.95f);
    EXPECT_FLOAT_EQ(slider("TorqueRow", "Torque"), 0.97f);
    // Two numbers are kept: current_vehicle_no is the bike on show, the store's current_vehicle
    // the one taken into play. They agree here because the bike is owned; a locked one changes
    // only the first.
    EXPECT_EQ(store().current_vehicle, 9) << "an owned bike on show is the one played";
    // The camera's target changes with the press itself; only the movement towards it takes time.
    EXPECT_EQ(at("ShowcaseCamera").get_component<game::SmoothCamera2D>()->target.get(), &at("Bikes/Bike9").transform());
    for (int i = 1; i <= 9; ++i) click("Canvas/Previous");
    EXPECT_EQ(Store_Manager::current_vehicle_no, 0);
    EXPECT_FALSE(shown("Canvas/Previous"));
    EXPECT_TRUE(shown("Canvas/Next"));
}

// The arrows show the way there is from the bike the player enters on.
TEST_F(Store, EnteringOnABikeShowsTheArrowsThatLeadSomewhere) {
    struct Case {
        int vehicle;
        bool previous, next;
    };
    // The two ends of the showroom and one bike between them, where both arrows lead somewhere.
    for (const Case& c : {Case{0, false, true}, Case{3, true, true}, Case{9, true, false}}) {
        SCOPED_TRACE(c.vehicle);
        // The progress store outlives a scene load, so the one from the pass before is removed
        // first. It has to go at once, because open() asks for the store on the next line.
        if (auto* old = e->find_by_path("data_utility")) e->destroy_immediate(*old);
        open([&](game::data_utility& s) { s.current_vehicle = c.vehicle; });
        EXPECT_EQ(Store_Manager::current_vehicle_no, c.vehicle);
        EXPECT_EQ(shown("Canvas/Previous"), c.previous);
        EXPECT_EQ(shown("Canvas/Next"), c.next);
    }
}

TEST_F(Store, ShowcaseCameraGlidesToTheBikeOnShow) {
    open();
    click("Canvas/Next");
    // Gives the glide time to settle; the tolerance of 0.01 allows for the little that may be left
    // of it.
    seconds(3.0f);
    auto* camera = at("ShowcaseCamera").get_component<engine::Camera>();
    engine::Vec3 seen = camera->WorldToViewportPoint(at("Bikes/Bike1").transform().position());
    // Viewport coordinates run from 0 to 1 across the picture, so the bike stands halfway across
    // and at 0.4 of the height.
    EXPECT_NEAR(seen.x, 0.5f, 0.01f);
    EXPECT_NEAR(seen.y, 0.4f, 0.01f);
}

TEST_F(Store, ExactlyEnoughCashBuysAndOneLessShowsThePanel) {
    // The second bike costs 5000, so these are the smallest balance that buys it and the largest
    // that does not.
    for (int cash : {5000, 4999}) {
        SCOPED_TRACE(cash);
        testing_support::TestEngine run;
        auto& s = run->create_object("data_utility").add_component<game::data_utility>();
        // Marks bike 1 as not owned, so stepping to it offers Buy and the price in place of Start.
        s.yellowCar = 0;
        s.total_cash = cash;
        ASSERT_TRUE(run->load_scene_now("Store"));
        run.frames(30);
        auto* shop = run->find_by_path("StoreManager")->get_component<Store_Manager>();
        shop->next_button();
        EXPECT_TRUE(run->find_by_path("Canvas/Buy")->active_self());
        EXPECT_FALSE(run->find_by_path("Canvas/Start")->active_self());
        EXPECT_TRUE(run->find_by_path("Canvas/PriceBadge")->active_self());
        EXPECT_EQ(run->find_by_path("Canvas/PriceBadge/Price")->get_component<engine::Text>()->text, "5000");
        EXPECT_EQ(s.current_vehicle, 0) << "a locked bike on show is not carried into play";
        shop->purchase_car();
        // With 5000 the balance falls to 5000 - 5000 = 0 and the bike becomes the one played. With
        // 4999 nothing is taken, the bike stays locked and the panel opens instead.
        const bool bought = cash == 5000;
        EXPECT_EQ(s.total_cash, bought ? 0 : 4999);
        EXPECT_EQ(s.yellowCar, bought ? 1 : 0);
        EXPECT_EQ(s.current_vehicle, bought ? 1 : 0);
        EXPECT_EQ(run->find_by_path("Canvas/NotEnoughCash")->active_self(), !bought);
        EXPECT_EQ(run->find_by_path("Canvas/Start")->active_self(), bought);
        EXPECT_EQ(run->find_by_path("Canvas/PriceBadge")->active_self(), !bought);
        EXPECT_EQ(run->find_by_path("Canvas/CashBar/Box/Cash")->get_component<engine::Text>()->text,
                  bought ? "0" : "4999");
    }
}

TEST_F(Store, RewardsPastTheLargestBalanceStopAtIt) {
    // The 33rd report of 15,000 from 2,147,000,000 passes the largest 32-bit balance; every report
    // pays, so the sum must stop there rather than wrap to a debt.
    open([](game::data_utility& s) { s.total_cash = 2'147'000'000; });
    click("Canvas/CashBar/FreeCash");
    // After 32 reports the balance is 2,147,480,000, which is 3,647 short of the limit. The 33rd
    // is cut to that remainder, and the other 67 leave the balance where it is.
    for (int report = 0; report < 100; ++report) e->post_message("AndroidObj", "AdSuccessCallBack", std::string("1"));
    // Posted messages are delivered with the next frame, so the balance and its text are read only
    // after it.
    e.frames(1);
    EXPECT_EQ(store().total_cash, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(cash_text(), "2147483647");
}

TEST_F(Store, BuyingTheFirstBikeOnlyClicks) {
    open([](game::data_utility& s) {
        // The first bike is marked as not owned and 100 is in the till, yet buying it neither
        // charges, nor unlocks it, nor opens the cash panel: the shop has no sale for bike 0.
        s.redCar = 0;
        s.total_cash = 100;
    });
    quiet();
    shop->purchase_car();
    EXPECT_EQ(store().total_cash, 100);
    EXPECT_EQ(store().redCar, 0);
    EXPECT_FALSE(shown("Canvas/NotEnoughCash"));
    EXPECT_EQ(clicks_now(), 1);
}

TEST_F(Store, BackKeyClosesTheRewardedDialogThenTheCashPanelThenLeaves) {
    open();
    click("Canvas/CashBar/FreeCash");
    ASSERT_TRUE(shown("Canvas/RewardedDialog"));
    // The panel is opened by hand, so that both are up at once and the order of closing can be
    // seen. One key press closes one of them.
    at("Canvas/NotEnoughCash").set_active(true);
    back_key();
    EXPECT_FALSE(shown("Canvas/RewardedDialog"));
    EXPECT_TRUE(shown("Canvas/NotEnoughCash"));
    back_key();
    EXPECT_FALSE(shown("Canvas/NotEnoughCash"));
    EXPECT_EQ(e->active_scene_name(), "Store");

    // With the loading panel up the key must not leave. The frame that follows matters, because a
    // scene change asked for by the key happens only in the next frame.
    at("Canvas/Loading").set_active(true);
    back_key();
    e.frames(1);
    EXPECT_EQ(e->active_scene_name(), "Store");
    at("Canvas/Loading").set_active(false);
    back_key();
    e.frames(1);
    EXPECT_EQ(e->active_scene_name(), "Menu");
}

TEST_F(Store, StartLoadsTheRecordedLevelOrLevelOneThreeSecondsLater) {
    open();
    click("Canvas/Start");
    EXPECT_TRUE(shown("Canvas/Loading"));
    // Three seconds are 180 frames at 60 a second. After 178 no level is recorded yet; 3 more pass
    // the mark and fill in Level1 as the default.
    e.frames(178);
    EXPECT_FALSE(Store_Manager::selected_level.has_value());
    e.frames(3);
    EXPECT_EQ(Store_Manager::selected_level, "Level1");
    // The level is recorded one step before its scene becomes active, hence one more frame.
    e.frames(1);
    EXPECT_EQ(e->active_scene_name(), "Level1");
    EXPECT_FALSE(log.contains(engine::LogLevel::Error, "Level1"));

    testing_support::TestEngine other;
    // The selection is static and still holds Level1 from the first half, so it is replaced before
    // the second store starts its level.
    Store_Manager::selected_level = "Menu";  // any scene that is there
    other->create_object("data_utility").add_component<game::data_utility>();
    ASSERT_TRUE(other->load_scene_now("Store"));
    other.frames(1);
    other->find_by_path("StoreManager")->get_component<Store_Manager>()->Start_level();
    // The same wait as above in one go: 178 + 3 + 1 frames.
    other.frames(182);
    EXPECT_EQ(other->active_scene_name(), "Menu");
}

// A level whose scene is missing or broken: the player is not left under a full loading bar with the
// back key dead, but goes back to the menu's level list, which says what happened.
TEST_F(Store, ALevelThatCannotBeLoadedReturnsThePlayerToTheLevelList) {
    open();
    for (const char* level : {"NoSuchLevel", "NotJson"}) {
        SCOPED_TRACE(level);
        // The first failed start ends in the Menu, so the second pass has to enter the Store
        // again.
        if (e->active_scene_name() != "Store") {
            load("Store");
            e.frames(1);
        }
        Store_Manager::selected_level = level;
        log.clear();
        click("Canvas/Start");
        // Covers the three seconds before the load is tried and leaves some frames for the return
        // to the Menu and the opening of its list.
        seconds(3.1f);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, std::string("could not start ") + level));
        EXPECT_EQ(e->active_scene_name(), "Menu");
        EXPECT_TRUE(shown("Canvas/Levels"));
        EXPECT_TRUE(Store_Manager::level_load_failure.empty()) << "the level list has told the player";
    }
}

TEST_F(Store, MissingWidgetsAreReportedAndTheStoreKeepsRunning) {
    open();
    // The widgets are dropped after the store has started, so it is the later steps that meet the
    // gaps and report them.
    shop->start_btn.reset();
    shop->total_cash.reset();
    shop->vehicle_price.reset();
    shop->speed_slider.reset();
    shop->next_button();
    shop->show_cash();
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "start Not Found!"));
    // Exactly one report, which comes from show_cash; stepping to the next bike does not write the
    // cash text.
    EXPECT_EQ(log.count("total_cash Not Found"), 1);
    // A missing widget skips only its own update: the step still moves to bike 1 and brings up the
    // Previous arrow.
    EXPECT_EQ(Store_Manager::current_vehicle_no, 1);
    EXPECT_TRUE(shown("Canvas/Previous"));
    EXPECT_FALSE(shown("Canvas/PriceBadge"));
    // Frames go on and the buttons still work.
    e.frames(5);
    click("Canvas/Next");
    EXPECT_EQ(Store_Manager::current_vehicle_no, 2);
    EXPECT_EQ(e->active_scene_name(), "Store");
}

}  // namespace
