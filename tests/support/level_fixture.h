#pragma once
// A small level built in code: the controller with its dialogs and labels, a vehicle with the bike
// and car components, the start checkpoint, the progress store, the sound manager and a host that
// records what the level asks of it.

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_host.h"
#include "engine/platform/host.h"
#include "support/test_engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "game/frontend/store_manager.h"
#include "game/host/desktop_contract.h"
#include "game/kits/car_controller.h"
#include "game/level/game_manager.h"
#include "game/level/timer.h"
#include "game/progress/data_utility.h"
#include "game/props/vehicle_camera_config.h"
#include "game/sound/play_sound.h"
#include "game/vehicle/bike_control.h"


namespace level_testing {

// Keeps every host call, in order. Methods named in `failing` throw as a phone activity without
// them does.
class RecordingHost final : public engine::Host {
public:
    const char* kind() const override { return "test"; }
    std::unique_ptr<engine::HostActivity> open_activity() override;
    std::vector<std::string> calls;
    std::vector<std::string> failing;
    int count(const std::string& method) const;
};

struct LevelOptions {
    std::string scene = "Level3";
    bool timed = false;
    float minutes = 5, seconds = 0;
    bool with_start = true;   // the level has "StartCheckPoint"
    bool vehicle_in_slot = true;
    bool with_physics = true;
    bool desktop_host = false;  // the desktop host with the game's contract instead of the recorder
    std::string vehicle = "bike";  // the vehicle's prefab: the bike, or one of the store's ten
};

class Level {
public:
    explicit Level(LevelOptions options = {});
    ~Level();

    engine::Engine& e() { return *test_; }
    void frames(int n) { test_.frames(n); }
    // Runs the first frame and the vehicle activation that follows 0.1 s later.
    void begin();
    void press_back();

    game::Game_Manager& gm() const { return *gm_; }
    game::BikeControl& bike() const;
    game::data_utility& store() const { return *store_; }
    engine::SceneObject& object(const std::string& path);
    engine::Text& text(const std::string& path);
    bool shown(const std::string& path);

    engine::SceneObject* vehicle = nullptr;
    engine::SceneObject* start = nullptr;
    RecordingHost* host = nullptr;            // unless desktop_host
    engine::DesktopHost* desktop = nullptr;   // with desktop_host

private:
    testing_support::TestEngine test_;
    game::Game_Manager* gm_ = nullptr;
    game::data_utility* store_ = nullptr;
};

}  // namespace level_testing

