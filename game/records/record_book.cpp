/*
 * Holds each level's best run in a sorted map and moves it between memory and records.json. attach
 * fills the map through from_json, which yields a complete book or nothing; offer changes the map
 * and calls save, which writes the text built by to_json. The folder and the locked flag decide
 * what reaches the disk: without a folder save succeeds and writes nothing, with the lock it
 * refuses. Attaching empties the map first, so bests offered before it are dropped.
 */
#include "game/records/record_book.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "engine/core/data_file.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"

namespace game::records {

namespace {

// Written by to_json and required exactly by from_json; attach treats a greater number as a reason
// to lock the book, not to move the file aside.
constexpr int kVersion = 1;
// A book of a few hundred levels is a few tens of kilobytes; anything past these bounds is not ours.
constexpr engine::JsonLimits kBookLimits{.max_bytes = size_t{1} << 20, .max_depth = 8, .max_text = 256, .max_entries = 4096};
constexpr double kLongestRun = 100.0 * 3600;  // s: a time beyond this is a damaged file, not a ride
// The error text in from_json spells this bound out as a digit, so the two change together.
constexpr int kLastVehicle = 9;

}  // namespace

// Integer arithmetic throughout, so no rounding can show: 3124 gives 0:31.24 and 7505 gives
// 1:15.05. A negative time prints as 0:00.00.
std::string format_time(int hundredths) {
    if (hundredths < 0) hundredths = 0;
    const int minutes = hundredths / 6000;
    const int rest = hundredths % 6000;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", minutes, rest / 100, rest % 100);
    return text;
}

std::string date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The Z in the format below is literal text and holds only for UTC, so a local-time conversion
    // here would write wrong dates.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

RecordBook& RecordBook::user() {
    static RecordBook book;
    return book;
}

nlohmann::ordered_json RecordBook::to_json() const {
    nlohmann::ordered_json levels = nlohmann::ordered_json::object();
    // Times go out in seconds, 3124 as 31.24, and from_json rounds them back. The map's order and
    // ordered_json together make the same book give the same text.
    for (auto& [level, r] : bests_)
        levels[level] = {{"time", r.hundredths / 100.0}, {"faults", r.faults}, {"medal", medal_name(r.medal)},
                         {"vehicle", r.vehicle}, {"date", r.date}};
    return {{"version", kVersion}, {"levels", std::move(levels)}};
}

// All or nothing: entries collect in a local map, and the first bad one discards it with an error
// naming the level. `error` must point to a string, since it is written without a test.
std::optional<std::map<std::string, Result, std::less<>>> RecordBook::from_json(const nlohmann::json& doc,
                                                                               std::string* error) {
    auto bad = [&](const std::string& why) {
        *error = why;
        return std::nullopt;
    };
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_object())
        return bad("expected {\"version\": 1, \"levels\": {...}}");
    // Read as long long so that a huge number is not narrowed into a match: 4294967297 cut to 32
    // bits would be 1.
    if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"].get<long long>() != kVersion)
        return bad("it is not version " + std::to_string(kVersion) + " of the records");
    std::map<std::string, Result, std::less<>> out;
    for (auto& [level, e] : doc["levels"].items()) {
        const std::string where = "level '" + level + "': ";
        if (!engine::is_plain_content_name(level)) return bad(where + "not a level's name");
        if (!e.is_object()) return bad(where + "expected an object");
        Result r;
        // A missing key gives a null value, which then fails the type test like any wrong type.
        // The reference keeps the returned temporary alive.
        const auto& time = e.value("time", nlohmann::json());
        if (!time.is_number() || !(time.get<double>() > 0 && time.get<double>() < kLongestRun))
            return bad(where + "\"time\" is seconds above 0");
        // Rounded, not truncated, because 31.24 has no exact binary form and its product may land
        // just under 3124. The bound above keeps the result within 36,000,000, which fits an int.
        r.hundredths = static_cast<int>(std::lround(time.get<double>() * 100));
        const auto& faults = e.value("faults", nlohmann::json());
        if (!faults.is_number_integer() || faults.get<long long>() < 0 || faults.get<long long>() > 1'000'000)
            return bad(where + "\"faults\" is a count");
        r.faults = faults.get<int>();
        const auto& medal = e.value("medal", nlohmann::json());
        auto m = medal.is_string() ? medal_from_name(medal.get<std::string>()) : std::nullopt;
        if (!m) return bad(where + "\"medal\" is one of none, bronze, silver, gold");
        r.medal = *m;
        const auto& vehicle = e.value("vehicle", nlohmann::json());
        if (!vehicle.is_number_integer() || vehicle.get<long long>() < 0 || vehicle.get<long long>() > kLastVehicle)
            return bad(where + "\"vehicle\" is a store vehicle number from 0 to 9");
        r.vehicle = vehicle.get<int>();
        const auto& date = e.value("date", nlohmann::json());
        if (!date.is_string()) return bad(where + "\"date\" is a text");
        r.date = date.get<std::string>();
        out.emplace(level, std::move(r));
    }
    return out;
}

