#pragma once
// A small level built in code: the controller with its dialogs and labels, a vehicle with the bike
// and car components, the start checkpoint, the progress store, the sound manager and a host that
// records what the level asks of it.

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/host.h"
#include "support/test_engine.h"

namespace engine {
class Text;
class RigidBody;
}  // namespace engine

namespace game {
class Game_Manager;
class BikeControl;
class CarController;
class data_utility;
}  // namespace game

namespace level_testing {

// Keeps every host call, in order.
class RecordingHost final : public engine::Host {
public:
    const char* kind() const override { return "test"; }
    std::unique_ptr<engine::HostActivity> open_activity() override;
    std::vector<std::string> calls;
    int count(const std::string& method) const;
};

struct LevelOptions {
    std::string scene = "Level3";
    bool timed = false;
    float minutes = 5, seconds = 0;
    bool with_start = true;   // the level has "StartCheckPoint"
    bool vehicle_in_slot = true;
    bool with_physics = true;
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
    RecordingHost* host = nullptr;

private:
    testing_support::TestEngine test_;
    game::Game_Manager* gm_ = nullptr;
    game::data_utility* store_ = nullptr;
};

}  // namespace level_testing
