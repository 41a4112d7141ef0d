// The road from the menu to a riding level taken with the keyboard alone and with a controller
// alone: the focus opens on the first button of each screen, the arrows (the pad's cross) move it,
// Enter (the pad's south button) presses it; a screen on its way out keeps it no longer.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_engine.h"

namespace {

using testing_support::read_file;
using testing_support::run_motocourse;
using testing_support::temp_path;

struct Device {
    const char* name;
    const char* down;   // an input-script event that holds the "down" control, with %s for the state
    const char* press;
};

std::string event(const char* pattern, int frame, const char* state) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, frame, state);
    return buf;
}

TEST(KeysOnly, MenuLevelListAndStoreToAStartedLevel) {
    const Device devices[] = {
        {"keyboard", R"({"frame": %d, "key": "Down", "state": "%s"})", R"({"frame": %d, "key": "Return", "state": "%s"})"},
        {"controller", R"({"frame": %d, "pad": "DPadDown", "state": "%s"})",
         R"({"frame": %d, "pad": "South", "state": "%s"})"},
    };
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        // Menu: the first press finds PLAY, the next presses it once the menu takes clicks (1 s).
        // The level list opens with the focus on level 1. The store: BACK, then down to the next
        // bike, then START.
        std::ostringstream events;
        auto tap = [&](const char* pattern, int frame) {
            events << event(pattern, frame, "down") << ",\n" << event(pattern, frame + 1, "up") << ",\n";
        };
        // A press as the menu drops in finds nothing yet; the focus is on PLAY once it is in place.
        tap(d.down, 5);
        tap(d.press, 70);
        tap(d.down, 80);  // the menu is on its way out: the focus stays off its buttons
        tap(d.press, 200);
        tap(d.down, 480);
        tap(d.down, 490);
        tap(d.down, 500);
        tap(d.press, 510);
        std::string text = events.str();
        text.resize(text.size() - 2);
        const std::string name = std::string("keys_only_") + d.name;
        const std::string script = temp_path(name + ".json");
        std::ofstream(script) << "{\"events\": [" << text << "]}";
        const std::string trace = temp_path(name + ".jsonl");
        std::string out;
        ASSERT_EQ(run_motocourse("--headless --fps 60 --frames 760 --input " + script + " --trace " + trace, &out), 0)
            << out;
        const std::string t = read_file(trace);
        for (const char* step : {"focus on 'Canvas/Menu/Play'", "focus on 'Canvas/Levels/Viewport/Content/Level1'",
                                 R"("kind":"scene","name":"Store")", "focus on 'Canvas/Start'",
                                 R"("kind":"scene","name":"Level1")"})
            EXPECT_NE(t.find(step), std::string::npos) << step << "\n" << t;
        const size_t play = t.find("focus on 'Canvas/Menu/");
        EXPECT_EQ(t.find("focus on 'Canvas/Menu/", play + 1), std::string::npos) << t;
    }
}

}  // namespace
