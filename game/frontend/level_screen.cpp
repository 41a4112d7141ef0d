/*
 * Prepares the level list each time its panel is shown and starts the level the player picks. On
 * showing, it first displays any load failure left by an earlier attempt, then lifts locks from
 * the saved level flags, then scrolls to a newly opened level if the hand-over flag asks for it.
 * Picking a level records its name in Store_Manager, raises the loading panel and, after a delay,
 * loads the store scene. If that load fails, the panel comes down and the player is told on this
 * same screen.
 */
#include "game/frontend/level_screen.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/common/scene_contract.h"
#include "game/common/level_handover.h"
#include "game/frontend/store_manager.h"
#include "game/progress/data_utility.h"
#include "game/sound/play_sound.h"

namespace game {

void Level_Screen::on_enable() {
    // The exchange empties the stored failure as it reads it, so a message is shown once and the
    // next showing of the panel hides the text again.
    tell(std::exchange(Store_Manager::level_load_failure, {}));
    get_unlocked_levels();
    level_selected();
}

void Level_Screen::tell(const std::string& message) {
    auto* text = load_failed_text.get();
    if (!text) return;
    text->text = message;
    text->object().set_active(!message.empty());
}

// Levels 10 to 12 carry lock overlays as well (the list let the player pick them while locked);
// their entries are optional, and an unlocked one's overlay is lifted as for the first nine.
void Level_Screen::get_unlocked_levels() {
    // Only removes overlays and never puts one back, so running it repeatedly is harmless. The
    // progress store must exist before this panel is shown.
    data_utility& store = *data_utility::instance;
    for (int k = 1; k <= 12; ++k) {
        if (*store.level_flag(k) != 1) continue;
        // Level k uses entry k - 1, so a list of nine covers levels 1 to 9. With such a list an
        // unlocked level 10 is skipped, while a list of eight throws once level 9 is unlocked.
        if (static_cast<size_t>(k) > locked_level.size()) {
            if (k <= 9)
                throw engine::MissingReference("Level_Screen.locked_level has no entry for level " + std::to_string(k));
            continue;
        }
        if (k > 9 && !locked_level[k - 1]) continue;
        locked_level[k - 1]->set_active(false);
    }
}

bool Level_Screen::isLevelSlide() const {
    const std::string& next = handover::next_level;
    return next == "Level5" || next == "Level6" || next == "Level7" || next == "Level8";
}

void Level_Screen::level_selected() {
    // The flag limits the scroll to a showing that follows a hand-over. Load_level clears it, so
    // later showings leave the list where it is.
    if (!handover::isLoadingADShow) return;
    if (auto* bar = level_scrollbar.get(); bar && isLevelSlide()) bar->set_value(kSlideValue);
    const std::string& next = handover::next_level;
    if (next.empty()) return;
    if (auto* entry = engine::Engine::current().find(next)) entry->set_active(true);
}

void Level_Screen::Load_level(std::string level_name) {
    if (auto* panel = loadingPanel.get()) panel->set_active(true);
    // Recorded before the delayed call, so the choice is in place by the time the store scene
    // loads.
    Store_Manager::selected_level = std::move(level_name);
    invoke("start_level", kStoreDelay, [this] { start_level(); });
    if (handover::isLoadingADShow) handover::isLoadingADShow = false;
    PlaySound::instance->PlayButtonSound();
}

void Level_Screen::start_level() {
    // The callback holds a Ref instead of `this`, because the screen may be gone by the time the
    // load reports a failure; the null check below then ends it quietly.
    engine::Ref<Level_Screen> self(this);
    engine::Engine::current().load_scene(contract::kStoreScene, [self](const std::string& reason) {
        auto* screen = self.get();
        if (!screen) return;
        engine::log::error("the level list could not open the store: " + reason);
        // Without this the loading panel would stay over the list and the player could not try
        // again.
        if (auto* panel = screen->loadingPanel.get()) panel->set_active(false);
        screen->tell("The store could not be loaded.");
    });
}

void Level_Screen::hide_text() {
    if (auto* text = more_levels_text.get()) text->set_active(false);
}

ENGINE_REGISTER_COMPONENT(Level_Screen) {
    type.field("locked_level", &Level_Screen::locked_level)
        .field("loadingPanel", &Level_Screen::loadingPanel)
        .field("more_levels_text", &Level_Screen::more_levels_text)
        .field("level_scrollbar", &Level_Screen::level_scrollbar)
        .field("load_failed_text", &Level_Screen::load_failed_text)
        .method("Load_level", &Level_Screen::Load_level)
        .method("start_level", &Level_Screen::start_level)
        .method("get_unlocked_levels", &Level_Screen::get_unlocked_levels)
        .method("level_selected", &Level_Screen::level_selected)
        .method("hide_text", &Level_Screen::hide_text);
}

}  // namespace game
