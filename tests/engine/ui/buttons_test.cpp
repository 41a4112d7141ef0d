// Buttons: scripted clicks by object path, pointer and touch hit testing, handlers bound by name.

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/input_script.h"
#include "ui_test_support.h"

namespace ui_test {

// Handlers name their method by text, and these entries link that text to the member functions. A
// name not listed here, such as "Missing" in a test below, is logged as an error when the handler
// runs.
ENGINE_REGISTER_COMPONENT(UiProbe) {
    type.method("Ping", &UiProbe::Ping)
        .method("Flag", &UiProbe::Flag)
        .method("Amount", &UiProbe::Amount)
        .method("Note", &UiProbe::Note)
        .method("Choose", &UiProbe::Choose);
}

namespace {

using engine::Vec2;
using Kind = engine::WidgetEvent::Kind;
using Calls = std::vector<std::string>;

// Canvas position (0, 0) falls here on the 1280 by 720 screen. Canvas y runs up and screen y runs
// down, so a widget at (-400, -200) is centred at screen (240, 560).
const Vec2 kCentre{640, 360};

// The alias only gives these tests their suite name; the engine, canvas, probe and log come from
// the fixture.
class Buttons : public UiFixture {};

TEST_F(Buttons, ScriptedClickCallsEachHandlerOnceWithItsArgument) {
    auto& b = button("Pause", {0, 0}, {200, 100});
    // One handler for each kind of argument: bool, number, text and none. The probe records them
    // in call order, so the list must run from first to last.
    b.onClick = {bind("Flag", true), bind("Amount", 1.5f), bind("Note", std::string("text")), bind("Ping")};

    widget_event(Kind::Click, "Canvas/Pause");
    EXPECT_EQ(probe->calls, (Calls{"Flag(true)", "Amount(1.5)", "Note(text)", "Ping()"}));
    // Further frames must not run the handlers again.
    e.frames(3);
    EXPECT_EQ(probe->calls.size(), 4u);
}

TEST_F(Buttons, InputScriptClicksPressesAndReleasesByPath) {
    auto& b = button("Forward", {0, 0}, {200, 100});
    b.onPress = {bind("Amount", 1.0f)};
    b.onRelease = {bind("Amount", 0.0f)};
    b.onClick = {bind("Ping")};
    auto script = engine::InputScript::parse(R"({"events": [
        {"frame": 2, "press": "Canvas/Forward"},
        {"frame": 5, "release": "Canvas/Forward"},
        {"frame": 7, "click": "Canvas/Forward"}]})",
                                             "test");
    // The script is dereferenced and moved from on the next line, so a failed parse has to stop
    // the test here.
    ASSERT_TRUE(script);
    e->add_subsystem(std::make_unique<engine::InputScriptPlayer>(*e, std::move(*script)));

    // Script frames count from 1, so the press of frame 2 has happened once two frames have run.
    e.frames(2);
    EXPECT_EQ(probe->calls, Calls{"Amount(1)"});
    EXPECT_TRUE(b.pressed());
    e.frames(2);
    EXPECT_EQ(probe->calls, Calls{"Amount(1)"}) << "held until the release";
    // This is frame 5. Letting go over the button calls the release handler first and then counts
    // as a click.
    e.frames(1);
    EXPECT_EQ(probe->calls, (Calls{"Amount(1)", "Amount(0)", "Ping()"}));
    EXPECT_FALSE(b.pressed());
    // Frames 6 and 7. The scripted click goes through the whole gesture, so press and release
    // handlers run before the click handler.
    e.frames(2);
    EXPECT_EQ(probe->calls, (Calls{"Amount(1)", "Amount(0)", "Ping()", "Amount(1)", "Amount(0)", "Ping()"}));
}

