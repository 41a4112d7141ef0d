// Sliders, scroll bars and drop-downs: their values, their change handlers and pointer dragging; bad
// set-ups that must be reported; the immediate GUI without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/core/asset.h"
#include "engine/core/registry.h"
#include "engine/ui/gui.h"
#include "ui_test_support.h"

namespace ui_test {
namespace {

using engine::Vec2;
using engine::Vec4;
using Calls = std::vector<std::string>;

class Values : public UiFixture {};

TEST_F(Values, SliderClampsAndTellsItsHandlerOnlyOfChanges) {
    auto& obj = make("Volume", nullptr);
    rect(obj, {0, 0}, {400, 40});
    auto& s = obj.add_component<engine::Slider>();
    s.minValue = 0;
    s.maxValue = 10;
    s.onValueChanged = {bind("Amount")};
    auto& fill = make("Fill", &obj).add_component<engine::RectTransform>();
    s.fillRect.reset(&fill);

    s.set_value(2.5f);
    s.set_value(2.5f);
    s.set_value(15);
    s.set_value(-3);
    s.set_value_without_notify(4);
    EXPECT_EQ(probe->calls, (Calls{"Amount(2.5)", "Amount(10)", "Amount(0)"}));
    EXPECT_FLOAT_EQ(s.value(), 4);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.4f) << "the fill follows the value";

    s.set_value(std::nanf(""));
    EXPECT_FLOAT_EQ(s.value(), 4);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "not a number"));

    // Dragging: the slider spans x 440..840 on the screen.
    probe->calls.clear();
    down({540, 360});
    move({740, 360});
    move({2000, 360});
    up({2000, 360});
    EXPECT_EQ(probe->calls, (Calls{"Amount(2.5)", "Amount(7.5)", "Amount(10)"}));
}

TEST_F(Values, ScrollbarMovesItsContentWithinTheViewport) {
    // A 400x200 viewport showing a 1000x600 content.
    auto& view = make("View", nullptr);
    rect(view, {0, 0}, {400, 200});
    auto& content = rect(make("Content", &view), {0, 0}, {1000, 600});
    auto& bar_obj = make("Bar", nullptr);
    rect(bar_obj, {0, -150}, {400, 20});
    auto& bar = bar_obj.add_component<engine::Scrollbar>();
    bar.content.reset(&content);
    bar.size = 0.4f;
    bar.onValueChanged = {bind("Amount")};

    auto view_rect = view.get_component<engine::RectTransform>()->canvas_rect();
    auto left_of = [&] { return content.canvas_rect().x - view_rect.x; };
    auto top_of = [&] {
        Vec4 r = content.canvas_rect();
        return (r.y + r.w) - (view_rect.y + view_rect.w);
    };
    bar.set_value(0);
    EXPECT_FLOAT_EQ(left_of(), 0) << "the start shows";
    bar.set_value(1);
    EXPECT_FLOAT_EQ(left_of(), -600) << "the end shows";
    bar.set_value(0.51f);
    EXPECT_NEAR(left_of(), -306, 1e-3);
    bar.set_value(7);
    EXPECT_FLOAT_EQ(bar.value(), 1);
    EXPECT_EQ(probe->calls, (Calls{"Amount(1)", "Amount(0.51)", "Amount(1)"}));

    bar.vertical = true;
    bar.set_value(0);
    EXPECT_FLOAT_EQ(top_of(), 0) << "vertical bars start at the top";
    bar.set_value(1);
    EXPECT_FLOAT_EQ(top_of(), 400);

    // Dragging the horizontal handle: the bar spans x 440..840, the handle is 160 wide.
    bar.vertical = false;
    bar.set_value(0);
    probe->calls.clear();
    down({460, 510});  // on the handle, 20 in
    move({580, 510});  // 120 along a travel of 240
    up({580, 510});
    EXPECT_FLOAT_EQ(bar.value(), 0.5f);
    EXPECT_FLOAT_EQ(left_of(), -300);
}

