/*
 * Maps medals to their stored names and shown labels, and decides which medal a time earns. A
 * level's times are checked by fault(), which awake uses to log a mistake and LevelRun asks before
 * it awards anything.
 */
#include "game/records/medals.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace game::records {

namespace {
struct Names {
    Medal medal;
    const char* name;
    const char* label;
};
// Indexed by the enum's value, so the rows must stay in the order of Medal, with a row for each
// value.
constexpr Names kNames[] = {
    {Medal::None, "none", ""}, {Medal::Bronze, "bronze", "BRONZE"}, {Medal::Silver, "silver", "SILVER"},
    {Medal::Gold, "gold", "GOLD"}};
}  // namespace

const char* medal_name(Medal medal) { return kNames[static_cast<int>(medal)].name; }
const char* medal_label(Medal medal) { return kNames[static_cast<int>(medal)].label; }

// The match is exact and case-sensitive; an unknown name gives nullopt, which differs from the
// valid "none".
std::optional<Medal> medal_from_name(std::string_view name) {
    for (auto& n : kNames)
        if (name == n.name) return n.medal;
    return std::nullopt;
}

Medal medal_for(int hundredths, const MedalLimits& limits) {
    // The limits are compared in whole hundredths, as the clock shows them: a run shown as 30.00 s
    // earns a 30 s medal.
    auto within = [&](float seconds) { return seconds > 0 && hundredths <= std::lround(seconds * 100.0); };
    // Best medal first, since a gold time also meets silver and bronze. With gold at 30 s and
    // silver at 35 s, 3000 earns gold and 3001 silver. A limit of 0 or less is never met.
    if (within(limits.gold)) return Medal::Gold;
    if (within(limits.silver)) return Medal::Silver;
    if (within(limits.bronze)) return Medal::Bronze;
    return Medal::None;
}

std::string MedalTimes::fault() const {
    // Written as !(t > 0) so that NaN is refused too. The default of 0 also counts as a fault, so
    // a level must set all three times.
    for (float t : {gold, silver, bronze})
        if (!(t > 0) || !std::isfinite(t)) return "the gold, silver and bronze times are all seconds above 0";
    if (!(gold <= silver && silver <= bronze)) return "gold asks for the fastest run: gold <= silver <= bronze";
    return {};
}

void MedalTimes::awake() {
    // Only reports the fault; the times stay as they are, and users of limits() have to ask
    // fault() themselves.
    if (auto why = fault(); !why.empty())
        engine::log::error("MedalTimes on '" + name() + "': " + why + " (the level awards no medal)");
}

ENGINE_REGISTER_COMPONENT(MedalTimes) {
    type.field("gold", &MedalTimes::gold).field("silver", &MedalTimes::silver).field("bronze", &MedalTimes::bronze);
}

}  // namespace game::records
