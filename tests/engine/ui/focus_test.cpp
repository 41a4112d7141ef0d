// Keys and a controller move the focus between widgets and press them; a dialog's shade, a lock and
// the level's own riding buttons keep it off what they stand for; lists scroll to what takes the
// focus, and the mouse wheel scrolls the list under the mouse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_support.h"

namespace ui_test {
namespace {

using engine::Key;
using engine::PadButton;
using engine::Vec2;
using Calls = std::vector<std::string>;

enum class Move { Up, Down, Left, Right, Next, Press };

class Focus : public UiFixture {
protected:
    // One press and release of what moves the focus, from the keyboard or a controller.
    void go(Move m, bool pad = false) {
        static constexpr Key keys[] = {Key::Up, Key::Down, Key::Left, Key::Right, Key::Tab, Key::Return};
        static constexpr PadButton buttons[] = {PadButton::DPadUp, PadButton::DPadDown, PadButton::DPadLeft,
                                                PadButton::DPadRight, PadButton::Count, PadButton::South};
        const auto i = static_cast<size_t>(m);
        for (bool state : {true, false})
            with_input([=](engine::Input& in) {
                if (pad) in.set_pad_button(buttons[i], state);
                else in.set_key(keys[i], state);
            });
    }
    std::string focused() const {
        engine::Component* c = ui->focused();
        return c ? c->object().name() : "";
    }
    engine::Button& named(const std::string& name, Vec2 pos, engine::SceneObject* parent = nullptr) {
        auto& b = button(name, pos, {160, 80}, parent);
        b.onClick = {bind("Note", name)};
        return b;
    }
};

TEST_F(Focus, ArrowsMoveToTheNearestWidgetThatWayAndEnterPressesIt) {
    //   A  B  C
    //      D
    named("A", {-300, 100});
    named("B", {0, 100});
    named("C", {300, 100});
    named("D", {20, -100});
    struct Device {
        const char* name;
        bool pad;
    };
    for (Device device : {Device{"keyboard", false}, Device{"controller", true}}) {
        SCOPED_TRACE(device.name);
        probe->calls.clear();
        go(Move::Down, device.pad);
        EXPECT_EQ(focused(), "A") << "the first press finds the top left and goes no further";
        go(Move::Right, device.pad);
        EXPECT_EQ(focused(), "B");
        go(Move::Down, device.pad);
        EXPECT_EQ(focused(), "D");
        go(Move::Up, device.pad);
        EXPECT_EQ(focused(), "B");
        go(Move::Left, device.pad);
        EXPECT_EQ(focused(), "A");
        go(Move::Left, device.pad);
        EXPECT_EQ(focused(), "A") << "the edge holds";
        go(Move::Right, device.pad);
        go(Move::Right, device.pad);
        EXPECT_EQ(focused(), "C");
        go(Move::Press, device.pad);
        EXPECT_EQ(probe->calls, Calls{"Note(C)"});
        // The mouse takes over: the focus stays put for the keys to come back to.
        move({10, 10});
        move({20, 20});
        go(Move::Up, device.pad);
        EXPECT_EQ(focused(), "C");
        move({30, 30});
        ui->set_focus(nullptr);
    }
    go(Move::Down);
    go(Move::Next);
    go(Move::Next);
    EXPECT_EQ(focused(), "C") << "Tab goes in the scene's order";
}

TEST_F(Focus, OnlyWhatAPointerWouldReachTakesIt) {
    named("Behind", {-300, 0});
    auto& ride = named("Ride", {300, -250});
    ride.navigable = false;
    auto& off = named("Off", {0, -250});
    off.interactable = false;
    auto& dialog = make("Dialog", nullptr);
    auto& shade = make("Shade", &dialog);
    rect(shade, {0, 0}, {1280, 720});
    shade.add_component<engine::Image>();
    named("Yes", {-100, 0}, &dialog);
    named("No", {100, 0}, &dialog);

    go(Move::Down);
    EXPECT_EQ(focused(), "Yes");
    for (Move m : {Move::Left, Move::Down, Move::Up})
        go(m);
    EXPECT_EQ(focused(), "Yes") << "the shade covers the rest";
    go(Move::Right);
    EXPECT_EQ(focused(), "No");

    // The dialog closes: a player on keys finds the focus on what is left at once.
    dialog.set_active(false);
    e.frames(1);
    EXPECT_EQ(focused(), "Behind") << "not the riding button, not the switched-off one";
    go(Move::Right);
    go(Move::Down);
    EXPECT_EQ(focused(), "Behind");
}

TEST_F(Focus, AListScrollsToTheFocusAndTheWheelScrollsTheListUnderTheMouse) {
    // A 400x100 viewport at the centre showing a 1200 wide row of four buttons, 300 apart.
    auto& view = make("View", nullptr);
    rect(view, {0, 0}, {400, 100});
    auto& content = rect(make("Content", &view), {0, 0}, {1200, 100});
    content.anchorMin = content.anchorMax = {0, 0.5f};
    content.pivot = {0, 0.5f};
    for (int i = 0; i < 4; ++i) {
        auto& b = named("Item" + std::to_string(i), {0, 0}, &content.object());
        auto* rt = b.get_component<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->anchoredPosition = {150.0f + 300 * i, 0};
    }
    auto& bar_obj = make("Bar", nullptr);
    rect(bar_obj, {0, -100}, {400, 20});
    auto& bar = bar_obj.add_component<engine::Scrollbar>();
    bar.content.reset(&content);
    bar.set_value(0);

    go(Move::Down);
    EXPECT_EQ(focused(), "Item0");
    go(Move::Right);
    go(Move::Right);
    EXPECT_EQ(focused(), "Item2") << "an item off the viewport is reached";
    // Item2 spans 670..830 of the content: its right edge at the viewport's, 400, takes 430 of 800.
    EXPECT_NEAR(bar.value(), 430.0f / 800, 1e-4);
    go(Move::Right);
    EXPECT_NEAR(bar.value(), 730.0f / 800, 1e-4) << "just far enough";

    // A notch towards the player moves on a third of the viewport, away goes back.
    bar.set_value(0);
    move({640, 360});
    with_input([](engine::Input& in) { in.add_scroll(-1); });
    EXPECT_NEAR(bar.value(), 400.0f / 3 / 800, 1e-4);
    with_input([](engine::Input& in) { in.add_scroll(3); });
    EXPECT_FLOAT_EQ(bar.value(), 0);
    move({100, 100});
    with_input([](engine::Input& in) { in.add_scroll(-1); });
    EXPECT_FLOAT_EQ(bar.value(), 0) << "the mouse is not over the list";
}

// A panel sliding in shows its last widgets first: the focus waits for it to stand still, then goes
// to its list's first entry rather than the button above the list.
TEST_F(Focus, LandsOnceTheScreenStandsStillOnTheListBeforeTheButtonsAroundIt) {
    auto& panel = make("Panel", nullptr);
    auto& slide = rect(panel, {700, 0}, {1280, 720});
    named("Back", {-500, 300}, &panel);
    auto& view = make("View", &panel);
    rect(view, {0, 0}, {400, 100});
    auto& content = rect(make("Content", &view), {0, 0}, {1200, 100});
    content.anchorMin = content.anchorMax = {0, 0.5f};
    content.pivot = {0, 0.5f};
    for (int i = 0; i < 2; ++i) {
        auto* rt = named("Item" + std::to_string(i), {0, 0}, &content.object()).get_component<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->anchoredPosition = {150.0f + 300 * i, 0};
    }
    auto& bar_obj = make("Bar", &panel);
    rect(bar_obj, {0, -100}, {400, 20});
    bar_obj.add_component<engine::Scrollbar>().content.reset(&content);
    e.frames(1);

    for (int i = 1; i <= 7; ++i) {
        slide.anchoredPosition = {700.0f - 100 * i, 0};
        with_input([&](engine::Input& in) { in.set_key(Key::Down, i % 2 == 1); });
        EXPECT_EQ(focused(), "") << "still sliding, " << slide.anchoredPosition.x << " to go";
    }
    e.frames(1);
    EXPECT_EQ(focused(), "Item0");
}

TEST_F(Focus, ADropDownOpensOnEnterAndTheArrowsChooseInItASliderTakesLeftAndRight) {
    auto& drop_obj = make("Quality", nullptr);
    rect(drop_obj, {0, 150}, {300, 60});
    auto& drop = drop_obj.add_component<engine::Dropdown>();
    drop.options = {"Low", "Mid", "High"};
    drop.onValueChanged = {bind("Choose")};
    auto& slider_obj = make("Volume", nullptr);
    rect(slider_obj, {0, -150}, {300, 40});
    auto& slider = slider_obj.add_component<engine::Slider>();
    slider.maxValue = 10;
    slider.wholeNumbers = true;

    go(Move::Down);
    EXPECT_EQ(focused(), "Quality");
    go(Move::Press);
    EXPECT_TRUE(drop.expanded);
    go(Move::Down);
    go(Move::Down);
    go(Move::Down);
    go(Move::Press);
    EXPECT_FALSE(drop.expanded);
    EXPECT_EQ(drop.value(), 2);
    EXPECT_EQ(probe->calls, Calls{"Choose(2)"}) << "told once, of the entry taken";

    go(Move::Down);
    EXPECT_EQ(focused(), "Volume");
    go(Move::Right);
    go(Move::Right);
    go(Move::Left);
    EXPECT_FLOAT_EQ(slider.value(), 1);
}

}  // namespace
}  // namespace ui_test
