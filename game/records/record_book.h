#pragma once
// The player's personal bests: for each level the fastest finished run, its faults, its medal, the
// vehicle and the date. Kept in records.json in the user's data folder and written whole, atomically
// (engine/core/output_file.h), after each new best, so that a crash or a full disk leaves the old
// file or the new, never half of one. A file that cannot be read as records is reported once, moved
// aside as records.json.broken, and play goes on with no records; one that cannot even be moved
// aside is never overwritten.
//
//   {"version": 1, "levels": {"Level1": {"time": 31.24, "faults": 1, "medal": "gold", "vehicle": 3,
//                                        "date": "2026-12-24T11:47:00Z"}}}
//
// Beside it, the same folder keeps what the game saves of finished runs: replays/LEVEL.json (the
// last finished run), replays/LEVEL.best.json (the best run) and ghosts/LEVEL.json (the best run's
// poses, which the ghost rides).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/records/medals.h"

namespace game::records {

struct Result {
    int hundredths = 0;  // the run's time, in hundredths of a second
    int faults = 0;      // respawns and repositions
    Medal medal = Medal::None;
    int vehicle = 0;     // the store's vehicle number
    std::string date;    // when it was ridden, UTC, "2026-12-24T11:47:00Z"
};

// "31.24"
std::string format_time(int hundredths);
// The time of day now, as the records keep it.
std::string date_now();

class RecordBook {
public:
    // The player's book. Until attached to a folder it keeps the bests of this run only.
    static RecordBook& user();

    RecordBook() = default;
    // Reads FOLDER/records.json (a missing file is an empty book); later bests are written there.
    void attach(std::filesystem::path folder);
    // Forgets the folder and every best (tests, and programs that keep nothing).
    void detach();
    bool attached() const { return !folder_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / "records.json"; }

    const Result* best(std::string_view level) const;
    // True when `run` is the level's first finish or faster than its best: it becomes the best and
    // the book is written (a failed write is logged; the best still counts for this run).
    bool offer(const std::string& level, const Result& run);

    // Where the files of finished runs go; empty when the book has no folder.
    std::filesystem::path last_replay_file(const std::string& level) const;
    std::filesystem::path best_replay_file(const std::string& level) const;
    std::filesystem::path ghost_file(const std::string& level) const;

    // The document as the file holds it, and back; nullopt with `error` set for one that is not.
    nlohmann::ordered_json to_json() const;
    static std::optional<std::map<std::string, Result, std::less<>>> from_json(const nlohmann::json& doc,
                                                                              std::string* error);

private:
    bool save();

    std::filesystem::path folder_;
    std::map<std::string, Result, std::less<>> bests_;
    bool locked_ = false;  // an unreadable file is there that could not be moved aside
};

}  // namespace game::records
