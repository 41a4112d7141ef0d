// The road of the whole game as a player takes it, by taps where the scenes draw their buttons: from
// the menu's level list, each level in turn is picked, started in the store and loaded; finishing it
// brings the list back with the next level open, until the last, whose finish opens nothing more.
// No level is ridden here (the level rides do that): each is finished as its finish gate would.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/ui/ui_system.h"
#include "game/frontend/menu_manager.h"
#include "game/level/game_manager.h"
#include "game/progress/data_utility.h"
#include "scene_game.h"

using scene_testing::SceneGame;

namespace {

constexpr int kLevels = 12;
constexpr const char* kContent = "Canvas/Levels/Viewport/Content/";

std::array<int32_t, kLevels> level_flags() {
    std::array<int32_t, kLevels> flags{};
    for (int k = 1; k <= kLevels; ++k) flags[k - 1] = *game::data_utility::instance->level_flag(k);
    return flags;
}

// A tap on the list's scroll bar at `share` of its length, which moves its handle there.
void tap_scroll_bar(SceneGame& g, float share) {
    for (auto& entry : g.e().subsystem<engine::UiSystem>()->entries())
        if (entry.object == &g.at("Canvas/Levels/Scroll")) {
            const engine::Vec4 r = entry.frame.rect();  // canvas units, y up
            const engine::Vec2 screen{1280, 720};
            g.tap_at({(r.x + r.z * share) * entry.scale, screen.y - (r.y + r.w / 2) * entry.scale});
            return;
        }
    ADD_FAILURE() << "the level list has no scroll bar on the screen";
}

// The level's button within reach, scrolling the list to it as a player would.
bool bring_into_reach(SceneGame& g, const std::string& button) {
    if (g.reachable(button)) return true;
    for (float share : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        tap_scroll_bar(g, share);
        if (g.reachable(button)) return true;
    }
    return false;
}

TEST(GameRoad, FromTheMenuThroughEveryLevelToTheLast) {
    SceneGame g("Menu");
    g.frames(1);
    // A first start: the last four levels are still locked.
    EXPECT_EQ(level_flags(), (std::array<int32_t, kLevels>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    g.await("Canvas/Menu/Play");
    auto* menu = g.e().find_object_of_type<game::Menu_Manager>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(g.frames_until([&] { return menu->clickable(); }, 3 * 60));
    g.tap("Canvas/Menu/Play");
    g.await(kContent + std::string("Level1"));

    for (int k = 1; k <= kLevels; ++k) {
        const std::string level = "Level" + std::to_string(k);
        SCOPED_TRACE(level);
        // The list, open on the menu, with this level's lock lifted.
        const std::string button = kContent + level;
        ASSERT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == "Menu" && g.shown("Canvas/Levels"); }, 6 * 60));
        // The menu takes taps once its panels have stopped moving.
        ASSERT_TRUE(g.frames_until([&] {
            auto* m = g.e().find_object_of_type<game::Menu_Manager>();
            return m && m->clickable();
        }, 3 * 60));
        EXPECT_FALSE(g.shown(kContent + std::string("Lock") + std::to_string(k)));
        ASSERT_TRUE(bring_into_reach(g, button)) << button << " cannot be tapped";
        g.tap(button);
        ASSERT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == "Store"; }, 6 * 60));
        g.await("Canvas/Start");
        g.tap("Canvas/Start");
        ASSERT_TRUE(g.frames_until([&] { return g.e().active_scene_name() == level; }, 6 * 60));
        g.frames(30);
        auto* gm = game::Game_Manager::instance.get();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(gm->current_car.get(), nullptr) << "no bike in the level";
        EXPECT_TRUE(gm->current_car->active_in_hierarchy());

        // Finished: the next level opens (the last opens nothing), and NEXT goes back to the list.
        const auto before = level_flags();
        gm->finish_reached();
        g.frames(1);
        ASSERT_TRUE(g.shown("Canvas/CompleteDialog"));
        auto expected = before;
        if (k < kLevels) expected[k] = 1;
        EXPECT_EQ(level_flags(), expected);
        if (k == kLevels) break;
        g.await("Canvas/CompleteDialog/Box/Next");
        g.tap("Canvas/CompleteDialog/Box/Next");
    }
    EXPECT_EQ(level_flags(), (std::array<int32_t, kLevels>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