void RecordBook::attach(std::filesystem::path folder) {
    folder_ = std::move(folder);
    bests_.clear();
    locked_ = false;
    const auto path = file();
    std::error_code ec;
    // Only a definite "not there" counts as an empty book. When the check itself fails, ec is set
    // and the read below gets to report the trouble.
    if (!std::filesystem::exists(path, ec) && !ec) return;
    std::string error;
    std::optional<std::map<std::string, Result, std::less<>>> read;
    if (auto doc = engine::read_json_file(path, kBookLimits, &error)) {
        // A later game's book is not damaged, only not ours to read or to overwrite.
        const auto version = doc->is_object() ? doc->value("version", nlohmann::json()) : nlohmann::json();
        // Tested before from_json, which would refuse the newer number and so send the file to be
        // moved aside.
        if (version.is_number_integer() && version.get<long long>() > kVersion) {
            locked_ = true;
            engine::log::warning("records '" + path.string() + "' are of a later version of the game: playing with no records, and none are saved");
            return;
        }
        read = from_json(*doc, &error);
    }
    if (read) {
        bests_ = std::move(*read);
        return;
    }
    // Reported once, here; the rest of the run plays with an empty book.
    const auto aside = path.string() + ".broken";
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // The unreadable file is still in place, and the lock is what stops the next save from
        // replacing it.
        locked_ = true;
        engine::log::error("records '" + path.string() + "' cannot be read (" + error +
                           ") nor moved aside (" + ec.message() + "): playing with no records, and none are saved");
        return;
    }
    engine::log::warning("records '" + path.string() + "' cannot be read (" + error + "): kept as '" + aside +
                         "'; playing with no records");
}

void RecordBook::detach() {
    folder_.clear();
    bests_.clear();
    locked_ = false;
}

// The pointer leads into the map: attach and detach invalidate it, and a faster run offered for
// the same level changes what it shows.
const Result* RecordBook::best(std::string_view level) const {
    auto it = bests_.find(level);
    return it == bests_.end() ? nullptr : &it->second;
}

// Time alone decides; faults and medal are not compared, and an equal time keeps the older run.
// True says the run is the new best, not that it reached the disk, as save's result is not passed
// on.
bool RecordBook::offer(const std::string& level, const Result& run) {
    const Result* old = best(level);
    if (old && run.hundredths >= old->hundredths) return false;
    Result& kept = bests_[level];
    kept = run;
    if (kept.date.empty()) kept.date = date_now();
    save();
    return true;
}

bool RecordBook::save() {
    if (!attached()) return true;
    if (locked_) {
        engine::log::error("records not saved: '" + file().string() + "' is unreadable and is not replaced");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    if (!engine::write_file_atomic(file(), to_json().dump(2) + "\n", &error)) {
        engine::log::error("records not saved: " + error);
        return false;
    }
    return true;
}

// The path is only composed: save creates the book's folder but not the replays or ghosts folders
// under it.
std::filesystem::path RecordBook::last_replay_file(const std::string& level) const {
    return attached() ? folder_ / "replays" / (level + ".json") : std::filesystem::path();
}

std::filesystem::path RecordBook::best_replay_file(const std::string& level) const {
    return attached() ? folder_ / "replays" / (level + ".best.json") : std::filesystem::path();
}

std::filesystem::path RecordBook::ghost_file(const std::string& level) const {
    return attached() ? folder_ / "ghosts" / (level + ".json") : std::filesystem::path();
}

}  // namespace game::records
