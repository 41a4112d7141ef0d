// Each scene as a player meets it: every widget's bindings reach a handler, and the buttons that
// carry the game work when a finger taps them where the scene draws them. A button under an open
// dialog is tapped too: the dialog takes the tap and the button hears nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/render/components.h"
#include "game/frontend/menu_manager.h"
#include "game/frontend/store_manager.h"
#include "game/level/game_manager.h"
#include "game/progress/data_utility.h"
#include "game/props/vehicle_camera_config.h"
#include "game/vehicle/bike_control.h"
#include "game/vehicle/touch_controls.h"
#include "scene_game.h"

using scene_testing::SceneGame;

namespace {

game::data_utility& progress() { return *game::data_utility::instance; }

void expect_bindings_resolve(SceneGame& g) {
    EXPECT_GT(g.bound_widgets(), 0) << "no bound widget in " << g.e().active_scene_name();
    for (auto& why : g.broken_bindings()) ADD_FAILURE() << g.e().active_scene_name() << ": " << why;
}

// Every scene the game ships, the levels added later among them: each binding reaches a handler.
TEST(SceneClicks, EveryScenesBindingsResolve) {
    std::vector<std::string> scenes;
    for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(MOTO_SOURCE_CONTENT) / "scenes"))
        // BaseLevel holds the parts every level is built on and is no level itself: its bindings
        // are checked in each level on it.
        if (f.path().extension() == ".json" && f.path().stem() != "BaseLevel") scenes.push_back(f.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        SceneGame g(scene);
        g.frames(1);
        EXPECT_EQ(g.e().active_scene_name(), scene);
        for (auto& why : g.broken_bindings()) ADD_FAILURE() << why;
    }
}

TEST(SceneClicks, Menu) {
    SceneGame g("Menu");
    g.frames(1);
    expect_bindings_resolve(g);
    auto& menu = g.component<game::Menu_Manager>("MenuManager");
    // The player taps once the button is in place and the menu takes taps again (it takes none while
    // a panel moves).
    auto tap = [&](const std::string& path) {
        g.await(path);
        ASSERT_TRUE(g.frames_until([&] { return menu.clickable(); }, 3 * 60)) << path;
        g.tap(path);
    };

    // Settings, over the menu: a tap on PLAY's place reaches the panel, not PLAY.
    tap("Canvas/Menu/Settings");
    ASSERT_TRUE(g.shown("Canvas/Settings"));
    EXPECT_FALSE(g.reachable("Canvas/Menu/Play"));
    g.tap("Canvas/Menu/Play");
    g.seconds(1.1f);
    EXPECT_FALSE(g.shown("Canvas/Levels"));
    EXPECT_TRUE(g.shown("Canvas/Menu"));
    // The sound switch shows the state it sets.
    const int sound = progress().sound;
    tap("Canvas/Settings/Box/Sound/On");
    EXPECT_EQ(progress().sound, 0);
    EXPECT_TRUE(g.shown("Canvas/Settings/Box/Sound/Off"));
    EXPECT_FALSE(g.shown("Canvas/Settings/Box/Sound/On"));
    tap("Canvas/Settings/Box/Sound/Off");
    EXPECT_EQ(progress().sound, sound);
    tap("Canvas/Settings/Box/Close");
    EXPECT_FALSE(g.shown("Canvas/Settings"));

    // Quit asks first; NO keeps the game and brings the menu back.
    tap("Canvas/Menu/Quit");
    tap("Canvas/Quit/Box/No");
    g.await("Canvas/Menu/Play");
    EXPECT_FALSE(g.shown("Canvas/Quit"));
    EXPECT_FALSE(engine::Application::quit_requested());

    // PLAY opens the level list, BACK returns, and the first level leads on to the store.
    tap("Canvas/Menu/Play");
    g.await("Canvas/Levels/Back");
    EXPECT_FALSE(g.shown("Canvas/Menu"));
    tap("Canvas/Levels/Back");
    tap("Canvas/Menu/Play");
    tap("Canvas/Levels/Viewport/Content/Level1");
    EXPECT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == "Store"; }, 6 * 60));
}

