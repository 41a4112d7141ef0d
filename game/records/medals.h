#pragma once
// Medals: each level gives the times that earn gold, silver and bronze, and a finished run earns the
// best medal whose time it beat or matched. The times are the level's own (a `MedalTimes` component
// in the level file, set by the course's builders from the autopilot's and a good rider's times).

#include <optional>
#include <string_view>

#include "engine/core/component.h"

namespace game::records {

enum class Medal { None, Bronze, Silver, Gold };

// "none", "bronze", "silver", "gold": the names the records file keeps.
const char* medal_name(Medal medal);
std::optional<Medal> medal_from_name(std::string_view name);
// What the player reads: "GOLD", "SILVER", "BRONZE", or "" without a medal.
const char* medal_label(Medal medal);

struct MedalLimits {
    float gold = 0, silver = 0, bronze = 0;  // s: a run of at most this time earns the medal
};

// The medal a run of `hundredths` earns against `limits`.
Medal medal_for(int hundredths, const MedalLimits& limits);

// A level's medal times. Checked when the level loads: each time is positive and a better medal
// never asks for a slower run (gold <= silver <= bronze).
class MedalTimes final : public engine::Component {
    ENGINE_COMPONENT(MedalTimes)
public:
    float gold = 0;    // s
    float silver = 0;  // s
    float bronze = 0;  // s

    MedalLimits limits() const { return {gold, silver, bronze}; }
    // Empty when the times make sense; otherwise what is wrong with them.
    std::string fault() const;
    void awake() override;
};

}  // namespace game::records
