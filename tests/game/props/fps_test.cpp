#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_test_support.h"
#include "game/props/fps.h"
#include "support/test_engine.h"

using game::FPS;

namespace {

struct Overlay {
    testing_support::TestEngine e;
    engine::SceneObject& obj = e->create_object("FPS");
    FPS& fps = obj.add_component<FPS>();
    void run(float seconds, float rate) { e.frames(static_cast<int>(std::lround(seconds * rate)), 1.0f / rate); }
};

const engine::Color kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1}, kYellow{1, 0.92f, 0.016f, 1};

}  // namespace

// Before its first half second it has measured nothing, and a figure then would be made up; shown
// again after being hidden, it measures afresh.
TEST(FPS, ShowsAFigureOnlyOnceItHasMeasuredOne) {
    Overlay o;
    o.e.frames(1);
    EXPECT_EQ(o.fps.sFPS, "");
    EXPECT_EQ(o.fps.color, (engine::Color{1, 1, 1, 1}));
    o.run(0.45f, 60);
    EXPECT_EQ(o.fps.sFPS, "");
    o.run(0.1f, 60);
    EXPECT_EQ(o.fps.sFPS, "60.0");
    EXPECT_EQ(o.fps.color, kGreen);

    o.fps.set_enabled(false);
    o.run(1.0f, 60);
    o.fps.set_enabled(true);
    o.run(0.2f, 20);
    EXPECT_EQ(o.fps.sFPS, "") << "the figure from before it was hidden is gone";
    o.run(0.5f, 20);
    EXPECT_EQ(o.fps.sFPS, "20.0");
}

TEST(FPS, ShowsTheSteadyRateTintedByIt) {
    struct Case {
        float rate;
        const char* text;
        engine::Color color;
    } cases[] = {{60, "60.0", kGreen}, {30, "30.0", kGreen}, {29, "29.0", kRed}, {20, "20.0", kRed},
                 {11, "11.0", kRed},   {10, "10.0", kYellow}, {8, "8.0", kYellow}};
    for (auto c : cases) {
        Overlay o;
        o.run(1.2f, c.rate);
        EXPECT_EQ(o.fps.sFPS, c.text) << c.rate;
        EXPECT_EQ(o.fps.color, c.color) << c.rate;
    }
}

TEST(FPS, AveragesTheFramesOfEachHalfSecond) {
    Overlay o;
    o.run(1.0f, 60);
    // Half a second of alternating 40 and 120 a second: 15 of each, average 80.
    for (int i = 0; i < 15; ++i) {
        o.e.frames(1, 1.0f / 40);
        o.e.frames(1, 1.0f / 120);
    }
    o.run(0.1f, 60);
    EXPECT_EQ(o.fps.sFPS, "80.0");
}

TEST(FPS, DecimalsAreClampedToZeroToTen) {
    struct Case {
        int decimals;
        size_t shown;
    } cases[] = {{12, 10}, {10, 10}, {3, 3}, {0, 0}, {-1, 0}};
    for (auto c : cases) {
        Overlay o;
        o.fps.nbDecimal = c.decimals;
        o.run(1.2f, 50);
        auto dot = o.fps.sFPS.find('.');
        size_t shown = dot == std::string::npos ? 0 : o.fps.sFPS.size() - dot - 1;
        EXPECT_EQ(shown, c.shown) << c.decimals << " -> " << o.fps.sFPS;
        EXPECT_EQ(o.fps.sFPS.substr(0, 2), "50") << c.decimals;
    }
    EXPECT_EQ(FPS::format(59.66f, 1), "59.7");
}

TEST(FPS, ShowsTheRealRateInSlowMotion) {
    Overlay o;
    o.e->set_time_scale(0.2f);
    o.run(4.0f, 60);  // 0.8 s of game time: at least one value published in slow motion
    EXPECT_EQ(o.fps.sFPS, "60.0");
    EXPECT_EQ(o.fps.color, kGreen);
}

// At time scale 0 the frame's quotient would be 0 / 0. The overlay holds its last value while the
// game stands still, and the paused frames count at their real rate in the value after it.
TEST(FPS, StaysFiniteAndHonestAcrossATimeScaleOfZero) {
    Overlay o;
    o.run(1.2f, 60);
    ASSERT_EQ(o.fps.sFPS, "60.0");

    o.e->set_time_scale(0);
    o.run(3.0f, 30);
    EXPECT_EQ(o.fps.sFPS, "60.0");
    EXPECT_TRUE(std::isfinite(o.fps.accum));
    // The frames since the last value: some at 60 before the pause, then 90 paused ones at 30.
    ASSERT_GE(o.fps.frames, 90);
    EXPECT_NEAR(o.fps.accum, (o.fps.frames - 90) * 60.0f + 90 * 30.0f, 0.05f);

    o.e->set_time_scale(1);
    o.run(0.6f, 60);
    float shown = std::stof(o.fps.sFPS);
    EXPECT_GT(shown, 30.0f);  // the paused frames ran at 30, the rest at 60
    EXPECT_LT(shown, 50.0f);
    o.run(0.6f, 60);
    EXPECT_EQ(o.fps.sFPS, "60.0");
}

