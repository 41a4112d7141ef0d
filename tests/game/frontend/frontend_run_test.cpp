// The front end in the built game, headless: the road from the menu through the level list and the
// store to the level, and the store's free cash paid by the desktop host's rewarded video.

#include <gtest/gtest.h>

#include "support/trace_driven.h"

namespace {

using engine::Json;
using testing_support::host_frames;
using testing_support::scene_after;
using testing_support::TraceDrivenRun;
using testing_support::watch_after;

const char* kGate = "MenuManager:Menu_Manager.isClickable";
const char* kLevelList = "Canvas/Levels:RectTransform.anchoredPosition";
const char* kCash = "Canvas/CashBar/Box/Cash:Text.text";

// Each click lands when the trace shows what a player would wait for: the menu taking clicks, the
// level list slid into place, the store loaded.
TEST(FrontEndRun, MenuToLevelListToStoreToTheLevel) {
    // A PLAY at half a second, before the menu takes clicks.
    TraceDrivenRun run("road", std::string("--headless --fps 60 --watch ") + kGate + " --watch " + kLevelList,
                       {{30, R"({"frame": 30, "click": "Canvas/Menu/Play"})"}});
    ASSERT_TRUE(run.play(
        {{"open menu", [](auto& t, long long after) { return watch_after(t, kGate, true, after); },
          R"("click": "Canvas/Menu/Play")", 3 * 60},
         {"level list in place", [](auto& t, long long after) { return watch_after(t, kLevelList, Json{0, 0}, after); },
          R"("click": "Canvas/Levels/Viewport/Content/Level1")", 3 * 60},
         {"store", [](auto& t, long long after) { return scene_after(t, "Store", after); }, R"("click": "Canvas/Next")",
          8 * 60},
         {"NEXT played", [](auto&, long long after) { return after; }, R"("click": "Canvas/Start")", 1}},
        5 * 60));
    const auto& t = run.trace;
    const auto& played = run.played;
    EXPECT_EQ(scene_after(t, "Menu", -1), 0);
    // The menu takes clicks a second after it opens: the early PLAY did nothing, the second went through.
    EXPECT_EQ(watch_after(t, kGate, true, 0), 60);
    EXPECT_EQ(watch_after(t, kGate, false, 1), played[0]);
    // Four seconds after the level is picked the store is there; three after START the level loads.
    EXPECT_EQ(scene_after(t, "Store", played[1]) - played[1], 4 * 60);
    EXPECT_EQ(scene_after(t, "Level1", played[3]) - played[3], 3 * 60);
}

// The second FREE CASH once the first video has paid.
TEST(FrontEndRun, EachRewardedVideoPaysFifteenThousandOnce) {
    TraceDrivenRun run("cash", std::string("--headless --fps 60 --scene Store --host desktop --watch ") + kCash,
                       {{30, R"({"frame": 30, "click": "Canvas/CashBar/FreeCash"})"}});
    ASSERT_TRUE(run.play({{"first payment",
                           [](auto& t, long long after) { return watch_after(t, kCash, "15000", after); },
                           R"("click": "Canvas/CashBar/FreeCash")", 7 * 60, 2}},
                         7 * 60));
    const auto& t = run.trace;
    const auto asked = host_frames(t, "GameVideo1");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GT(asked[1], watch_after(t, kCash, "15000", 0));
    EXPECT_GT(watch_after(t, kCash, "30000", asked[1]), 0);
    EXPECT_EQ(watch_after(t, kCash, "45000", 0), -1) << "one report, one payment";
}

}  // namespace
