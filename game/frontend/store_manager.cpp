/*
 * Runs the vehicle showroom around one class-wide index, current_vehicle_no. awake takes that
 * index from the progress store and counts the scene's vehicles, which start needs before it can
 * show one. The next and previous handlers move the index, then switch_vehicle refreshes buttons,
 * price and sliders and points the camera at the new vehicle. Purchases and rewards change the
 * progress store, save it and then redraw the cash. Starting a level raises the loading panel,
 * waits, and loads the selected scene, with a way back to the menu when that fails.
 */
#include "game/common/controls.h"
#include "game/frontend/store_manager.h"

#include <array>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "game/common/scene_contract.h"
#include "game/common/level_handover.h"
#include "game/frontend/smooth_camera_2d.h"
#include "game/host/android_tool.h"
#include "game/progress/data_utility.h"
#include "game/sound/play_sound.h"

namespace game {

namespace {

// One row of the store: the progress store's unlock flag, the price field (none for the vehicle
// that is never sold) and the ratings the sliders show.
struct VehicleRow {
    // Pointers to members let one shared row name a field of whichever progress store or
    // Store_Manager is used to read it.
    int32_t data_utility::*flag;
    int32_t Store_Manager::*price;
    float speed, brake, torque;
};

// The position of a row is the vehicle's store index. That index is also what gets saved as
// current_vehicle, so reordering rows would change which vehicle an existing save means, and
// all_vehicles in the scene must follow the same order.
const std::array<VehicleRow, 10>& vehicle_table() {
    static const std::array<VehicleRow, 10> rows{{
        {&data_utility::redCar, nullptr, 0.4f, 0.35f, 0.5f},
        {&data_utility::yellowCar, &Store_Manager::yellowCar_price, 0.5f, 0.4f, 0.6f},
        {&data_utility::greenCar, &Store_Manager::greenCar_price, 0.6f, 0.5f, 0.65f},
        {&data_utility::blueCar, &Store_Manager::blueCar_price, 0.65f, 0.6f, 0.7f},
        {&data_utility::hammerGrey, &Store_Manager::hammerGrey_price, 0.7f, 0.7f, 0.75f},
        {&data_utility::hammerGreen, &Store_Manager::hammerGreen_price, 0.75f, 0.7f, 0.78f},
        {&data_utility::goldenCar, &Store_Manager::goldenCar_price, 0.78f, 0.75f, 0.8f},
        {&data_utility::whiteCar, &Store_Manager::whiteCar_price, 0.8f, 0.8f, 0.87f},
        {&data_utility::RedCarNew, &Store_Manager::RedCarNew_price, 0.85f, 0.85f, 0.9f},
        {&data_utility::BlueCarNew, &Store_Manager::BlueCarNew_price, 0.9f, 0.95f, 0.97f},
    }};
    return rows;
}

// The table has ten rows, so 0 to 9 pass. The scene's all_vehicles can have another length, which
// is why total_vehicles is checked separately.
bool in_table(int index) { return index >= 0 && index < static_cast<int>(vehicle_table().size()); }

void click() { PlaySound::instance->PlayButtonSound(); }

data_utility& progress() { return *data_utility::instance; }

}  // namespace

// On false, `out` is left as the caller passed it.
bool Store_Manager::ratings(int index, Ratings& out) {
    if (!in_table(index)) return false;
    const VehicleRow& row = vehicle_table()[index];
    out = {row.speed, row.brake, row.torque};
    return true;
}

// Null means there is nothing to sell: either the index is outside the table or, as for row 0, the
// vehicle has no price field. The pointer leads into this component, so it must not be kept beyond
// the component's life.
int32_t* Store_Manager::price_of(int index) {
    if (!in_table(index) || !vehicle_table()[index].price) return nullptr;
    return &(this->*vehicle_table()[index].price);
}

void Store_Manager::awake() {
    // Overwrites the class-wide index with the saved one, so whatever it held before this scene is
    // dropped.
    current_vehicle_no = progress().current_vehicle;
    total_vehicles = static_cast<int32_t>(all_vehicles.size());
    engine::Application::set_sleep_timeout(engine::Application::kNeverSleep);
}

void Store_Manager::start() {
    isStoreVideo = true;
    // A saved index may not fit the vehicles this scene holds, so it is checked before
    // all_vehicles is indexed.
    if (current_vehicle_no < 0 || current_vehicle_no >= total_vehicles)
        throw engine::MissingReference("Store_Manager.all_vehicles has no vehicle " +
                                       std::to_string(current_vehicle_no));
    current_vehicle = all_vehicles[current_vehicle_no];
    current_vehicle->set_active(true);
    check_Available_Car();
    invoke("show_cash", 0.2f, [this] { show_cash(); });
    switch_vehicle();
    // With ten vehicles, entering at 0 leaves both arrows as the scene set them, entering at 4
    // turns on `previous`, and entering at 9 also turns off `next`.
    if (current_vehicle_no >= 1) button_status(previous, true);
    // Entering on the last vehicle: stepping on from it would leave the showroom.
    if (current_vehicle_no >= total_vehicles - 1) button_status(next, false);
}

void Store_Manager::update() {
    if (!engine::Engine::current().input().get_button_down(controls::kBack)) return;
    if (loading_panel->active_in_hierarchy()) return;
    // One press closes one layer: the reward dialogue first, then the cash panel, and only with
    // neither open does it leave the store.
    if (rewarded_dialogue->active_in_hierarchy())
        close_rewarded_dialogue();
    else if (notEnough_cashPanel->active_self())
        close_notEnough_cashPanel();
    else
        back();
}

// Hides the badge as well as the text; check_Available_Car turns the same parent object back on
// for a vehicle that is for sale.
void Store_Manager::hide_price() {
    if (auto* price = vehicle_price.get()) {
        price->text.clear();
        if (auto* badge = price->transform().parent()) badge->object().set_active(false);
    }
}

// Sorts the vehicle on show into three cases. Flag 1 means owned: it can be started and becomes
// the saved choice. Another flag with a price means for sale. Another flag without a price leaves
// buttons and badge as they were. An index outside the table returns before anything is touched,
// sliders included.
void Store_Manager::check_Available_Car() {
    const int i = current_vehicle_no;
    if (!in_table(i)) return;
    const VehicleRow& row = vehicle_table()[i];
    data_utility& store = progress();
    if (store.*row.flag == 1) {
        button_status(buy, false);
        button_status(start_btn, true);
        hide_price();
        // A vehicle on show that the player owns is the one played, without pressing start.
        store.current_vehicle = i;
        store.save_data();
        store.load_file();
    } else if (int32_t* price = price_of(i)) {
        button_status(buy, true);
        button_status(start_btn, false);
        if (auto* text = vehicle_price.get()) {
            text->text = std::to_string(*price);
            if (auto* badge = text->transform().parent()) badge->object().set_active(true);
        }
    }
    // Reached for owned and locked vehicles alike, so ratings can be compared before buying.
    statistics_val(speed_slider, row.speed);
    statistics_val(brake_slider, row.brake);
    statistics_val(engine_torque, row.torque);
}

// Expects current_vehicle_no to be updated already. It does not activate or deactivate vehicles;
// it only hands the camera a new target, and SmoothCamera2D glides there over the following
// frames.
void Store_Manager::switch_vehicle() {
    check_Available_Car();
    if (current_vehicle_no < 0 || current_vehicle_no >= total_vehicles)
        throw engine::MissingReference("Store_Manager.all_vehicles has no vehicle " +
                                       std::to_string(current_vehicle_no));
    sc2D->target = &all_vehicles[current_vehicle_no]->transform();
}

// A missing object is logged and not thrown, so a handler still finishes its remaining steps when
// the scene lacks one button.
void Store_Manager::button_status(const engine::Ref<engine::SceneObject>& obj, bool status) {
    if (auto* o = obj.get()) {
        o->set_active(status);
        return;
    }
    // The object is gone, so its field is the name it is known by.
    std::string name = obj.label();
    // Keeps what follows the last dot: a label "Store_Manager.buy" is logged as "buy Not Found!",
    // and a label without a dot is used whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    engine::log::error(name + " Not Found!");
}

void Store_Manager::statistics_val(const engine::Ref<engine::Slider>& sld, float val) {
    // Sliders are optional, so an absent one is passed over without a log entry.
    if (auto* s = sld.get()) s->set_value(val);
}

// Reads the balance directly from the progress store, so it has to be called after a change has
// been stored there.
void Store_Manager::show_cash() {
    if (auto* text = total_cash.get())
        text->text = std::to_string(progress().total_cash);
    else
        engine::log::info("total_cash Not Found");
}

// The index is not clamped here. Turning off `next` on the last vehicle is what holds presses
// inside the list: with ten vehicles, stepping from 8 gives 9, which meets the limit of 9. Past
// the end, switch_vehicle throws.
void Store_Manager::next_button() {
    current_vehicle_no += 1;
    if (current_vehicle_no >= total_vehicles - 1) button_status(next, false);
    button_status(previous, true);
    switch_vehicle();
    click();
}

void Store_Manager::previous_button() {
    current_vehicle_no -= 1;
    // Mirror of next_button: stepping from 1 to 0 turns `previous` off, while `next` comes on
    // because a later vehicle now exists.
    if (current_vehicle_no <= 0) button_status(previous, false);
    button_status(next, true);
    switch_vehicle();
    click();
}

void Store_Manager::purchase_car() {
    data_utility& store = progress();
    current_Cash = store.total_cash;
    const int i = current_vehicle_no;
    // Without a price the press only makes the click sound.
    if (int32_t* price = price_of(i)) {
        // Exact cash is enough: 500 against a price of 500 buys and leaves 0, while 499 opens the
        // panel and changes nothing in the progress store.
        if (current_Cash < *price) {
            button_status(notEnough_cashPanel, true);
        } else {
            // Prices come from the scene, which may set one below zero.
            current_Cash = engine::saturating_sub(current_Cash, *price);
            // Balance, unlock flag and selection are all set before the single save, so the
            // payment and the vehicle are stored together. Indexing the table is valid here
            // because price_of returns a pointer only for an index inside it.
            store.total_cash = current_Cash;
            store.*vehicle_table()[i].flag = 1;
            store.current_vehicle = i;
            store.save_data();
            store.load_file();
            button_status(buy, false);
            button_status(start_btn, true);
            show_cash();
            hide_price();
        }
    }
    click();
}

void Store_Manager::add_cash() {
    button_status(rewarded_dialogue, true);
    click();
    // Asked for last, because the host call throws when there is no activity; by then the dialogue
    // is open and the click has played. The reward is not paid here but in tttjili, once the host
    // reports success for DeLock1.
    AndroidTool::single().CallAdEvent(AndroidToolEnum::DeLock1, AdCallBack(this, &Store_Manager::tttjili));
}

// Common end of both reward paths. The new balance is saved before show_cash reads it, and closing
// the dialogue also stops running sequences and plays the click.
void Store_Manager::add_reward(int32_t amount) {
    data_utility& store = progress();
    // Every rewarded report pays: a balance that many reports fill stops at the largest value.
    store.total_cash = engine::saturating_add(store.total_cash, amount);
    store.save_data();
    store.load_file();
    show_cash();
    close_rewarded_dialogue();
}

// Handlers and ad callbacks take no arguments, so each amount has its own wrapper: 15000 here,
// 1000 in grant_reward.
void Store_Manager::tttjili() { add_reward(kVideoReward); }
void Store_Manager::grant_reward() { add_reward(kGrantReward); }

void Store_Manager::close_rewarded_dialogue() {
    stop_all_sequences();
    button_status(rewarded_dialogue, false);
    click();
}

void Store_Manager::close_notEnough_cashPanel() {
    button_status(notEnough_cashPanel, false);
    click();
}

void Store_Manager::watch_rewardedVideo_forcash() {
    // A repeated press replaces the running sequence instead of adding a second one.
    stop_all_sequences();
    start_sequence("loadingVideo_text", loadingVideo_text());
}

engine::Task Store_Manager::loadingVideo_text() {
    co_await engine::next_frame();
    stop_all_sequences();
}

// Raising the panel also makes update ignore the back key, so the player cannot leave during the
// three seconds before loading begins.
void Store_Manager::Start_level() {
    if (auto* panel = loading_panel.get()) panel->set_active(true);
    invoke("start_loading", 3.0f, [this] { start_loading(); });
    click();
}

void Store_Manager::start_loading() {
    // The fallback is written to the class-wide selection, not just used locally, so later readers
    // see "Level1" too.
    if (!selected_level) selected_level = "Level1";
    // Copied, so the failure message names the level that was requested even if the selection
    // changes meanwhile.
    const std::string level = *selected_level;
    // The failure report may arrive after this store is destroyed; the callback then finds the
    // reference empty and does nothing.
    engine::Ref<Store_Manager> self(this);
    engine::Engine::current().load_scene(level, [self, level](const std::string& reason) {
        if (auto* store = self.get()) store->level_not_loaded(level, reason);
    });
}

void Store_Manager::level_not_loaded(const std::string& level, const std::string& reason) {
    engine::log::error("the store could not start " + level + ": " + reason);
    // The message and isLevelShow are set before the menu is requested, so both are in place when
    // it opens. Lowering the panel makes the back key work again.
    level_load_failure = level + " could not be loaded. Please pick another level.";
    if (auto* panel = loading_panel.get()) panel->set_active(false);
    handover::isLevelShow = true;
    // Without a menu to go back to, the store stays open with its loading panel down.
    engine::Engine::current().load_scene(contract::kMenuScene, [](const std::string&) {
        engine::log::error("the store stays open: the menu could not be loaded either");
    });
}

void Store_Manager::back() {
    engine::Engine::current().load_scene("Menu");
    click();
}

// These strings are the names scene data uses, so renaming a member must leave them alone; "start"
// already differs from its member start_btn.
ENGINE_REGISTER_COMPONENT(Store_Manager) {
    type.field("all_vehicles", &Store_Manager::all_vehicles)
        .field("current_vehicle", &Store_Manager::current_vehicle)
        .field("next", &Store_Manager::next)
        .field("previous", &Store_Manager::previous)
        .field("buy", &Store_Manager::buy)
        .field("start", &Store_Manager::start_btn)
        .field("rewarded_dialogue", &Store_Manager::rewarded_dialogue)
        .field("notEnough_cashPanel", &Store_Manager::notEnough_cashPanel)
        .field("loading_panel", &Store_Manager::loading_panel)
        .field("total_cash", &Store_Manager::total_cash)
        .field("vehicle_price", &Store_Manager::vehicle_price)
        .field("sc2D", &Store_Manager::sc2D)
        .field("yellowCar_price", &Store_Manager::yellowCar_price)
        .field("greenCar_price", &Store_Manager::greenCar_price)
        .field("blueCar_price", &Store_Manager::blueCar_price)
        .field("hammerGrey_price", &Store_Manager::hammerGrey_price)
        .field("hammerGreen_price", &Store_Manager::hammerGreen_price)
        .field("goldenCar_price", &Store_Manager::goldenCar_price)
        .field("whiteCar_price", &Store_Manager::whiteCar_price)
        .field("RedCarNew_price", &Store_Manager::RedCarNew_price)
        .field("BlueCarNew_price", &Store_Manager::BlueCarNew_price)
        .field("speed_slider", &Store_Manager::speed_slider)
        .field("brake_slider", &Store_Manager::brake_slider)
        .field("engine_torque", &Store_Manager::engine_torque)
        .method("next_button", &Store_Manager::next_button)
        .method("previous_button", &Store_Manager::previous_button)
        .method("purchase_car", &Store_Manager::purchase_car)
        .method("add_cash", &Store_Manager::add_cash)
        .method("grant_reward", &Store_Manager::grant_reward)
        .method("close_rewarded_dialogue", &Store_Manager::close_rewarded_dialogue)
        .method("close_notEnough_cashPanel", &Store_Manager::close_notEnough_cashPanel)
        .method("watch_rewardedVideo_forcash", &Store_Manager::watch_rewardedVideo_forcash)
        .method("Start_level", &Store_Manager::Start_level)
        .method("back", &Store_Manager::back)
        .method("tttjili", &Store_Manager::tttjili)
        .method("show_cash", &Store_Manager::show_cash)
        .method("start_loading", &Store_Manager::start_loading);
}

}  // namespace game
