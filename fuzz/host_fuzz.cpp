// Host reports: "OBJECT\nMETHOD\nARG" posted to the engine as the JNI and desktop hosts post what the
// activity sends, in the store scene with its rewarded video asked for, so that a report can pay.
#include "engine/ui/ui_system.h"
#include "fuzz_support.h"
#include "game/frontend/store_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto e = fuzz::game_engine();
    if (!e->load_scene_now("Store")) return 0;
    fuzz::run(*e, 1);
    if (auto* shop = e->find_by_path("StoreManager")) shop->get_component<game::Store_Manager>()->add_cash();
    std::string_view text = fuzz::bytes(data, size);
    auto line = [&] {
        auto end = text.find('\n');
        std::string part(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        return part;
    };
    std::string object = line(), method = line();
    e->post_message(object, method, std::string(text));
    fuzz::run(*e, 2);
    return 0;
}