TEST(SceneClicks, Store) {
    SceneGame g("Store", [](engine::Engine& e) {
        e.create_object("data_utility").add_component<game::data_utility>().yellowCar = 0;  // for sale
    });
    g.frames(1);
    expect_bindings_resolve(g);
    auto cash = [&] { return g.component<engine::Text>("Canvas/CashBar/Box/Cash").text; };
    ASSERT_EQ(progress().total_cash, 0);

    // The second bike is for sale; without the cash, BUY says so, and the panel covers the arrows.
    g.tap("Canvas/Next");
    EXPECT_EQ(game::Store_Manager::current_vehicle_no, 1);
    g.await("Canvas/Buy");
    EXPECT_FALSE(g.shown("Canvas/Start"));
    g.tap("Canvas/Buy");
    ASSERT_TRUE(g.shown("Canvas/NotEnoughCash"));
    EXPECT_EQ(progress().yellowCar, 0);
    EXPECT_FALSE(g.reachable("Canvas/Previous"));
    g.tap("Canvas/Previous");
    EXPECT_EQ(game::Store_Manager::current_vehicle_no, 1);
    g.tap("Canvas/NotEnoughCash/Box/Close");
    EXPECT_FALSE(g.shown("Canvas/NotEnoughCash"));

    // Free cash: the dialog waits for the rewarded video, which pays once it has played and closes it;
    // the dialog's own close button shuts it at once.
    g.tap("Canvas/CashBar/FreeCash");
    ASSERT_TRUE(g.shown("Canvas/RewardedDialog"));
    EXPECT_FALSE(g.reachable("Canvas/Previous"));
    EXPECT_TRUE(g.frames_until([&] { return progress().total_cash == 15000; }, 8 * 60));
    g.frames(1);
    EXPECT_EQ(cash(), "15000");
    EXPECT_FALSE(g.shown("Canvas/RewardedDialog"));
    g.tap("Canvas/CashBar/FreeCash");
    g.tap("Canvas/RewardedDialog/Box/Close");
    EXPECT_FALSE(g.shown("Canvas/RewardedDialog"));

    // Now BUY buys it, and START takes the player into the level on it.
    const int before = progress().total_cash;
    g.tap("Canvas/Buy");
    EXPECT_EQ(progress().yellowCar, 1);
    EXPECT_EQ(progress().total_cash, before - 5000);
    EXPECT_EQ(cash(), std::to_string(before - 5000));
    g.await("Canvas/Start");
    EXPECT_FALSE(g.shown("Canvas/Buy"));
    g.tap("Canvas/Previous");
    EXPECT_EQ(game::Store_Manager::current_vehicle_no, 0);
    g.tap("Canvas/Next");
    g.tap("Canvas/Start");
    EXPECT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == "Level1"; }, 4 * 60));
    EXPECT_EQ(progress().current_vehicle, 1);

    // BACK, from a store of its own, returns to the menu.
    SceneGame again("Store");
    again.frames(1);
    again.tap("Canvas/Back");
    EXPECT_TRUE(again.frames_until([&] { return again.e().active_scene_name() == "Menu"; }, 4 * 60));
}

