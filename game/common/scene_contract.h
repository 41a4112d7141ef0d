#pragma once
// Names that scenes and components agree on: scene names, object names and tags.

namespace game::contract {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kStoreScene = "Store";

inline constexpr const char* kGameManagerObject = "Game_Manager";
inline constexpr const char* kStartCheckPointObject = "StartCheckPoint";
inline constexpr const char* kTimerTextObject = "timer_text";
inline constexpr const char* kAndroidObject = "AndroidObj";

inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kPlayerColliderTag = "PlayerCollider";
inline constexpr const char* kMainCameraTag = "MainCamera";
inline constexpr const char* kWorldBoundsTag = "WorldBounds";
inline constexpr const char* kLevelFinishTag = "LevelFinish";
inline constexpr const char* kContBoundsTag = "ContBounds";
inline constexpr const char* kSpikesTag = "spikes";
inline constexpr const char* kStreetTag = "street";

// "Level1" .. "Level12"; 0 for any other name.
int level_number(const char* scene_name);

}  // namespace game::contract
