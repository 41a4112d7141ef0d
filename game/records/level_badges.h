#pragma once
// The personal best on each level's button of the level select: the medal it earned, in the medal's
// colour, and its time. Refreshed whenever the panel shows; a level without a finish shows nothing.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/records/medals.h"

namespace game::records {

// The colour a medal is shown in (grey for a finish without one).
engine::Color medal_colour(Medal medal);

class LevelBadges final : public engine::Component {
    ENGINE_COMPONENT(LevelBadges)
public:
    std::vector<engine::Ref<engine::Text>> badges;  // entry i is on the button of level i + 1

    void on_enable() override;
    void refresh();
};

}  // namespace game::records