TEST_F(Values, DropdownOpensAndChoosesByPointerAndByPath) {
    auto& obj = make("Quality", nullptr);
    rect(obj, {0, 200}, {300, 40});  // y 540..580 in canvas units; the list opens below
    auto& d = obj.add_component<engine::Dropdown>();
    d.options = {"Low", "Medium", "High"};
    d.onValueChanged = {bind("Choose")};
    auto& caption = make("Label", &obj).add_component<engine::Text>();
    d.captionText.reset(&caption);
    button("Behind", {0, 120}, {300, 40}).onClick = {bind("Ping")};  // under the open list's 2nd entry

    e.frames(1);
    EXPECT_EQ(caption.text, "Low");
    const Vec2 box{640, 160};
    tap(box);
    EXPECT_TRUE(d.expanded);
    tap({640, 160 + 40 * 2});  // entry 1 ("Medium"), over the button
    EXPECT_FALSE(d.expanded);
    EXPECT_EQ(d.value(), 1);
    EXPECT_EQ(caption.text, "Medium");
    EXPECT_EQ(probe->calls, Calls{"Choose(1)"}) << "the open list covers what is under it";

    tap(box);
    tap({100, 700});  // elsewhere: closes, chooses nothing
    EXPECT_FALSE(d.expanded);
    tap(box);
    tap(box);  // the box again closes it
    EXPECT_FALSE(d.expanded);
    EXPECT_EQ(probe->calls, Calls{"Choose(1)"});

    // By path as a player does it: open the list, then pick an entry; an entry of a closed list is
    // not on the screen.
    widget_event(engine::WidgetEvent::Kind::Click, "Canvas/Quality/High");
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Canvas/Quality/High': the drop-down's list is not open"));
    widget_event(engine::WidgetEvent::Kind::Click, "Canvas/Quality");
    widget_event(engine::WidgetEvent::Kind::Click, "Canvas/Quality/High");
    widget_event(engine::WidgetEvent::Kind::Click, "Canvas/Quality");
    widget_event(engine::WidgetEvent::Kind::Click, "Canvas/Quality/0");
    EXPECT_EQ(probe->calls, (Calls{"Choose(1)", "Choose(2)", "Choose(0)"}));

    // Out-of-range indices are kept; the caption is empty.
    d.set_value(9);
    e.frames(1);
    EXPECT_EQ(d.value(), 9);
    EXPECT_EQ(caption.text, "");
}

TEST_F(Values, BadSetUpsAreReportedOnce) {
    auto& loose = e->create_object("Loose");
    loose.add_component<engine::Button>();
    e.frames(3);
    EXPECT_EQ(log.count("Button on 'Loose' has no Canvas above it; it is not shown and takes no input"), 1);

    auto missing = engine::Asset<engine::Sprite>::load("sprites/none.png");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "sprites/none.png"));
    auto bad_file = testing_support::temp_path("not_a.png");
    { std::ofstream(bad_file) << "not a picture"; }
    EXPECT_EQ(engine::Sprite::load(bad_file), nullptr);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "sprite '" + bad_file + "' could not be read"));

    engine::UiSystem other(*e, {"/nonexistent/Font.ttf", engine::UiFonts().bold});
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "font '/nonexistent/Font.ttf' not found"));
}

TEST_F(Values, SpriteLoadsAPng) {
    // 2x1 pixels, red and blue, written by hand so the test needs no image writer.
    const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8,
        0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04,
        0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto file = testing_support::temp_path("two.png");
    { std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png); }
    auto s = engine::Sprite::load(file);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->texture);
    EXPECT_EQ(s->texture->width, 2);
    EXPECT_EQ(s->texture->height, 1);
    EXPECT_EQ(s->name, "two");
    EXPECT_EQ(std::vector<unsigned char>(s->texture->rgba.begin(), s->texture->rgba.end()),
              (std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 255, 255}));
}

// A draggable window, as the frame-rate overlay draws it.
class Overlay final : public engine::Component {
    ENGINE_COMPONENT(Overlay)
public:
    Vec4 rect{10, 10, 75, 50};
    bool allowDrag = true;
    int bodies = 0;
    void on_gui() override {
        engine::GUI::color = {0, 1, 0, 1};
        rect = engine::GUI::Window(0, rect, [this](int) {
            ++bodies;
            engine::GuiStyle style = engine::GUI::skin().label;
            style.alignment = 4;
            engine::GUI::Label({0, 0, rect.z, rect.w}, "60.0 FPS", style);
            if (allowDrag) engine::GUI::DragWindow();
        });
    }
};
ENGINE_REGISTER_COMPONENT(Overlay) {}

TEST_F(Values, GuiWindowRunsItsBodyAndMovesOnlyWhenDragged) {
    auto& o = e->create_object("Fps").add_component<Overlay>();
    e.frames(2);
    EXPECT_EQ(o.bodies, 2);
    EXPECT_EQ(o.rect, Vec4(10, 10, 75, 50)) << "no pointer, no move";

    down({20, 20});
    move({120, 220});
    move({130, 230});
    up({130, 230});
    EXPECT_EQ(o.rect, Vec4(120, 220, 75, 50));
    move({300, 300});
    EXPECT_EQ(o.rect, Vec4(120, 220, 75, 50)) << "let go";

    o.allowDrag = false;
    down({130, 230});
    move({400, 400});
    up({400, 400});
    EXPECT_EQ(o.rect, Vec4(120, 220, 75, 50));
    down({5, 5});  // outside the window
    EXPECT_EQ(o.rect, Vec4(120, 220, 75, 50));

    // Outside on_gui the calls are accepted and change nothing.
    int ran = 0;
    EXPECT_EQ(engine::GUI::Window(1, {1, 2, 3, 4}, [&](int) { ++ran; }), Vec4(1, 2, 3, 4));
    engine::GUI::Label({0, 0, 10, 10}, "x");
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace ui_test