TEST_F(Buttons, HiddenOrNonInteractableButtonsIgnoreEvents) {
    // Side by side, none over another.
    auto& hidden = button("Hidden", {-450, 0}, {200, 100});
    hidden.onClick = {bind("Ping")};
    hidden.object().set_active(false);
    // Inner stays active itself; only its parent is hidden, which must be enough to silence it.
    auto& panel = make("Panel", nullptr);
    panel.set_active(false);
    auto& inner = button("Inner", {-150, 0}, {200, 100}, &panel);
    inner.onClick = {bind("Ping")};
    auto& off = button("Off", {150, 0}, {200, 100});
    off.interactable = false;
    off.onClick = {bind("Ping")};
    auto& grouped = make("Group", nullptr);
    // The button in this group is left interactable, so the group's setting alone has to stop it.
    grouped.add_component<engine::CanvasGroup>().interactable = false;
    button("InGroup", {450, 0}, {200, 100}, &grouped).onClick = {bind("Ping")};

    for (const char* path : {"Canvas/Hidden", "Canvas/Panel/Inner", "Canvas/Off", "Canvas/Group/InGroup"}) {
        widget_event(Kind::Click, path);
        widget_event(Kind::Press, path);
        widget_event(Kind::Release, path);
    }
    // The same four places are now tapped by pointer, since scripted events and pointer input must
    // both be refused.
    for (float x : {-450.0f, -150.0f, 150.0f, 450.0f}) tap(kCentre + Vec2(x, 0));
    EXPECT_TRUE(probe->calls.empty());

    // The counterpart: with the panel shown, the same button answers, so the silence above came
    // from hiding and not from a bad binding.
    panel.set_active(true);
    widget_event(Kind::Click, "Canvas/Panel/Inner");
    EXPECT_EQ(probe->calls, Calls{"Ping()"});
}

TEST_F(Buttons, EventForAPathWithoutAWidgetNamesThePath) {
    make("Label", nullptr).add_component<engine::Text>();
    widget_event(Kind::Click, "Canvas/Paws");
    widget_event(Kind::Press, "Canvas/Label");
    widget_event(Kind::Release, "Canvas/Nothing");
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Canvas/Paws'"));
    // The label exists, but plain text takes no pointer, so the press is a warning about the spot
    // it hit. The path with no object is an error.
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "'Canvas/Label' at (640, 360) hits nothing"));
    // A release is matched to an earlier press of the same path, so the complaint is about the
    // missing press.
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Canvas/Nothing': it was not pressed"));
}

// A scripted click is a click at the widget's centre on the screen: it reaches what covers the
// widget (a lock overlay over a level's button), not the widget; the log says what it hit. A widget
// that is hidden or off the screen cannot be clicked.
TEST_F(Buttons, ScriptedClicksPressWhereTheWidgetIsOnTheScreen) {
    auto& level = button("Level10", {0, 0}, {200, 100});
    level.onClick = {bind("Note", std::string("Level10"))};
    auto& lock = make("Lock10", nullptr);
    // The lock has the same rectangle as Level10 and comes later under the canvas, so it covers
    // the button completely.
    rect(lock, {0, 0}, {200, 100});
    lock.add_component<engine::Image>();  // a raycast target: it blocks what is under it
    auto& open = button("Level1", {-400, 0}, {200, 100});
    open.onClick = {bind("Note", std::string("Level1"))};
    // The centre lies at 640 + 1200 = 1840, beyond the 1280 wide screen.
    button("Away", {1200, 0}, {200, 100}).onClick = {bind("Ping")};

    widget_event(Kind::Click, "Canvas/Level10");
    widget_event(Kind::Press, "Canvas/Level10");
    widget_event(Kind::Release, "Canvas/Level10");
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "scripted click on 'Canvas/Level10' at (640, 360) hits 'Canvas/Lock10', which takes no input"));
    widget_event(Kind::Click, "Canvas/Away");
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Canvas/Away': its centre is off the screen"));

    // Cleared so that the warning count below covers the click on Level1 alone.
    log.clear();
    widget_event(Kind::Click, "Canvas/Level1");
    EXPECT_EQ(probe->calls, Calls{"Note(Level1)"});
    EXPECT_TRUE(log.contains(engine::LogLevel::Debug, "hits 'Canvas/Level1'"));
    EXPECT_EQ(log.count_level(engine::LogLevel::Warning), 0);

    lock.set_active(false);  // unlocked
    widget_event(Kind::Click, "Canvas/Level10");
    EXPECT_EQ(probe->calls, (Calls{"Note(Level1)", "Note(Level10)"}));

    // A held press is a finger held on the widget until its release.
    auto& held = button("Held", {400, 0}, {200, 100});
    held.onPress = {bind("Flag", true)};
    held.onRelease = {bind("Flag", false)};
    e.frames(1);
    widget_event(Kind::Press, "Canvas/Held");
    e.frames(5);
    // Nothing refreshes the press during these five frames, so it has to last by itself.
    EXPECT_TRUE(held.pressed());
    widget_event(Kind::Release, "Canvas/Held");
    EXPECT_FALSE(held.pressed());
    EXPECT_EQ(probe->calls, (Calls{"Note(Level1)", "Note(Level10)", "Flag(true)", "Flag(false)"}));
}

