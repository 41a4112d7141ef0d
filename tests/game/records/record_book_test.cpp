// The personal bests: which finish replaces a best, what reaches the file, and a file that cannot be
// read as records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "game/records/medals.h"
#include "game/records/record_book.h"
#include "support/test_engine.h"

namespace {

using game::records::Medal;
using game::records::RecordBook;
using game::records::Result;

// Removes the folder but does not make it again. A test that plants a file creates the folder
// first; otherwise the book is attached to a folder that does not exist yet.
std::filesystem::path fresh_folder(const std::string& name) {
    std::filesystem::path p = testing_support::temp_path(name);
    std::filesystem::remove_all(p);
    return p;
}

// Vehicle and date are fixed, so a test that reads the file back knows what to expect in them.
Result run(int hundredths, int faults = 0, Medal medal = Medal::None) {
    return Result{hundredths, faults, medal, 3, "2026-01-02T03:04:05Z"};
}

// A best is replaced only by a strictly smaller time, and each level is judged by itself.
TEST(RecordBook, OnlyAFasterFinishReplacesTheBestAndTheFileKeepsIt) {
    const auto folder = fresh_folder("book_offers");
    RecordBook book;
    book.attach(folder);
    EXPECT_TRUE(book.offer("Level1", run(3124, 1, Medal::Silver)));  // the first finish
    EXPECT_FALSE(book.offer("Level1", run(3200)));                   // slower
    EXPECT_FALSE(book.offer("Level1", run(3124)));                   // as fast is not faster
    EXPECT_TRUE(book.offer("Level2", run(9000)));                    // levels are apart
    ASSERT_EQ(book.best("Level1")->hundredths, 3124);
    // The new best replaces the whole result, not just the time: the fault of the 3124 run must be
    // gone when the file is read back.
    EXPECT_TRUE(book.offer("Level1", run(2999, 0, Medal::Gold)));

    // A second book shares nothing with the first but the folder, so whatever it knows came from
    // the file.
    RecordBook again;  // as the next start of the game reads it
    again.attach(folder);
    ASSERT_NE(again.best("Level1"), nullptr);
    EXPECT_EQ(again.best("Level1")->hundredths, 2999);
    EXPECT_EQ(again.best("Level1")->medal, Medal::Gold);
    EXPECT_EQ(again.best("Level1")->faults, 0);
    EXPECT_EQ(again.best("Level1")->vehicle, 3);
    EXPECT_EQ(again.best("Level1")->date, "2026-01-02T03:04:05Z");
    EXPECT_EQ(again.best("Level2")->hundredths, 9000);
    EXPECT_EQ(again.best("Level3"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "records.json.broken"));
}

// The cases run from text that is not JSON at all to well-formed records with one bad value: a
// negative time, an unknown medal, a level name that is a path. One bad entry is enough to set the
// whole file aside.
TEST(RecordBook, AFileThatIsNotRecordsIsSetAsideOnceAndPlayGoesOn) {
    const char* bad[] = {
        R"({"version": 1, "levels": {"Level1": {"time": 31.2)",  // torn in the middle of a write
        "",
        "\x89PNG\r\n",
        R"([1, 2, 3])",
        R"({"version": 1, "levels": {"Level1": {"time": -4, "faults": 0, "medal": "gold", "vehicle": 0, "date": ""}}})",
        R"({"version": 1, "levels": {"Level1": {"time": 31, "faults": 0, "medal": "platinum", "vehicle": 0, "date": ""}}})",
        R"({"version": 1, "levels": {"../x": {"time": 31, "faults": 0, "medal": "gold", "vehicle": 0, "date": ""}}})",
    };
    for (const char* text : bad) {
        // Every case uses the same folder name, so it is emptied each time; otherwise the
        // set-aside file of the case before would still be there.
        const auto folder = fresh_folder("book_broken");
        std::filesystem::create_directories(folder);
        // Binary mode keeps the line ends as they are, so the set-aside file can be compared with
        // the text byte for byte. The unnamed stream closes at the end of the statement, before
        // the book reads the file.
        std::ofstream(folder / "records.json", std::ios::binary) << text;
        engine::LogCapture log;
        RecordBook book;
        book.attach(folder);
        EXPECT_EQ(log.count_level(engine::LogLevel::Warning), 1) << text;
        EXPECT_TRUE(log.contains("records.json.broken")) << text;
        EXPECT_EQ(testing_support::read_file((folder / "records.json.broken").string()), text);
        EXPECT_EQ(book.best("Level1"), nullptr) << text;
        // The game runs on: its next best starts a new file.
        EXPECT_TRUE(book.offer("Level1", run(4000)));
        RecordBook again;
        again.attach(folder);
        ASSERT_NE(again.best("Level1"), nullptr) << text;
        EXPECT_EQ(again.best("Level1")->hundredths, 4000);
        // The second book read a sound file, so the count stays at the one warning from the first
        // attach.
        EXPECT_EQ(log.count_level(engine::LogLevel::Warning), 1) << "reported once: " << text;
    }
}

// An unknown later version is not treated as damage: the file keeps its place and its content, and
// nothing is set aside. The book still accepts offers, but only in memory.
TEST(RecordBook, ALaterGamesBookIsNeitherReadNorOverwritten) {
    const auto folder = fresh_folder("book_later");
    std::filesystem::create_directories(folder);
    const std::string text = R"({"version": 2, "levels": {"Level1": {"laps": [1, 2]}}})";
    std::ofstream(folder / "records.json") << text;
    engine::LogCapture log;
    RecordBook book;
    book.attach(folder);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "later version"));
    EXPECT_TRUE(book.offer("Level1", run(4000)));  // counts for this run
    EXPECT_EQ(testing_support::read_file((folder / "records.json").string()), text);
    EXPECT_FALSE(std::filesystem::exists(folder / "records.json.broken"));
}

// Times are whole hundredths of a second: 3124 is 31.24 s and 6000 is one minute. Seconds are
// padded to two digits, and minutes run on past 59 instead of turning into hours.
TEST(RecordBook, TimesShowToTheHundredth) {
    EXPECT_EQ(game::records::format_time(0), "0:00.00");
    EXPECT_EQ(game::records::format_time(3124), "0:31.24");
    EXPECT_EQ(game::records::format_time(6000), "1:00.00");
    EXPECT_EQ(game::records::format_time(60 * 6000 + 5), "60:00.05");
}

// Limits are in seconds and times in hundredths, and a limit itself still earns its medal: 30 s is
// 3000, so 3000 is gold and 3001 silver. One hundredth past bronze, 4501, earns nothing.
TEST(Medals, ARunEarnsTheBestMedalWhoseTimeItMatches) {
    const game::records::MedalLimits limits{30, 36, 45};
    const std::pair<int, Medal> cases[] = {{1, Medal::Gold},      {3000, Medal::Gold},    {3001, Medal::Silver},
                                           {3600, Medal::Silver}, {4500, Medal::Bronze}, {4501, Medal::None}};
    for (auto [hundredths, medal] : cases) EXPECT_EQ(game::records::medal_for(hundredths, limits), medal) << hundredths;

    game::records::MedalTimes times;
    times.gold = 30, times.silver = 36, times.bronze = 45;
    // An empty text means that the limits are usable.
    EXPECT_EQ(times.fault(), "");
    times.silver = 29;  // silver asking for a faster run than gold
    EXPECT_NE(times.fault(), "");
    // Silver is put right again, so the unset gold is the only thing left to complain about.
    times.silver = 36, times.gold = 0;  // left unset
    EXPECT_NE(times.fault(), "");
}

}  // namespace
