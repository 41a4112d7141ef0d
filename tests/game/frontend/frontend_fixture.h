#pragma once
// The game's own front-end scenes loaded whole, with the widget system, and the player's hand: clicks
// by object path and the back key, fed at the start of a frame as the window feeds them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/quality.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/common/level_handover.h"
#include "game/frontend/store_manager.h"
#include "game/progress/data_utility.h"
#include "support/test_engine.h"

namespace frontend_test {

class Hand final : public engine::Subsystem {
public:
    explicit Hand(engine::Engine& e) : engine_(e) {}
    std::vector<std::function<void(engine::Input&)>> next;
    void begin_frame() override {
        for (auto& f : std::exchange(next, {})) f(engine_.input());
    }

private:
    engine::Engine& engine_;
};

class FrontEnd : public ::testing::Test {
protected:
    FrontEnd() {
        game::handover::isLevelShow = false;
        game::handover::isLoadingADShow = false;
        game::handover::next_level.clear();
        game::Store_Manager::current_vehicle_no = 0;
        game::Store_Manager::selected_level.reset();
        game::Store_Manager::isStoreVideo = false;
        engine::Quality::set_level(0);
        engine::Application::clear_quit();
        hand = static_cast<Hand*>(&e->add_subsystem(std::make_unique<Hand>(*e)));
        e->add_subsystem(std::make_unique<engine::UiSystem>(*e));
    }

    // The progress store the scenes will find already live, so a test can set it up first.
    game::data_utility& early_store() {
        auto& s = e->create_object("data_utility").add_component<game::data_utility>();
        return s;
    }
    void load(const char* scene) { ASSERT_TRUE(e->load_scene_now(scene)) << scene; }
    game::data_utility& store() { return *game::data_utility::instance; }

    engine::SceneObject& at(const std::string& path) {
        auto* o = e->find_by_path(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) { return at(path).active_in_hierarchy(); }

    void click(const std::string& path) {
        hand->next.push_back([path](engine::Input& in) { in.push_widget_event({engine::WidgetEvent::Kind::Click, path}); });
        e.frames(1);
    }
    void back_key() {
        hand->next.push_back([](engine::Input& in) { in.set_key(engine::Key::Escape, true); });
        e.frames(1);
        hand->next.push_back([](engine::Input& in) { in.set_key(engine::Key::Escape, false); });
        e.frames(1);
    }
    void seconds(float s) { e.frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // Interface clicks played so far: each is a one-shot source object while it sounds.
    int clicks_now() {
        int n = 0;
        for (auto& o : e.get().objects())
            if (!o->destroyed() && o->name() == "One shot audio") ++n;
        return n;
    }

    // Lets the clicks already sounding end, so the next count starts from none.
    void quiet() {
        for (int i = 0; i < 300 && clicks_now() > 0; ++i) e.frames(1);
        ASSERT_EQ(clicks_now(), 0);
    }

    testing_support::TestEngine e;
    Hand* hand = nullptr;
    engine::LogCapture log;
};

}  // namespace frontend_test
