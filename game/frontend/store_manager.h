#pragma once
// The vehicle store's controller: steps through the showcase vehicles, shows their ratings and
// prices, sells locked ones for cash, grants cash for a rewarded video and starts the level the
// level select recorded. Its class-wide selection values hand the player's choices from the level
// select to the store and on to the level; they outlive every scene.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"
#include "game/common/level_handover.h"

namespace game {

class SmoothCamera2D;

class Store_Manager final : public engine::Component {
    ENGINE_COMPONENT(Store_Manager)
public:
    // --- class-wide selection values ----------------------------------------------------------------
    // The hand-over values of game/common/level_handover.h under the store's names.
    static inline int32_t& current_vehicle_no = handover::current_vehicle_no;
    static inline std::optional<std::string>& selected_level = handover::selected_level;
    static inline bool& isStoreVideo = handover::isStoreVideo;
    static inline std::string& level_load_failure = handover::level_load_failure;

    // The store's speed, brake and engine-torque ratings (0..1) of vehicle `index`; false outside 0..9.
    struct Ratings {
        float speed = 0, brake = 0, torque = 0;
    };
    static bool ratings(int index, Ratings& out);

    // Cash one rewarded video pays, and what grant_reward pays.
    static constexpr int32_t kVideoReward = 15000;
    static constexpr int32_t kGrantReward = 1000;

    // --- scene fields ------------------------------------------------------------------------------
    std::vector<engine::Ref<engine::SceneObject>> all_vehicles;  // showcase vehicles by store index
    engine::Ref<engine::SceneObject> current_vehicle;            // the one activated at start
    engine::Ref<engine::SceneObject> next, previous;
    engine::Ref<engine::SceneObject> buy;    // shown for a locked vehicle
    // Shown for an unlocked vehicle. The scene field is "start"; the member cannot share the name of
    // the start hook.
    engine::Ref<engine::SceneObject> start_btn;
    engine::Ref<engine::SceneObject> rewarded_dialogue;
    engine::Ref<engine::SceneObject> notEnough_cashPanel;
    engine::Ref<engine::SceneObject> loading_panel;  // while it is up the back key is ignored
    engine::Ref<engine::Text> total_cash;
    engine::Ref<engine::Text> vehicle_price;  // its parent object is the price badge
    engine::Ref<SmoothCamera2D> sc2D;
    // Prices of vehicles 1..9 in cash; the scene sets them.
    int32_t yellowCar_price = 1, greenCar_price = 1, blueCar_price = 1, hammerGrey_price = 1,
            hammerGreen_price = 1, goldenCar_price = 1, whiteCar_price = 1, RedCarNew_price = 1,
            BlueCarNew_price = 1;
    engine::Ref<engine::Slider> speed_slider, brake_slider, engine_torque;  // each may be absent

    // --- handlers ----------------------------------------------------------------------------------
    void next_button();
    void previous_button();
    void purchase_car();
    void add_cash();
    void grant_reward();
    void close_rewarded_dialogue();
    void close_notEnough_cashPanel();
    void watch_rewardedVideo_forcash();
    void Start_level();
    void back();
    void tttjili();  // the rewarded video's callback

    // --- steps -------------------------------------------------------------------------------------
    void check_Available_Car();
    void switch_vehicle();
    void button_status(const engine::Ref<engine::SceneObject>& obj, bool status);
    void statistics_val(const engine::Ref<engine::Slider>& sld, float val);
    void show_cash();
    void start_loading();
    // The level did not load: back to the level list, which says so, instead of a full loading bar
    // with the back key dead.
    void level_not_loaded(const std::string& level, const std::string& reason);
    engine::Task loadingVideo_text();

    void awake() override;
    void start() override;
    void update() override;


private:
    void add_reward(int32_t amount);
    void hide_price();
    int32_t* price_of(int index);
    int32_t total_vehicles = 0;
    int32_t current_Cash = 0;
};

}  // namespace game
