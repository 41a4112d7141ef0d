#pragma once
// The game as the program starts it (its options, subsystems, host and first scene), in this
// process and headless, with a player's finger on the screen: taps and holds land at a widget's
// centre as the running scene lays it out, and go through the game's own hit test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "support/test_engine.h"

namespace scene_testing {

// Puts a finger down or lifts it at the start of a frame, before anything reads the input.
class Finger final : public engine::Subsystem {
public:
    explicit Finger(engine::Engine& e) : engine_(e) {}
    void begin_frame() override {
        for (auto& f : std::exchange(next, {})) f(engine_.input());
    }
    std::vector<std::function<void(engine::Input&)>> next;

private:
    engine::Engine& engine_;
};

// Why a widget's binding would not reach its handler when called: "" when it would. The same lookup
// the binding makes (a path, or a bare name of an active object), then the component and the method.
inline std::string unresolved(engine::Engine& e, const engine::WidgetBinding& b) {
    engine::SceneObject* target = e.find_by_path(b.target);
    if (!target) target = e.find(b.target);
    if (!target) return "no object '" + b.target + "'";
    const auto& types = engine::TypeRegistry::get();
    if (b.component.empty()) {
        for (auto& c : target->components())
            if (types.find_method(c->type_name(), b.method)) return "";
        return "no component of '" + b.target + "' has '" + b.method + "'";
    }
    engine::Component* c = target->get_component_by_type(b.component);
    if (!c) return "'" + b.target + "' has no " + b.component;
    if (!types.find_method(c->type_name(), b.method)) return b.component + " has no method '" + b.method + "'";
    return "";
}

class SceneGame {
public:
    // `scene` started as `motocourse --headless --fps 60 --scene SCENE` would start it, on a screen
    // of `width` x `height` pixels.
    // `before` runs in the engine before the game starts (a progress store set up as a player left it).
    explicit SceneGame(const std::string& scene, const std::function<void(engine::Engine&)>& before = {},
                       engine::Vec2 screen = {1280, 720}, std::vector<std::string> more = {})
        : screen_(screen) {
        if (before) before(engine_);
        testing_support::use_private_user_folders();
        std::vector<std::string> args{"motocourse", "--headless", "--fps", "60", "--data", MOTO_GENERATED_CONTENT,
                                      "--scene", scene};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::string error;
        auto options = app::parse_options(static_cast<int>(argv.size()), argv.data(), &error);
        if (!options) throw std::runtime_error("options: " + error);
        options_ = *options;
        app::Platform platform;
        platform.screen = screen;
        platform.input = [this](engine::Engine& e) {
            auto f = std::make_unique<Finger>(e);
            finger_ = f.get();
            return f;
        };
        platform.say = [](const std::string& why) { ADD_FAILURE() << why; };
        if (auto status = app::start_game(engine_, options_, running_, platform))
            throw std::runtime_error("the game did not start: " + std::to_string(*status));
        engine::log::set_stderr_enabled(std::getenv("MOTO_TEST_LOG") != nullptr);
    }

    engine::Engine& e() { return engine_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_.frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // Frames until `done` holds, at most `limit`; whether it did.
    bool frames_until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }

    engine::SceneObject& at(const std::string& path) {
        auto* o = engine_.find_by_path(path);
        if (!o) throw std::runtime_error("no object " + path + " in " + engine_.active_scene_name());
        return *o;
    }
    bool shown(const std::string& path) { return at(path).active_in_hierarchy(); }
    template <typename T>
    T& component(const std::string& path) {
        auto* c = at(path).get_component<T>();
        if (!c) throw std::runtime_error(path + " has no such component");
        return *c;
    }