TEST_F(Buttons, HandlerTargetsThatDoNotExistAreLoggedAndTheRestStillRun) {
    auto& b = button("B", {0, 0}, {100, 100});
    // Each of the first three entries fails at a different step: finding the object, then the
    // component on it, then the method. The valid one comes last, so it runs only if no failure
    // ends the list.
    b.onClick = {{"Nobody", "UiProbe", "Ping", {}}, {"Manager", "Camera", "Ping", {}},
                 {"Manager", "UiProbe", "Missing", {}}, bind("Ping")};
    widget_event(Kind::Click, "Canvas/B");
    EXPECT_EQ(probe->calls, Calls{"Ping()"});
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "no object 'Nobody'"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Manager' has no Camera"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "no method 'Missing'"));
}

// --- pointers --------------------------------------------------------------------------------------

TEST_F(Buttons, PointerClicksInsideTheRectangleOnly) {
    // 200x100 at 300 units right of centre: x 840..1040, y 310..410 on the virtual screen.
    button("B", {300, 0}, {200, 100}).onClick = {bind("Ping")};
    struct Case {
        Vec2 at;
        bool clicks;
    };
    // (841, 311) and (1039, 409) lie one unit inside opposite corners and (839, 360) one unit
    // outside the left edge. The points at y 305 and 415 miss by five above and below.
    for (auto [at, clicks] : {Case{{940, 360}, true}, Case{{841, 311}, true}, Case{{1039, 409}, true},
                              Case{{839, 360}, false}, Case{{940, 305}, false}, Case{{940, 415}, false},
                              Case{kCentre, false}}) {
        probe->calls.clear();
        tap(at);
        EXPECT_EQ(probe->calls.size(), clicks ? 1u : 0u) << at.x << "," << at.y;
    }
}

TEST_F(Buttons, ReleaseOutsideReleasesWithoutClicking) {
    auto& b = button("B", {0, 0}, {200, 100});
    b.onPress = {bind("Flag", true)};
    b.onRelease = {bind("Flag", false)};
    b.onClick = {bind("Ping")};
    down(kCentre);
    // The pointer leaves the button while held. The button that took the press still gets the
    // release, but no click.
    move({10, 10});
    up({10, 10});
    EXPECT_EQ(probe->calls, (Calls{"Flag(true)", "Flag(false)"}));
    // Going down outside and coming up inside is no click either.
    down({10, 10});
    up(kCentre);
    // The count stays at 2, so the second gesture called no press or release handler either.
    EXPECT_EQ(probe->calls.size(), 2u);
}

TEST_F(Buttons, TopMostOfOverlappingWidgetsWins) {
    button("Under", {0, 0}, {400, 400}).onClick = {bind("Note", std::string("under"))};
    auto& parent = button("Over", {0, 0}, {300, 300});
    parent.onClick = {bind("Note", std::string("over"))};
    tap(kCentre);
    EXPECT_EQ(probe->calls, Calls{"Note(over)"}) << "later sibling on top";

    // A child is above its parent; a plain text child lets the pointer through to its button.
    button("Child", {0, 0}, {100, 100}, &parent.object()).onClick = {bind("Note", std::string("child"))};
    // Caption follows Child under the same parent and would be in front of it, yet the tap at the
    // centre must still reach Child.
    make("Caption", &parent.object()).add_component<engine::Text>().text = "Over";
    probe->calls.clear();
    tap(kCentre);
    // 120 to the right is outside Child, which reaches 50 from the centre, but inside Over, which
    // reaches 150.
    tap({640 + 120, 360});
    EXPECT_EQ(probe->calls, (Calls{"Note(child)", "Note(over)"}));

    // A raycast image on top blocks; one that is not a raycast target does not.
    auto& cover = make("Cover", nullptr);
    rect(cover, {0, 0}, {1000, 600});
    auto& img = cover.add_component<engine::Image>();
    probe->calls.clear();
    tap(kCentre);
    EXPECT_TRUE(probe->calls.empty());
    // The image still covers the same area; only its part in hit testing is switched off.
    img.raycastTarget = false;
    tap(kCentre);
    EXPECT_EQ(probe->calls, Calls{"Note(child)"});
}

