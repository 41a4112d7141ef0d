#pragma once
// What every vehicle of a level (the bike and the car package's car) does the same way when a run
// ends or when it is put back: the delayed respawn request after a fall, the off-course timer, the
// frame-counted kinematic hold after a placement, and reaching the level controller.

#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "game/rules/level_play.h"

namespace engine {
class Collider;
class RigidBody;
class SceneObject;
}  // namespace engine

namespace game {

// The controller on the vehicle's "Game_Manager" object; a missing-reference error without one.
LevelPlay& manager_on(const engine::Ref<engine::SceneObject>& game_manager);

// The vehicle touched or entered the finish ("LevelFinish"): the level completes, once per run.
// True when `other` is the finish.
bool finish_contact(const engine::Ref<engine::SceneObject>& game_manager, const engine::SceneObject& other);

// The two sequences are function objects, so that they are member functions as every sequence must
// be (engine/core/coroutine.h); they are called as functions all the same.

// Forty zero-length waits (half steps counted to 20), then a respawn request.
struct RespawnAfterFall {
    engine::Task operator()(engine::Ref<engine::SceneObject> game_manager) const;
};
inline constexpr RespawnAfterFall respawn_after_fall{};

// Eight zero-length waits, then the body is dynamic again.
struct ReleaseAfterHold {
    engine::Task operator()(engine::Ref<engine::RigidBody> body) const;
};
inline constexpr ReleaseAfterHold release_after_hold{};

// One physics step inside `volume`: off-course volumes add the step to `time_inside`, and past 5 s
// every step asks the level for a respawn.
void off_course_stay(float& time_inside, const engine::Collider& volume);
// Leaving an off-course volume starts the count again.
void off_course_exit(float& time_inside, const engine::Collider& volume);

}  // namespace game
