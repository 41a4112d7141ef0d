/*
 * Drives the engine one frame at a time for the UI tests, with input changes going in at the start
 * of a frame. The fixture builds a canvas, widgets under it and a probe object whose methods stand
 * in for a game's handlers. A test queues a change through the fixture, one frame runs, and the
 * test then reads the widget's state or the calls the probe recorded. Bindings find the probe by
 * object and component name, so those strings must agree with what the constructor creates.
 */
#pragma once
// A canvas on the virtual 1280x720 screen, a receiver of widget handlers, and pointers fed at the
// right moment of the frame (after the input has been reset, as the window does).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "support/test_engine.h"

namespace ui_test {

// Records every handler call as "Name(arg)". Registered in buttons_test.cpp.
class UiProbe final : public engine::Component {
    ENGINE_COMPONENT(UiProbe)
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping()"); }
    void Flag(bool b) { calls.push_back(std::string("Flag(") + (b ? "true" : "false") + ")"); }
    void Amount(float f) {
        char buf[32];
        // %g drops trailing zeros, so 2.5f gives "Amount(2.5)" and 10 gives "Amount(10)";
        // std::to_string would give "2.500000" and the expected strings would no longer match.
        std::snprintf(buf, sizeof buf, "Amount(%g)", f);
        calls.push_back(buf);
    }
    void Note(std::string s) { calls.push_back("Note(" + s + ")"); }
    void Choose(int i) { calls.push_back("Choose(" + std::to_string(i) + ")"); }
};

// Runs queued input changes in the frame's device pump.
class PointerFeed final : public engine::Subsystem {
public:
    explicit PointerFeed(engine::Engine& e) : engine_(e) {}
    std::vector<std::function<void(engine::Input&)>> next;
    void begin_frame() override {
        // The queue is emptied before its functions run, so each runs in one frame only, and one
        // that queues another leaves it for the next frame without disturbing this loop.
        for (auto& f : std::exchange(next, {})) f(engine_.input());
    }

private:
    engine::Engine& engine_;
};

class UiFixture : public ::testing::Test {
protected:
    UiFixture();

    engine::SceneObject& make(const std::string& name, engine::SceneObject* parent);
    // A widget rectangle centred on the anchor at the canvas centre, offset by `pos`.
    engine::RectTransform& rect(engine::SceneObject& obj, engine::Vec2 pos, engine::Vec2 size);
    engine::Button& button(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                           engine::SceneObject* parent = nullptr);
    static engine::WidgetBinding bind(const std::string& method, engine::MethodArg arg = {});

    // Input applied at the start of the next frame, then that frame runs.
    void with_input(std::function<void(engine::Input&)> f);
    // Pointer positions count y downwards from the top, while widget offsets count it upwards: a
    // widget at {0, 200} is hit at {640, 160}, that is 640 + 0 and 360 - 200.
    void down(engine::Vec2 p, int id = -1) { with_input([=](engine::Input& in) { in.pointer_down(id, p); }); }
    void move(engine::Vec2 p, int id = -1) { with_input([=](engine::Input& in) { in.pointer_move(id, p); }); }
    void up(engine::Vec2 p, int id = -1) { with_input([=](engine::Input& in) { in.pointer_up(id, p); }); }
    // Takes two frames, so the press has been through a whole frame before the release arrives.
    void tap(engine::Vec2 p, int id = -1) {
        down(p, id);
        up(p, id);
    }
    void widget_event(engine::WidgetEvent::Kind kind, const std::string& path);

    testing_support::TestEngine e;
    engine::LogCapture log;
    PointerFeed* feed = nullptr;
    engine::UiSystem* ui = nullptr;
    engine::SceneObject* canvas = nullptr;
    UiProbe* probe = nullptr;
};

// --- fixture -----------------------------------------------------------------------------------
inline UiFixture::UiFixture() {
    // The engine takes ownership; the fixture keeps plain pointers that are good only while `e`
    // lives.
    feed = static_cast<PointerFeed*>(&e->add_subsystem(std::make_unique<PointerFeed>(*e)));
    ui = static_cast<engine::UiSystem*>(&e->add_subsystem(std::make_unique<engine::UiSystem>(*e)));
    canvas = &e->create_object("Canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectTransform>();
    probe = &e->create_object("Manager").add_component<UiProbe>();
}

inline engine::SceneObject& UiFixture::make(const std::string& name, engine::SceneObject* parent) {
    // A null parent means the canvas, not the scene's root; a test that wants an object outside
    // the canvas creates it through the engine itself.
    return e->create_object(name, parent ? &parent->transform() : &canvas->transform());
}

inline engine::RectTransform& UiFixture::rect(engine::SceneObject& obj, engine::Vec2 pos, engine::Vec2 size) {
    auto* rt = obj.get_component<engine::RectTransform>();
    // make() adds no RectTransform, so the first call adds one and later calls move and resize
    // that same one.
    if (!rt) rt = &obj.add_component<engine::RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return *rt;
}

inline engine::Button& UiFixture::button(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                                  engine::SceneObject* parent) {
    auto& obj = make(name, parent);
    rect(obj, pos, size);
    obj.add_component<engine::Image>();
    return obj.add_component<engine::Button>();
}

inline engine::WidgetBinding UiFixture::bind(const std::string& method, engine::MethodArg arg) {
    return {"Manager", "UiProbe", method, std::move(arg)};
}

inline void UiFixture::with_input(std::function<void(engine::Input&)> f) {
    feed->next.push_back(std::move(f));
    // The function has run by the time this returns, so a lambda may capture the caller's locals
    // by reference.
    e.frames(1);
}

inline void UiFixture::widget_event(engine::WidgetEvent::Kind kind, const std::string& path) {
    with_input([=](engine::Input& in) { in.push_widget_event({kind, path}); });
}

}  // namespace ui_test