TEST(FPS, SceneFilesSetItsWindowAndSettings) {
    testing_support::TestEngine e;
    auto doc = engine::Json::parse(R"({"objects": [{"name": "Overlay", "components": [
        {"type": "FPS", "startRect": [100, 20, 90, 40], "nbDecimal": 2, "allowDrag": false}]}]})");
    e->commit_objects(engine::SceneLoader(*e).build_json(doc, "overlay.json"));
    auto* fps = e->find("Overlay")->get_component<FPS>();
    EXPECT_EQ(fps->startRect, engine::Vec4(100, 20, 90, 40));
    EXPECT_EQ(fps->nbDecimal, 2);
    EXPECT_FALSE(fps->allowDrag);
    EXPECT_TRUE(fps->updateColor);
    EXPECT_FLOAT_EQ(fps->frequency, 0.5f);

    auto bad = engine::Json::parse(R"({"objects": [{"name": "O", "components": [{"type": "FPS", "startRect": [1, 2, 3]}]}]})");
    EXPECT_THROW(engine::SceneLoader(*e).build_json(bad, "overlay.json"), engine::SceneError);
}

namespace {

// Drawn by the widget system on its virtual screen, with pointer changes fed in each frame's device pump.
struct DrawnOverlay : Overlay {
    ui_test::PointerFeed* feed;
    DrawnOverlay() {
        feed = static_cast<ui_test::PointerFeed*>(&e->add_subsystem(std::make_unique<ui_test::PointerFeed>(*e)));
        e->add_subsystem(std::make_unique<engine::UiSystem>(*e));
    }
    void input(std::function<void(engine::Input&)> f) {
        feed->next.push_back(std::move(f));
        e.frames(1);
    }
    void drag(engine::Vec2 from, engine::Vec2 to) {
        input([=](engine::Input& in) { in.pointer_down(-1, from); });
        input([=](engine::Input& in) { in.pointer_move(-1, to); });
        input([=](engine::Input& in) { in.pointer_up(-1, to); });
    }
};

}  // namespace

TEST(FPS, TintsTheWindowByTheRateUnlessToldNotTo) {
    struct Case {
        float rate;
        bool updateColor;
        engine::Color tint;
    } cases[] = {{60, true, kGreen}, {20, true, kRed}, {8, true, kYellow}, {60, false, {1, 1, 1, 1}}, {8, false, {1, 1, 1, 1}}};
    for (auto c : cases) {
        DrawnOverlay o;
        o.fps.updateColor = c.updateColor;
        o.run(1.2f, c.rate);
        o.fps.on_gui();
        EXPECT_EQ(engine::GUI::color, c.tint) << c.rate << " " << c.updateColor;
        ASSERT_TRUE(o.fps.style);
        EXPECT_EQ(o.fps.style->textColor, (engine::Color{1, 1, 1, 1}));
        EXPECT_EQ(o.fps.style->alignment, 4);
    }
}

TEST(FPS, TheWindowMovesWhereItIsDraggedOnlyWhenDraggingIsAllowed) {
    DrawnOverlay o;
    o.e.frames(2);
    EXPECT_EQ(o.fps.startRect, engine::Vec4(10, 10, 75, 50));
    o.drag({70, 50}, {370, 250});  // grabbed near its bottom-right corner: anywhere in it holds
    EXPECT_EQ(o.fps.startRect, engine::Vec4(310, 210, 75, 50));

    o.fps.allowDrag = false;
    o.drag({320, 220}, {600, 500});
    EXPECT_EQ(o.fps.startRect, engine::Vec4(310, 210, 75, 50));
}

// Its place is taken by a panel: it moves along the top edge to the first spot clear of it, and stays
// there once the player has dragged it elsewhere, panel or not.
TEST(FPS, KeepsOffTheWidgetsOnTheScreen) {
    DrawnOverlay o;
    auto& canvas = o.e->create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    canvas.add_component<engine::RectTransform>();
    auto& panel = o.e->create_object("Panel", &canvas.transform());
    auto& rt = panel.add_component<engine::RectTransform>();
    rt.anchoredPosition = {-540, 310};  // 0..200 x 0..100 on the 1280x720 screen, y down
    rt.sizeDelta = {200, 100};
    panel.add_component<engine::Image>();
    o.e.frames(3);
    const engine::Vec4 at = o.fps.place();
    EXPECT_EQ(at.y, 10);
    EXPECT_GE(at.x, 200);
    EXPECT_LT(at.x, 240) << "the nearest free spot";
    EXPECT_EQ(o.fps.startRect, engine::Vec4(10, 10, 75, 50)) << "what the scene asked for is kept";

    o.drag({at.x + 5, 15}, {at.x + 5 - 200, 20});  // onto the panel, by the player's own hand
    o.e.frames(2);
    EXPECT_EQ(o.fps.place(), engine::Vec4(at.x - 200, 15, 75, 50));
}