    // The screen point (pixels, y down) at the middle of the widget at `path` as the scene lays it
    // out now; nullopt when it is not on the screen.
    std::optional<engine::Vec2> laid_out(const std::string& path) {
        auto* ui = engine_.subsystem<engine::UiSystem>();
        engine::SceneObject* obj = engine_.find_by_path(path);
        if (ui && obj)
            for (auto& entry : ui->entries())
                if (entry.object == obj && entry.widget()) {
                    const engine::Vec4 r = entry.frame.rect();  // canvas units, y up
                    return engine::Vec2{(r.x + r.z / 2) * entry.scale, screen_.y - (r.y + r.w / 2) * entry.scale};
                }
        return std::nullopt;
    }
    // As laid_out, failing the test when the widget is not on the screen.
    engine::Vec2 centre(const std::string& path) {
        if (auto p = laid_out(path)) return *p;
        ADD_FAILURE() << path << " is not laid out on the screen in " << engine_.active_scene_name();
        return {-1, -1};
    }
    // A finger at the middle of `path` reaches that widget (nothing covers it).
    bool reachable(const std::string& path) {
        auto p = laid_out(path);
        if (!p) return false;
        auto* w = engine_.subsystem<engine::UiSystem>()->widget_at(*p);
        return w && &w->object() == &at(path);
    }
    // Frames until the widget at `path` can be tapped (shown, in place and uncovered), as a player
    // waits for a panel to finish moving; at most `limit` frames, failing the test past them.
    void await(const std::string& path, int limit = 3 * 60) {
        if (!frames_until([&] { return reachable(path); }, limit))
            ADD_FAILURE() << path << " never came within reach in " << engine_.active_scene_name();
    }

    // A finger put down at the middle of `path`, held for `hold` frames, and lifted there; then one
    // frame more, so that the screen shows what the tap did.
    void tap(const std::string& path, int hold = 1) {
        press(path);
        frames(hold);
        lift();
        frames(1);
    }
    // A tap at a screen point, wherever it lands.
    void tap_at(engine::Vec2 p) {
        held_[0] = p;
        finger_->next.push_back([p](engine::Input& in) { in.pointer_down(kFinger, p); });
        frames(1);
        lift();
        frames(1);
    }
    // A finger (`finger` tells two apart) put down at the middle of `path`, held until lifted.
    void press(const std::string& path, int finger = 0) {
        const engine::Vec2 p = centre(path);
        held_[finger] = p;
        const int id = kFinger + finger;
        finger_->next.push_back([p, id](engine::Input& in) { in.pointer_down(id, p); });
    }
    void lift(int finger = 0) {
        const engine::Vec2 p = held_[finger];
        const int id = kFinger + finger;
        finger_->next.push_back([p, id](engine::Input& in) { in.pointer_up(id, p); });
        frames(1);
    }
    // Sets the player's inputs at the start of the next frame (an axis held, a key), as a device does.
    void input(std::function<void(engine::Input&)> f) { finger_->next.push_back(std::move(f)); }
    // Closes the trace the options asked for; whether it was written whole.
    bool finish_trace() { return app::finish_trace(running_); }

    // Every binding of every button, slider, scroll bar and drop-down in the scene, shown or not,
    // that would not reach its handler: "path: why" each.
    std::vector<std::string> broken_bindings() {
        std::vector<std::string> broken;
        auto check = [&](engine::SceneObject& o, const std::vector<engine::WidgetBinding>& list, const char* what) {
            for (auto& b : list)
                if (auto why = unresolved(engine_, b); !why.empty())
                    broken.push_back(path_of(o) + " " + what + ": " + why);
        };
        for (auto& o : engine_.objects()) {
            if (o->destroyed()) continue;
            for (auto* b : o->get_components<engine::Button>()) {
                check(*o, b->onClick, "onClick");
                check(*o, b->onPress, "onPress");
                check(*o, b->onRelease, "onRelease");
            }
            for (auto* s : o->get_components<engine::Slider>()) check(*o, s->onValueChanged, "onValueChanged");
            for (auto* s : o->get_components<engine::Scrollbar>()) check(*o, s->onValueChanged, "onValueChanged");
            for (auto* d : o->get_components<engine::Dropdown>()) check(*o, d->onValueChanged, "onValueChanged");
        }
        return broken;
    }
    // How many widgets with bindings the scene holds: a check over none proves nothing.
    int bound_widgets() {
        int n = 0;
        for (auto& o : engine_.objects()) {
            if (o->destroyed()) continue;
            for (auto* b : o->get_components<engine::Button>())
                n += !b->onClick.empty() || !b->onPress.empty() || !b->onRelease.empty();
        }
        return n;
    }

    static std::string path_of(const engine::SceneObject& o) {
        std::string path = o.name();
        for (auto* t = o.transform().parent(); t; t = t->parent()) path = t->object().name() + "/" + path;
        return path;
    }

private:
    static constexpr int kFinger = 7;
    engine::Engine engine_;
    app::Options options_;
    app::Running running_;
    Finger* finger_ = nullptr;
    engine::Vec2 screen_;
    std::map<int, engine::Vec2> held_;
};

}  // namespace scene_testing
