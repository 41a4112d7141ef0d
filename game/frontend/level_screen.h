#pragma once
// The level-select panel of the "Menu" scene: lifts the lock overlays of unlocked levels, scrolls to
// the level a completion opened, and starts a level by recording it for the store and going there.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Level_Screen final : public engine::Component {
    ENGINE_COMPONENT(Level_Screen)
public:
    // Seconds between picking a level and the store scene loading.
    static constexpr float kStoreDelay = 4.0f;
    // Where the list scrolls to show levels 5 to 8.
    static constexpr float kSlideValue = 0.51f;

    // Scene fields.
    std::vector<engine::Ref<engine::SceneObject>> locked_level;  // entry i covers level i + 1
    engine::Ref<engine::SceneObject> loadingPanel;                // may be absent
    engine::Ref<engine::SceneObject> more_levels_text;            // may be absent
    engine::Ref<engine::Scrollbar> level_scrollbar;               // may be absent
    // Tells the player why the level they started did not open; hidden when there is nothing to say.
    // May be absent.
    engine::Ref<engine::Text> load_failed_text;

    void Load_level(std::string level_name);
    void start_level();
    void get_unlocked_levels();
    void level_selected();
    bool isLevelSlide() const;
    void hide_text();

    // The panel's own event when it is shown: the level flags may have changed since it was last up,
    // and a level may have failed to load.
    void on_enable() override;

private:
    void tell(const std::string& message);
};

}  // namespace game
