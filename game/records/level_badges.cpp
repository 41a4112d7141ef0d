/*
 * Fills each level button's text from the record book: the best run's medal and time in the
 * medal's colour, or nothing when the level has no record. The fill runs each time the component
 * is enabled, and the colour mapping is shared with the completion screen.
 */
#include "game/records/level_badges.h"

#include <string>

#include "engine/core/registry.h"

#include "game/records/record_book.h"

namespace game::records {

engine::Color medal_colour(Medal m) {
    switch (m) {
        case Medal::Gold: return {1.0f, 0.82f, 0.2f, 1};
        case Medal::Silver: return {0.8f, 0.84f, 0.9f, 1};
        case Medal::Bronze: return {0.85f, 0.52f, 0.25f, 1};
        case Medal::None: break;
    }
    return {0.75f, 0.75f, 0.75f, 1};
}

void LevelBadges::on_enable() { refresh(); }

void LevelBadges::refresh() {
    for (size_t i = 0; i < badges.size(); ++i) {
        engine::Text* t = badges[i].get();
        // An unassigned entry is skipped but still uses up its number, so later badges keep their
        // levels.
        if (!t) continue;
        // Entry 0 asks for "Level1". The key has to equal the scene name, under which LevelRun
        // offers its results.
        const Result* best = RecordBook::user().best("Level" + std::to_string(i + 1));
        if (!best) {
            t->text.clear();
            continue;
        }
        const std::string medal = medal_label(best->medal);
        // A finish without a medal has an empty label and shows the time alone, with no leading
        // spaces.
        t->text = (medal.empty() ? "" : medal + "  ") + format_time(best->hundredths);
        t->color = medal_colour(best->medal);
    }
}

ENGINE_REGISTER_COMPONENT(LevelBadges) { type.field("badges", &LevelBadges::badges).method("refresh", &LevelBadges::refresh); }

}  // namespace game::records
