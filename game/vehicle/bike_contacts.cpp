// How the bike tells level play that a run has ended: out of the world, too long off the course,
// or at the finish.

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/common/scene_contract.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

Game_Manager& manager_on(engine::Ref<engine::SceneObject>& game_manager) {
    auto* manager = game_manager->get_component<Game_Manager>();
    if (!manager) throw engine::MissingReference("missing reference: Game_Manager on 'Game_Manager'");
    return *manager;
}

}  // namespace

void BikeControl::on_collision_enter(const engine::Collision& collision) {
    const std::string& tag = collision.other_tag();
    if (tag == contract::kWorldBoundsTag) start_sequence("reset_delay", reset_delay());
    if (tag == contract::kLevelFinishTag) manager_on(game_manager).current_Status = GameStatus::Game_Complete;
    if (tag != contract::kLevelFinishTag)
        if (auto* crash = bikeSounds.lowCrash.get()) crash->Play();
}

// Forty half steps to 20, one a frame.
engine::Task BikeControl::reset_delay() {
    float i = 0;
    while (i < 20) {
        i += 0.5f;
        co_await engine::next_frame();
    }
    manager_on(game_manager).respawn_vehicle();
}

void BikeControl::on_trigger_stay(engine::Collider& other) {
    if (!other.object().compare_tag(contract::kContBoundsTag)) return;
    time_ += engine::Time::delta_time();
    if (time_ > 5) Game_Manager::instance->respawn_vehicle();
}

void BikeControl::on_trigger_exit(engine::Collider& other) {
    if (other.object().compare_tag(contract::kContBoundsTag)) time_ = 0;
}

}  // namespace game