namespace level_testing {

namespace fixture_detail {

class RecordingActivity final : public engine::HostActivity {
public:
    explicit RecordingActivity(RecordingHost& host) : host_(host) {}

protected:
    void invoke(const std::string& method, const std::vector<std::string>&) override {
        host_.calls.push_back(method);
        if (std::find(host_.failing.begin(), host_.failing.end(), method) != host_.failing.end())
            throw engine::HostError("the activity has no method " + method);
    }

private:
    RecordingHost& host_;
};

// Holds the back key down for one frame when asked.
class BackKey final : public engine::Subsystem {
public:
    explicit BackKey(engine::Engine& e) : e_(e) {}
    void begin_frame() override {
        e_.input().set_key(engine::Key::Escape, pending_);
        pending_ = false;
    }
    bool pending_ = false;

private:
    engine::Engine& e_;
};

inline engine::SceneObject& child(engine::Engine& e, engine::SceneObject& parent, const std::string& name) {
    auto& o = e.create_object(name, &parent.transform());
    return o;
}

inline engine::Text& label(engine::Engine& e, engine::SceneObject& parent, const std::string& name) {
    return child(e, parent, name).add_component<engine::Text>();
}

}  // namespace fixture_detail
using namespace fixture_detail;

inline std::unique_ptr<engine::HostActivity> RecordingHost::open_activity() {
    return std::make_unique<RecordingActivity>(*this);
}

inline int RecordingHost::count(const std::string& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

inline Level::Level(LevelOptions options) : test_(options.scene) {
    engine::Engine& e = *test_;
    if (options.with_physics) e.add_subsystem(std::make_unique<engine::PhysicsWorld>(e));
    // The back key is pressed before a host's overlay can take it, as the window does.
    e.add_subsystem(std::make_unique<BackKey>(e));
    if (options.desktop_host)
        desktop = static_cast<engine::DesktopHost*>(
            &e.add_subsystem(std::make_unique<engine::DesktopHost>(e, game::desktop_contract())));
    else
        host = static_cast<RecordingHost*>(&e.add_subsystem(std::make_unique<RecordingHost>()));
    engine::Time::set_time_scale(1);
    engine::AudioListener::set_volume(1);
    game::Store_Manager::current_vehicle_no = 0;
    game::Game_Manager::isPause = false;

    // The progress store and the sound manager outlive nothing here: each test starts afresh.
    game::data_utility::instance.reset();
    store_ = &e.create_object("Store").add_component<game::data_utility>();
    // As in a level: the boost's looping source sits next to the sound manager.
    auto& sound = e.create_object("Sound");
    sound.add_component<engine::AudioSource>().loop = true;
    sound.add_component<game::PlaySound>();

    if (options.with_start) {
        start = &e.create_object("StartCheckPoint");
        start->transform().set_position({0, 2, 5});
        start->transform().set_euler_angles({0, 90, 0});
    }

    // The controller's object comes first, as in a level file, so that the bike finds it.
    auto& gm_object = e.create_object("Game_Manager");
    gm_object.set_active(false);

    // The bike prefab, waiting inactive until the controller activates it (a bike without a slot
    // is the scene's own "Player", already active).
    auto& holder = e.create_object("Holder");
    holder.set_active(false);
    vehicle = e.instantiate(options.vehicle, &holder.transform());
    if (!vehicle) throw std::runtime_error("the prefab " + options.vehicle + " did not load");
    vehicle->set_active(false);
    vehicle->transform().set_parent(nullptr, true);
    vehicle->set_tag("Player");
    // The prefab carries the car component and the camera set; the views here are the test's own.
    if (!vehicle->get_component<game::CarController>() || !vehicle->get_component<game::VehicleCameraConfig>())
        throw std::runtime_error("the bike prefab lacks its level parts");
    auto& cameras = *vehicle->get_component<game::VehicleCameraConfig>();
    cameras.all_cameras.clear();
    for (int i = 0; i < 4; ++i) {
        auto& cam = child(e, *vehicle, "View" + std::to_string(i)).add_component<engine::Camera>();
        cam.set_enabled(i == 0);
        cameras.all_cameras.emplace_back(&cam);
    }
    vehicle->add_component<engine::Animator>();

    auto& canvas = e.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& hud = child(e, canvas, "HUD");
    auto& pause = child(e, canvas, "Pause");
    auto& complete = child(e, canvas, "Complete");
    auto& failed = child(e, canvas, "Failed");
    auto& watch = child(e, failed, "WatchVideo");
    auto& watch_text = label(e, failed, "WatchText");
    auto& loading = label(e, failed, "Loading");
    auto& loading_repo = label(e, hud, "LoadingRepo");
    auto& bg = child(e, hud, "ButtonsBg");
    auto& control = child(e, hud, "ControlSwitch").add_component<engine::Image>();
    label(e, hud, "timer_text");
    auto& panel = child(e, canvas, "LoadingPanel");
    panel.set_active(false);

    gm_ = &gm_object.add_component<game::Game_Manager>();
    gm_->menuLevelName = "Menu";
    gm_->gamePlayDialogue = &hud;
    gm_->pauseDialogue = &pause;
    gm_->completeDialogue = &complete;
    gm_->failedDialogue = &failed;
    gm_->watchVideo_Button = &watch;
    gm_->watch_video_text = &watch_text;
    gm_->button_bg_image = &bg;
    gm_->control_switch_Button = &control;
    for (int i = 0; i < 3; ++i) {
        engine::Asset<engine::Sprite> s;
        s.path = "sprite" + std::to_string(i);
        s.ptr = std::make_shared<engine::Sprite>();
        s.ptr->name = s.path;
        gm_->control_switch_sprites.push_back(s);
    }
    gm_->loading_panel = &panel;
    if (options.vehicle_in_slot) gm_->all_vehicles.emplace_back(vehicle);
    else gm_->all_vehicles.emplace_back();
    gm_->loading_text = &loading;
    gm_->loading_text_repo = &loading_repo;

    if (options.timed) {
        auto& clock = e.create_object("Clock").add_component<game::Timer>();
        clock.minutes = options.minutes;
        clock.seconds = options.seconds;
    }
    if (!options.vehicle_in_slot) vehicle->set_active(true);
    gm_object.set_active(true);
}

inline Level::~Level() = default;

inline void Level::begin() { frames(7); }  // 0.1 s at 60 frames a second, and the activation frame

inline void Level::press_back() {
    e().subsystem<BackKey>()->pending_ = true;
    frames(1);
}

inline game::BikeControl& Level::bike() const { return *vehicle->get_component<game::BikeControl>(); }

inline engine::SceneObject& Level::object(const std::string& path) {
    auto* o = e().find_by_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

inline engine::Text& Level::text(const std::string& path) { return *object(path).get_component<engine::Text>(); }

inline bool Level::shown(const std::string& path) { return object(path).active_in_hierarchy(); }

}  // namespace level_testing