TEST_F(Buttons, HigherSortingOrderCanvasIsOnTop) {
    auto& top = e->create_object("Overlay");
    top.add_component<engine::Canvas>().sortingOrder = 5;
    button("Front", {0, 0}, {200, 200}, &top).onClick = {bind("Note", std::string("front"))};
    button("Back", {0, 0}, {200, 200}).onClick = {bind("Note", std::string("back"))};  // later in scene order
    tap(kCentre);
    EXPECT_EQ(probe->calls, Calls{"Note(front)"});
    // The order is changed on a live canvas and must count at the next tap. With -1 the overlay
    // falls behind the fixture's canvas.
    top.get_component<engine::Canvas>()->sortingOrder = -1;
    tap(kCentre);
    EXPECT_EQ(probe->calls, (Calls{"Note(front)", "Note(back)"}));
}

TEST_F(Buttons, TwoFingersHoldTwoButtonsAtOnce) {
    auto& left = button("Left", {-400, -200}, {200, 200});
    auto& right = button("Right", {400, -200}, {200, 200});
    left.onPress = {bind("Note", std::string("left down"))};
    left.onRelease = {bind("Note", std::string("left up"))};
    right.onPress = {bind("Note", std::string("right down"))};
    right.onRelease = {bind("Note", std::string("right up"))};
    // x is 640 - 400 = 240 and 640 + 400 = 1040; y is 360 + 200 = 560 for both.
    const Vec2 l{240, 560}, r{1040, 560};

    // Both fingers go down within one call, so neither press may displace the other. The ids 1 and
    // 2 tie each finger to its button until it is lifted.
    with_input([&](engine::Input& in) {
        in.pointer_down(1, l);
        in.pointer_down(2, r);
    });
    EXPECT_TRUE(left.pressed());
    EXPECT_TRUE(right.pressed());
    e.frames(5);
    EXPECT_TRUE(left.pressed() && right.pressed()) << "held while the fingers stay";
    up(l, 1);
    EXPECT_FALSE(left.pressed());
    EXPECT_TRUE(right.pressed());
    up(r, 2);
    EXPECT_EQ(probe->calls, (Calls{"Note(left down)", "Note(right down)", "Note(left up)", "Note(right up)"}));
}

