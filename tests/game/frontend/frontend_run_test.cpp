// The front end in the built game, headless: the road from the menu through the level list and the
// store to the level, and the store's free cash paid by the desktop host's rewarded video.

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_engine.h"

namespace {

using testing_support::read_file;
using testing_support::run_motocourse;
using testing_support::temp_path;

std::string script(const std::string& name, const std::string& events) {
    std::string path = temp_path(name);
    std::ofstream(path) << R"({"events": [)" << events << "]}";
    return path;
}

TEST(FrontEndRun, MenuToLevelListToStoreToTheLevel) {
    const std::string input = script("road.json", R"(
        {"frame": 30, "click": "Canvas/Menu/Play"},
        {"frame": 90, "click": "Canvas/Menu/Play"},
        {"frame": 200, "click": "Canvas/Levels/Viewport/Content/Level1"},
        {"frame": 500, "click": "Canvas/Next"},
        {"frame": 560, "click": "Canvas/Start"})");
    const std::string trace = temp_path("road.jsonl");
    ASSERT_EQ(run_motocourse("--headless --fps 60 --frames 760 --input " + input + " --trace " + trace +
                             " --watch MenuManager:Menu_Manager.isClickable"),
              0);
    const std::string t = read_file(trace);
    EXPECT_NE(t.find(R"({"frame":0,"time":0.0,"kind":"scene","name":"Menu"})"), std::string::npos) << t;
    // The first play comes before the gate opens at 1 s; the second goes through.
    EXPECT_NE(t.find(R"({"frame":60,"time":1.0,"kind":"watch","path":"MenuManager:Menu_Manager.isClickable","value":true})"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(R"({"frame":90,"time":1.5,"kind":"watch","path":"MenuManager:Menu_Manager.isClickable","value":false})"),
              std::string::npos)
        << t;
    // Four seconds after the level is picked the store is there; three after start the level loads.
    EXPECT_NE(t.find(R"({"frame":440,"time":7.3333,"kind":"scene","name":"Store"})"), std::string::npos) << t;
    EXPECT_NE(t.find(R"({"frame":740,"time":12.3333,"kind":"scene","name":"Level1"})"), std::string::npos) << t;
}

TEST(FrontEndRun, EachRewardedVideoPaysFifteenThousandOnce) {
    const std::string input = script("cash.json", R"(
        {"frame": 30, "click": "Canvas/CashBar/FreeCash"},
        {"frame": 420, "click": "Canvas/CashBar/FreeCash"})");
    const std::string trace = temp_path("cash.jsonl");
    ASSERT_EQ(run_motocourse("--headless --fps 60 --scene Store --host desktop --frames 800 --input " + input +
                             " --trace " + trace + " --watch Canvas/CashBar/Box/Cash:Text.text"),
              0);
    const std::string t = read_file(trace);
    EXPECT_NE(t.find(R"("kind":"host","method":"GameVideo1")"), std::string::npos) << t;
    const auto first = t.find(R"("path":"Canvas/CashBar/Box/Cash:Text.text","value":"15000")");
    const auto second = t.find(R"("path":"Canvas/CashBar/Box/Cash:Text.text","value":"30000")");
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(second, std::string::npos) << t;
    EXPECT_LT(first, second);
    EXPECT_EQ(t.find(R"("value":"45000")"), std::string::npos) << "one report, one payment";
}

}  // namespace