// The level's HUD, its pause, failure and completion dialogs, tapped where they stand.
TEST(SceneClicks, Level1) {
    SceneGame g("Level1");
    auto& gm = *g.e().find_object_of_type<game::Game_Manager>();
    ASSERT_TRUE(g.frames_until([&] { return gm.current_car.get() != nullptr; }, 60));
    g.frames(30);
    expect_bindings_resolve(g);
    auto& bike = *gm.current_car->get_component<game::BikeControl>();
    auto& views = *gm.current_car->get_component<game::VehicleCameraConfig>();

    // A finger on the screen brings up the touch controls, and they ride the bike: GAS speeds it up,
    // the arrows steer it, BRAKE brakes, BOOST holds the boost.
    g.tap_at({640, 360});
    g.await("Canvas/HUD/Touch/Forward");
    const engine::Vec3 from = bike.transform().position();
    g.press("Canvas/HUD/Touch/Forward");
    g.seconds(1.5f);
    EXPECT_GT(bike.speed, 10);
    EXPECT_GT(glm::dot(bike.transform().position() - from, bike.transform().forward()), 2);
    for (auto [button, sign] : {std::pair{"Left", -1.0f}, std::pair{"Right", 1.0f}}) {
        g.press(std::string("Canvas/HUD/Touch/ButtonsBg/") + button, 1);  // a second thumb
        g.frames(40);
        EXPECT_GT(bike.steer * sign, 0.5f) << button;
        g.lift(1);
    }
    g.lift();
    g.press("Canvas/HUD/Touch/Back");
    g.frames(10);
    EXPECT_LT(bike.accel, 0);  // the brake, as the bike reads it (how much it slows: the touch rides)
    g.lift();
    g.press("Canvas/HUD/Touch/Boost");
    g.frames(2);
    EXPECT_TRUE(bike.shift);
    g.lift();
    EXPECT_FALSE(bike.shift);

    // The view steps on with each tap.
    const int view = views.current_camera();
    g.tap("Canvas/HUD/Camera");
    EXPECT_NE(views.current_camera(), view);
    // Three ways to steer: the arrows hide for the tilt and the wheel and come back on the third tap.
    auto& touch = *game::BikeTouchControls::instance;
    ASSERT_EQ(touch.steering, game::TouchSteering::buttons);
    ASSERT_TRUE(g.shown("Canvas/HUD/Touch/ButtonsBg"));
    g.tap("Canvas/HUD/Touch/ControlSwitch");
    EXPECT_EQ(touch.steering, game::TouchSteering::tilt);
    EXPECT_FALSE(g.shown("Canvas/HUD/Touch/ButtonsBg"));
    g.tap("Canvas/HUD/Touch/ControlSwitch");
    EXPECT_EQ(touch.steering, game::TouchSteering::wheel);
    EXPECT_FALSE(g.shown("Canvas/HUD/Touch/ButtonsBg"));
    g.tap("Canvas/HUD/Touch/ControlSwitch");
    EXPECT_EQ(touch.steering, game::TouchSteering::buttons);
    EXPECT_TRUE(g.shown("Canvas/HUD/Touch/ButtonsBg"));

    // REPOSITION puts the bike back on its reposition point.
    bike.myRigidbody->teleport(bike.transform().position() + engine::Vec3(3, 0, 0), bike.transform().rotation());
    g.frames(1);
    g.tap("Canvas/HUD/Reposition");
    g.frames(10);
    ASSERT_TRUE(bike.reposition_point.get());
    EXPECT_LT(glm::distance(bike.transform().position(), bike.reposition_point->position()), 0.5f);

    // Pause and resume.
    g.tap("Canvas/HUD/Pause");
    ASSERT_TRUE(g.shown("Canvas/PauseDialog"));
    EXPECT_FALSE(g.shown("Canvas/HUD"));
    EXPECT_EQ(engine::Time::time_scale(), 0);
    g.tap("Canvas/PauseDialog/Box/Resume");
    EXPECT_FALSE(g.shown("Canvas/PauseDialog"));
    EXPECT_TRUE(g.shown("Canvas/HUD"));
    EXPECT_EQ(engine::Time::time_scale(), 1);
    EXPECT_EQ(gm.current_Status, game::GameStatus::Game_Play);

    // The respawn offer: RESPAWN puts the bike back at its checkpoint and the level goes on.
    bike.myRigidbody->teleport(bike.transform().position() + engine::Vec3(-3, 0, 4), bike.transform().rotation());
    gm.respawn_vehicle();
    g.frames(1);
    ASSERT_TRUE(g.shown("Canvas/FailedDialog"));
    g.await("Canvas/FailedDialog/Box/Respawn");
    g.tap("Canvas/FailedDialog/Box/Respawn");
    EXPECT_FALSE(g.shown("Canvas/FailedDialog"));
    EXPECT_TRUE(g.shown("Canvas/HUD"));
    EXPECT_EQ(gm.current_Status, game::GameStatus::Game_Play);
    EXPECT_LT(glm::distance(bike.transform().position(), bike.spawn_point->position()), 0.5f);

    // RESTART from the pause dialog starts the run again from the start, in the same level.
    bike.myRigidbody->teleport(bike.transform().position() + engine::Vec3(0, 0, 6), bike.transform().rotation());
    g.frames(1);
    g.tap("Canvas/HUD/Pause");
    g.tap("Canvas/PauseDialog/Box/Restart");
    g.frames(10);
    EXPECT_FALSE(g.shown("Canvas/PauseDialog"));
    EXPECT_TRUE(g.shown("Canvas/HUD"));
    EXPECT_EQ(engine::Time::time_scale(), 1);
    EXPECT_EQ(gm.current_Status, game::GameStatus::Game_Play);
    EXPECT_LT(glm::distance(bike.transform().position(), g.at("StartCheckPoint").transform().position()), 0.5f);
}

// Leaving the level: MENU from the pause dialog, with the loading panel over the dialog taking a
// second tap; NEXT from the completion dialog, which opens the menu on the level list.
TEST(SceneClicks, Level1Leaving) {
    {
        SceneGame g("Level1");
        g.frames(40);
        g.tap("Canvas/HUD/Pause");
        g.tap("Canvas/PauseDialog/Box/Menu");
        ASSERT_TRUE(g.shown("Canvas/LoadingPanel"));
        EXPECT_FALSE(g.reachable("Canvas/PauseDialog/Box/Restart"));
        g.tap("Canvas/PauseDialog/Box/Restart");
        EXPECT_TRUE(g.frames_until([&] { return g.e().active_scene_name() != "Level1"; }, 6 * 60));
        EXPECT_EQ(g.e().active_scene_name(), "Menu");
    }
    SceneGame g("Level1");
    g.frames(40);
    auto& gm = *g.e().find_object_of_type<game::Game_Manager>();
    gm.finish_reached();
    g.frames(1);
    ASSERT_TRUE(g.shown("Canvas/CompleteDialog"));
    g.await("Canvas/CompleteDialog/Box/Next");
    g.tap("Canvas/CompleteDialog/Box/Next");
    EXPECT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == "Menu"; }, 6 * 60));
    g.frames(1);
    EXPECT_TRUE(g.shown("Canvas/Levels"));
}

}  // namespace