TEST_F(Buttons, HidingAHeldButtonForgetsThePress) {
    auto& b = button("Hold", {0, 0}, {200, 200});
    b.onRelease = {bind("Ping")};
    down(kCentre, 3);
    EXPECT_TRUE(b.pressed());
    // Hidden while finger 3 is still down. The finger then lifts unseen, so the button has to drop
    // the press itself or it would come back stuck down.
    b.object().set_active(false);
    up(kCentre, 3);
    b.object().set_active(true);
    e.frames(1);
    EXPECT_FALSE(b.pressed());
    // Dropping the press is not a release, so onRelease stays uncalled.
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(Buttons, CanvasScalesFromItsReferenceResolution) {
    // Reference 640x360 on a 1280x720 screen: one canvas unit is two pixels.
    canvas->get_component<engine::Canvas>()->referenceResolution = {640, 360};
    auto& b = button("Corner", {0, 0}, {100, 50});
    auto& rt = *b.get_component<engine::RectTransform>();
    // Anchor and pivot are both the bottom right corner, so the button's own corner sits in the
    // canvas's corner.
    rt.anchorMin = rt.anchorMax = {1, 0};
    rt.pivot = {1, 0};
    b.onClick = {bind("Ping")};
    // The rectangle is in canvas units from the bottom left: x = 640 - 100 = 540.
    EXPECT_EQ(rt.canvas_rect(), engine::Vec4(540, 0, 100, 50));
    // On the screen the button covers x 1080..1280 and y 620..720. This tap at (1130, 670) would
    // miss an unscaled button, which would start at x 1180; the next one at x 1030 is outside
    // either way.
    tap({1280 - 150, 720 - 50});
    tap({1280 - 250, 720 - 50});
    EXPECT_EQ(probe->calls.size(), 1u);
}

TEST_F(Buttons, RectTransformLayout) {
    auto& panel = make("Panel", nullptr);
    auto& prt = rect(panel, {0, 0}, {0, 0});
    prt.anchorMin = {0, 0};
    prt.anchorMax = {1, 1};  // stretched over the canvas, 40 units in on every side
    // With stretched anchors sizeDelta is added to the canvas size: 1280 - 80 = 1200 by 720 - 80 =
    // 640, which puts the panel at (40, 40).
    prt.sizeDelta = {-80, -80};
    auto& child = make("Child", &panel);
    struct Case {
        Vec2 amin, amax, pos, size, pivot, scale;
        engine::Vec4 expected;
    };
    // Expected values are x, y, width and height on the canvas. In the second case the anchor is
    // the panel's top left, (40, 680); the offset makes it (50, 670), and a pivot at the top puts
    // the lower edge at 670 - 50 = 620. In the third the width stretches to 1200 - 20 = 1180. In
    // the last, scale 2 grows the box from its pivot, so x and y stay at the panel's centre.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0.5f, 0.5f}, {1, 1}, {590, 335, 100, 50}},
        {{0, 1}, {0, 1}, {10, -10}, {100, 50}, {0, 1}, {1, 1}, {50, 620, 100, 50}},
        {{0, 0}, {1, 0}, {0, 5}, {-20, 30}, {0.5f, 0}, {1, 1}, {50, 45, 1180, 30}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0, 0}, {2, 2}, {640, 360, 200, 100}},
    };
    for (auto& c : cases) {
        // The child is shared by the cases, so every field a case uses is set again and nothing
        // carries over.
        auto& rt = rect(child, c.pos, c.size);
        rt.anchorMin = c.amin;
        rt.anchorMax = c.amax;
        rt.pivot = c.pivot;
        rt.localScale = c.scale;
        EXPECT_EQ(rt.canvas_rect(), c.expected);
    }
}

// --- scene files -----------------------------------------------------------------------------------

TEST_F(Buttons, HandlersLoadFromSceneFiles) {
    engine::Json doc = engine::Json::parse(R"({"objects": [
      {"name": "Hud", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
       "children": [{"name": "Go", "components": [
         {"type": "RectTransform", "sizeDelta": [200, 100]},
         {"type": "Image", "color": [1, 0, 0]},
         {"type": "Button",
          "onClick": [{"target": "Manager", "component": "UiProbe", "method": "Flag", "arg": true},
                      {"target": "Manager", "component": "UiProbe", "method": "Note", "arg": "hi"}],
          "onPress": [{"target": "Manager", "component": "UiProbe", "method": "Amount", "arg": 0.5}],
          "onRelease": [{"target": "Manager", "method": "Ping"}]}]}]}]})");
    engine::SceneLoader loader(*e);
    // build_json only makes the objects; they are handed to the engine here, before the click
    // looks them up by path.
    e->commit_objects(loader.build_json(doc, "hud.json"));
    widget_event(Kind::Click, "Hud/Go");
    // The order is press, release, click. The onRelease entry names no component, so Ping is found
    // from the target and method alone.
    EXPECT_EQ(probe->calls, (Calls{"Amount(0.5)", "Ping()", "Flag(true)", "Note(hi)"}));

    // Writing the field back to JSON must keep each argument's type: true stays a bool and "hi"
    // stays text.
    auto written = engine::TypeRegistry::get().find_field("Button", "onClick")->write(
        *e->find_by_path("Hud/Go")->get_component<engine::Button>());
    EXPECT_EQ(written[0]["arg"], true);
    EXPECT_EQ(written[1]["arg"], "hi");

    // In turn: no method, a target that is not text, an array as argument, and the unknown key
    // "args". Each must be refused while loading, not when the button is clicked.
    for (const char* bad : {R"({"target": "Manager"})", R"({"target": 3, "method": "Ping"})",
                            R"({"target": "Manager", "method": "Ping", "arg": [1]})",
                            R"({"target": "Manager", "method": "Ping", "args": 1})"}) {
        engine::Json broken = engine::Json::parse(R"({"objects": [{"name": "X", "components": [
            {"type": "Button", "onClick": [)" + std::string(bad) + "]}]}]}");
        EXPECT_THROW(loader.build_json(broken, "broken.json"), engine::SceneError) << bad;
    }
}

}  // namespace
}  // namespace ui_test
