#pragma once
// What level play asks of the other subsystems: the progress store, the sound manager, the store's
// hand-over values, the host bridge and the ad manager. Kept in one place so that the level
// components read as the rules they are.

#include <string>

namespace game {
class Game_Manager;
}

namespace game::level_links {

// The interface click of the scene's sound manager (required in every level scene).
void button_sound();
// Asks the host activity for an interstitial ("chaping", no arguments). A host call that fails
// (a phone activity without the method) is logged and costs the player nothing: the steps of
// completion, failure and the respawn offer around it still run.
void request_interstitial();
// Asks the ad manager to hide its small banner; nothing when there is no manager or banner.
void hide_small_banner();
// Ask the host for the rewarded video; the controller's revive_video_watched or
// reposition_video_watched runs when the host reports it watched. A failing host call is logged, as
// for the interstitial.
void request_revive_video(Game_Manager& manager);
void request_reposition_video(Game_Manager& manager);

// The store's chosen vehicle number and its "store entered" flag.
int chosen_vehicle();
void clear_store_video();

// The progress store.
bool progress_exists();
void unlock_next_level(const std::string& level_name);
// Adds `cash` to the balance (0 allowed) and saves; the store must exist.
void add_cash_and_save(int cash);

}  // namespace game::level_links
