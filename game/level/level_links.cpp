/*
 * Carries out what level play asks of the sound manager, the ads, the progress store and the host,
 * as plain functions that keep no state of their own. Two kinds of failure are told apart: a
 * required object that is missing throws MissingReference, while a failed host call is logged and
 * play goes on. The video requests return no result; the reward comes through the Game_Manager
 * method handed over in the callback.
 */
#include "game/level/level_links.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/platform/host.h"
#include "game/common/level_handover.h"
#include "game/host/ads_manager.h"
#include "game/host/android_tool.h"
#include "game/level/game_manager.h"
#include "game/progress/data_utility.h"
#include "game/sound/play_sound.h"

namespace game::level_links {

namespace {

template <typename T>
T& required(engine::Ref<T>& ref, const char* name) {
    if (!ref) throw engine::MissingReference(std::string("missing reference: ") + name);
    return *ref;
}

// Runs one host call of level play; a failed call is logged and the level goes on.
template <typename F>
void host_call(const char* what, F&& call) {
    // Only HostError is absorbed; other exceptions still reach the caller.
    try {
        call();
    } catch (const engine::HostError& e) {
        engine::log::error(std::string("host call for ") + what + " failed: " + e.what());
    }
}

}  // namespace

void button_sound() { required(PlaySound::instance, "PlaySound.instance").PlayButtonSound(); }

void request_interstitial() {
    host_call("an interstitial", [] { CallAndroidUtil::GetInstance().CallAndroid("chaping", {}); });
}

void hide_small_banner() {
    if (auto* ads = AdsManager::Instance()) ads->hideBanner();
}

void request_revive_video(Game_Manager& manager) {
    host_call("the revive video", [&] {
        // Both video requests send the same DeLock1 event, so the member function in the callback
        // is what tells a revive from a reposition.
        AndroidTool::single().CallAdEvent(AndroidToolEnum::DeLock1,
                                          AdCallBack(&manager, &Game_Manager::revive_video_watched));
    });
}

void request_reposition_video(Game_Manager& manager) {
    host_call("the reposition video", [&] {
        AndroidTool::single().CallAdEvent(AndroidToolEnum::DeLock1,
                                          AdCallBack(&manager, &Game_Manager::reposition_video_watched));
    });
}

int chosen_vehicle() { return handover::current_vehicle_no; }

void clear_store_video() { handover::isStoreVideo = false; }

bool progress_exists() { return data_utility::instance.valid(); }

void unlock_next_level(const std::string& level_name) {
    required(data_utility::instance, "data_utility.instance").Unlock_Nextlevel(level_name);
}

void add_cash_and_save(int cash) {
    // The store is looked up first, so a missing one throws before the balance changes.
    data_utility& store = required(data_utility::instance, "data_utility.instance");
    // Cash is a 32-bit balance that many rewards can fill: it stops at the largest value.
    store.total_cash = engine::saturating_add(store.total_cash, static_cast<int32_t>(cash));
    store.save_data();
}

}  // namespace game::level_links
