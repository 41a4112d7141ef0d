// A real window on a virtual display: a panel with a text and a button, and the frame-rate style GUI
// window, must show in their colours where the layout puts them; a real mouse click reaches the
// button through SDL.

#include <gtest/gtest.h>

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/registry.h"
#include "support/devices.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/render/render_scene.h"
#include "support/virtual_display.h"
#include "engine/ui/gui.h"
#include "ui_test_support.h"

namespace ui_test {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec4;

class FpsWindow final : public engine::Component {
    ENGINE_COMPONENT(FpsWindow)
public:
    Vec4 rect{10, 10, 150, 60};
    void on_gui() override {
        engine::GUI::color = {0, 1, 0, 1};
        rect = engine::GUI::Window(0, rect, [this](int) {
            engine::GuiStyle style = engine::GUI::skin().label;
            style.alignment = 4;
            style.fontSize = 24;
            style.textColor = {1, 1, 1, 1};
            engine::GUI::Label({0, 0, rect.z, rect.w}, "60.0 FPS", style);
            engine::GUI::DragWindow();
        });
    }
};
ENGINE_REGISTER_COMPONENT(FpsWindow) {}

// Pixels of the region (x, y, w, h) of a screenshot close to `c`.
int count(const render_test::Image& im, Vec4 r, Color c, float tol = 0.08f) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
            const unsigned char* p = &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3];
            if (std::abs(p[0] / 255.0f - c.r) < tol && std::abs(p[1] / 255.0f - c.g) < tol &&
                std::abs(p[2] / 255.0f - c.b) < tol)
                ++n;
        }
    return n;
}

void push_mouse(Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    ev.button.windowID = SDL_GetWindowID(engine::Window::current()->sdl_window());
    SDL_PushEvent(&ev);
}

// Mesa's software rasteriser and D-Bus keep allocations to the end of the process that the leak
// checker cannot tell from ours (their code has no frame pointers); what runs headless is checked
// by the other tests.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// A 1280x720 window on a virtual display with what the game installs: the window, the renderer (no
// camera: a black frame) and the widgets.
class UiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto window = display.ok() ? engine::Window::open(*e, "ui", 1280, 720) : nullptr;
        REQUIRE_DEVICE(window, "virtual display (Xvfb) with OpenGL 3.3");
        window->set_vsync(false);
        engine::Window& w = *window;
        e->add_subsystem(std::move(window));
        e->add_subsystem(std::make_unique<engine::Renderer>(w));
        e->add_subsystem(std::make_unique<engine::UiSystem>(*e));
    }
    // The next frame's picture.
    render_test::Image shot(const std::string& name) {
        auto file = testing_support::temp_path(name);
        bool saved = false;
        engine::Window::current()->request_screenshot(file, [&](bool ok) { saved = ok; });
        e.frames(1);
        EXPECT_TRUE(saved) << name;
        return render_test::Image::load(file);
    }

    [[maybe_unused]] LeakCheckPause pause;
    testing_support::VirtualDisplay display;
    testing_support::TestEngine e;
};

TEST_F(UiWindow, PanelTextButtonAndGuiWindowShowInTheirColours) {
    Vec2 size = engine::Window::current()->window_size();
    ASSERT_EQ(size, Vec2(1280, 720)) << "the checks below assume the virtual screen's size";

    auto& canvas = e->create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& probe = e->create_object("Manager").add_component<UiProbe>();
    auto rect = [](engine::SceneObject& o, Vec2 pos, Vec2 sz) -> engine::RectTransform& {
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchoredPosition = pos;
        rt.sizeDelta = sz;
        return rt;
    };
    // Panel 600x400 in the middle: pixels x 340..940, y 160..560.
    auto& panel = e->create_object("Panel", &canvas.transform());
    rect(panel, {0, 0}, {600, 400});
    panel.add_component<engine::Image>().color = {0.2f, 0.6f, 0.2f, 1};
    // Title text across the panel's top: pixels y 180..260.
    auto& title = e->create_object("Title", &panel.transform());
    rect(title, {0, 120}, {560, 80});
    auto& text = title.add_component<engine::Text>();
    text.text = "PLAY";
    text.fontSize = 64;
    text.bold = true;
    text.color = {1, 1, 0, 1};
    // Button 240x100 near the bottom: pixels x 520..760, y 410..510.
    auto& go = e->create_object("Go", &panel.transform());
    rect(go, {0, -100}, {240, 100});
    go.add_component<engine::Image>().color = {0.9f, 0.1f, 0.1f, 1};
    auto& button = go.add_component<engine::Button>();
    button.onClick = {{"Manager", "UiProbe", "Ping", {}}};
    e->create_object("Fps").add_component<FpsWindow>();
    // A half-faded group at the lower left: pixels x 40..240, y 580..680, white at half strength.
    auto& faded = e->create_object("Faded", &canvas.transform());
    rect(faded, {-500, -270}, {200, 100});
    faded.add_component<engine::CanvasGroup>().alpha = 0.5f;
    auto& swatch = e->create_object("Swatch", &faded.transform());
    swatch.add_component<engine::Image>();

    e.frames(2);
    auto pic = shot("ui_visual.png");
    ASSERT_EQ(pic.w, 1280);

    const Color background{0, 0, 0}, green{0.2f, 0.6f, 0.2f}, red{0.9f, 0.1f, 0.1f}, yellow{1, 1, 0};
    EXPECT_EQ(count(pic, {1000, 300, 200, 300}, background), 200 * 300) << "outside everything";
    EXPECT_EQ(count(pic, {350, 300, 100, 100}, green), 100 * 100) << "the panel";
    EXPECT_EQ(count(pic, {540, 430, 200, 60}, red), 200 * 60) << "the button";
    int title_yellow = count(pic, {340, 180, 600, 80}, yellow, 0.15f);
    EXPECT_GT(title_yellow, 1500) << "the title's glyphs";
    EXPECT_EQ(count(pic, {340, 270, 600, 130}, yellow, 0.15f), 0) << "nothing of the title below its line";
    // Glyphs sit in the middle of the line, not at its left edge.
    EXPECT_EQ(count(pic, {340, 180, 150, 80}, yellow, 0.15f), 0);
    EXPECT_EQ(count(pic, {50, 590, 180, 80}, {0.5f, 0.5f, 0.5f}, 0.03f), 180 * 80) << "the group's alpha";
    // The GUI window: tinted background and green text at (10, 10, 150, 60).
    EXPECT_GT(count(pic, {10, 10, 150, 60}, {0, 1, 0}, 0.2f), 100) << "the label, tinted green";
    EXPECT_EQ(count(pic, {14, 14, 142, 52}, background), 0) << "the window's background covers its rectangle";

    // A real click through SDL's events.
    push_mouse(SDL_MOUSEBUTTONDOWN, 640, 460);
    e.frames(1);
    EXPECT_TRUE(button.pressed());
    push_mouse(SDL_MOUSEBUTTONUP, 640, 460);
    e.frames(1);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Ping()"});
}

// The game's Chinese texts ("请等待.....") are drawn from the fallback font in every widget, not as
// the question marks of a font without their glyphs.
TEST_F(UiWindow, ChineseTextIsDrawnWithItsOwnGlyphs) {
    auto& canvas = e->create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    // Two lines of three glyphs, 64 px high: pixels y 160..240 and 400..480, x 340..940.
    auto label = [&](const char* name, float y, const char* words) {
        auto& o = e->create_object(name, &canvas.transform());
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchoredPosition = {0, y};
        rt.sizeDelta = {600, 80};
        auto& t = o.add_component<engine::Text>();
        t.text = words;
        t.fontSize = 64;
        t.color = {1, 1, 0, 1};
    };
    label("Chinese", 160, "请等待");
    label("Marks", -80, "???");
    e.frames(3);  // the glyphs join the font atlas on the frame after they are first asked for
    auto pic = shot("ui_chinese.png");
    const int chinese = count(pic, {340, 160, 600, 80}, {1, 1, 0}, 0.3f);
    const int marks = count(pic, {340, 400, 600, 80}, {1, 1, 0}, 0.3f);
    EXPECT_GT(marks, 300) << "the question marks are drawn";
    EXPECT_GT(chinese, 2 * marks) << "three dense glyphs, not three question marks";
}

}  // namespace
}  // namespace ui_test
