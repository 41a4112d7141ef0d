// End to end: the whole game inside a JVM, as the phone runs it. Each test starts `java` with the
// phone library and the stand-in activity (or a test activity), which drives the game frame by frame
// and answers its host calls; the game's trace and the activity's output tell what happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "engine/core/registry.h"

#include "screen_points.h"
#include "support/test_engine.h"
#include "support/trace_lines.h"

using testing_support::host_frames;
using testing_support::read_trace;
using testing_support::temp_path;
using testing_support::TraceLine;
using testing_support::watch_frames;

namespace {

const char* kCash = "data_utility:data_utility.total_cash";
const char* kStatus = "Game_Manager:Game_Manager.current_Status";

struct StandInRun {
    int exit_code = -1;
    std::string output;              // the stand-in's and the game's own lines
    std::vector<TraceLine> trace;

    // Lines of the activity's output that hold `text`.
    int count(const std::string& text) const {
        int n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
};

// Runs the stand-in with `standin` options and the game's `game` options (a trace is added).
StandInRun run_standin(const std::string& name, const std::string& standin, const std::string& game) {
    const std::string trace = temp_path(name + ".jsonl");
    std::ostringstream cmd;
    cmd << "ALSOFT_DRIVERS=null ";
    if (*MOTO_SANITIZER_PRELOAD)
        cmd << "LD_PRELOAD=" << MOTO_SANITIZER_PRELOAD
            << " ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0 ";
    cmd << MOTO_JAVA << " -Xcheck:jni -Djava.library.path=" << MOTO_PHONE_DIR << " -cp " << MOTO_PHONE_CLASS_PATH
        << " com.motocourse.standin.StandIn --data " << testing_support::phone_data() << " " << standin
        << " -- --headless --fps 60 --trace " << trace << " " << game << " 2>&1";
    StandInRun r;
    FILE* p = popen(cmd.str().c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.trace = read_trace(trace);
    return r;
}

std::string write_script(const std::string& name, const std::string& events) {
    const std::string path = temp_path(name + ".json");
    std::ofstream(path) << R"({"events": [)" << events << "]}";
    return path;
}

// Every run must end as it should, with nothing the JVM's own JNI checks object to.
void expect_clean(const StandInRun& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.count("WARNING in native method"), 0) << r.output;
    EXPECT_EQ(r.count("[stand-in] stopped after"), 1) << r.output;
}

// The watched lines, scene loads and host calls of a trace, without its log lines (hosts log
// differently) and without the frame time (measured differently), as text.
std::string game_lines(const std::vector<TraceLine>& t) {
    std::string out;
    for (auto& l : t) {
        if (l.kind() == "log") continue;
        engine::Json j = l.j;
        j.erase("time");
        out += j.dump() + "\n";
    }
    return out;
}


}  // namespace

TEST(StandIn, FinishingLevel1AsksTheActivityForOneInterstitial) {
    // The autopilot rides Level1 to its finish with the player's inputs.
    StandInRun r = run_standin("finish", "", "--scene Level1 --autopilot --frames 4200 --watch " +
                                          std::string(kCash) + " --watch " + kStatus);
    expect_clean(r);
    EXPECT_EQ(r.count("[activity] chaping() {thread main}"), 1) << r.output;
    EXPECT_EQ(r.count("[activity] interstitial shown {thread ui}"), 1) << r.output;
    EXPECT_EQ(host_frames(r.trace, "chaping").size(), 1u);
    EXPECT_EQ(watch_frames(r.trace, kCash, 5000).size(), 1u) << "the bike did not finish, or was paid twice";
    EXPECT_EQ(watch_frames(r.trace, kStatus, 5).size(), 1u);
}

TEST(StandIn, TheStoresFreeCashIsPaidOnTheGamesThreadWhenTheActivityReportsIt) {
    const engine::Vec2 at = testing_support::widget_centre("Store", "Canvas/CashBar/FreeCash", 1280, 720);
    ASSERT_GE(at.x, 0);
    const std::string tap = ":tap:" + std::to_string(at.x) + ":" + std::to_string(at.y);
    struct Case {
        const char* name;
        std::string delay;
    } cases[] = {
        // Reported from another thread while the frame that asked is still running: the game pays in
        // its next frame, on its own thread.
        {"at_once", "--video-delay-frames 0"},
        // As a phone does it: some time later, whatever the game is doing then.
        {"later", "--video-delay-ms 150 --pace"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInRun r = run_standin(std::string("store_") + c.name, c.delay + " --at 30" + tap + " --at 90" + tap,
                            "--scene Store --frames 150 --watch " + std::string(kCash));
        expect_clean(r);
        auto asked = host_frames(r.trace, "GameVideo1");
        ASSERT_EQ(asked.size(), 2u) << r.output;
        EXPECT_EQ(r.count("[activity] GameVideo1(1) {thread main}"), 2);
        EXPECT_EQ(r.count("earned: AdSuccessCallBack(1) {thread rewarded-video}"), 2);
        auto first = watch_frames(r.trace, kCash, 15000), second = watch_frames(r.trace, kCash, 30000);
        ASSERT_EQ(first.size(), 1u) << r.output;
        ASSERT_EQ(second.size(), 1u) << r.output;
        EXPECT_GT(first[0], asked[0]);
        EXPECT_GT(second[0], asked[1]);
        if (std::string(c.name) == "at_once") {
            EXPECT_EQ(first[0], asked[0] + 1);
            EXPECT_EQ(second[0], asked[1] + 1);
        }
    }
}

TEST(StandIn, AReportForALevelThePlayerHasLeftIsHarmless) {
    // The bike asks for a respawn (as after a fall); the player asks for the revive video, then
    // leaves for the menu before the activity reports it.
    const auto script = write_script("leave", R"(
        {"frame": 100, "message": {"object": "Game_Manager", "method": "respawn_vehicle"}},
        {"frame": 120, "click": "Canvas/FailedDialog/Box/WatchVideo"},
        {"frame": 140, "click": "Canvas/FailedDialog/Box/Menu"})");
    StandInRun r = run_standin("leave", "--video-delay-frames 300", "--scene Level1 --frames 520 --input " + script);
    expect_clean(r);
    auto asked = host_frames(r.trace, "GameVideo1");
    ASSERT_EQ(asked.size(), 1u) << r.output;
    long long menu = -1;
    for (auto& l : r.trace)
        if (l.kind() == "scene" && l.j.value("name", "") == "Menu") menu = l.frame;
    ASSERT_GT(menu, asked[0]);
    ASSERT_LT(menu, asked[0] + 300) << "the report must come after the level is gone";
    EXPECT_EQ(r.count("earned: AdSuccessCallBack(1)"), 1);
    EXPECT_EQ(r.count("the reward target for DeLock1 is gone"), 1) << r.output;
    EXPECT_EQ(r.count("[error]"), 0) << r.output;
}

TEST(StandIn, TheBackKeyAndAPauseFromTheActivityBehaveAsOnTheDesktop) {
    // The same ride twice: on the desktop from an input script, and on the stand-in from the
    // activity's keys. The back key pauses and resumes the level. The activity's pause is the
    // desktop's window losing focus: the held throttle lets go and the level pauses; the back key
    // resumes it and the player presses the throttle again.
    const auto desktop_script = write_script("desktop_keys", R"(
        {"frame": 30, "key": "Up", "state": "down"},
        {"frame": 200, "key": "Escape", "state": "down"}, {"frame": 201, "key": "Escape", "state": "up"},
        {"frame": 260, "key": "Escape", "state": "down"}, {"frame": 261, "key": "Escape", "state": "up"},
        {"frame": 320, "focus": "lost"}, {"frame": 320, "key": "Up", "state": "up"},
        {"frame": 380, "key": "Escape", "state": "down"}, {"frame": 381, "key": "Escape", "state": "up"},
        {"frame": 400, "key": "Up", "state": "down"})");
    const std::string watches = std::string(" --watch ") + kStatus +
                                " --watch Game_Manager:Game_Manager.isPause --watch RedBike:BikeControl.speed";
    const std::string desktop_trace = temp_path("desktop_keys.jsonl");
    std::string out;
    ASSERT_EQ(testing_support::run_motocourse("--headless --fps 60 --host none --scene Level1 --frames 480 --input " +
                                                  desktop_script + " --trace " + desktop_trace + watches,
                                              &out),
              0)
        << out;

    StandInRun r = run_standin("phone_keys",
                               "--at 30:key:19:down --at 200:back --at 260:back --at 320:pause:300 --at 380:back "
                               "--at 400:key:19:down",
                               "--scene Level1 --frames 480" + watches);
    expect_clean(r);
    const auto desktop = read_trace(desktop_trace);
    ASSERT_EQ(watch_frames(desktop, "Game_Manager:Game_Manager.isPause", true), (std::vector<long long>{200, 320}));
    EXPECT_EQ(game_lines(r.trace), game_lines(desktop));
}

TEST(StandIn, AnActivityThatThrowsIsLoggedAndTheGameRunsOn) {
    // The respawn offer asks the activity for an interstitial, which throws; the player then takes
    // the respawn.
    const auto script = write_script("throws", R"(
        {"frame": 100, "message": {"object": "Game_Manager", "method": "respawn_vehicle"}},
        {"frame": 160, "click": "Canvas/FailedDialog/Box/Respawn"})");
    StandInRun r = run_standin("throws", "--activity com.motocourse.host.test.ThrowingActivity",
                        "--scene Level1 --frames 240 --input " + script + " --watch " + std::string(kStatus));
    expect_clean(r);
    EXPECT_EQ(r.count("[activity] chaping() {thread main}"), 1);
    EXPECT_EQ(r.count("java.lang.IllegalStateException: no interstitial to show"), 1) << r.output;
    EXPECT_EQ(watch_frames(r.trace, kStatus, 4), std::vector<long long>{100}) << "the offer is up";
    EXPECT_EQ(watch_frames(r.trace, kStatus, 0).back(), 160) << "and the player could take it";
}

TEST(StandIn, AHostMethodTheActivityLacksIsLoggedByNameAndTheGameRunsOn) {
    const engine::Vec2 at = testing_support::widget_centre("Store", "Canvas/CashBar/FreeCash", 1280, 720);
    const std::string tap = ":tap:" + std::to_string(at.x) + ":" + std::to_string(at.y);
    // The free cash brings up the bridge object; its KeFu asks the activity for the page it lacks.
    const auto script = write_script("kefu", R"({"frame": 60, "message": {"object": "AndroidObj", "method": "KeFu"}})");
    StandInRun r = run_standin("kefu", "--activity com.motocourse.host.test.NoKeFuActivity --video-delay-frames 5 --at 30" +
                                    tap + " --at 90" + tap,
                        "--scene Store --frames 150 --input " + script + " --watch " + std::string(kCash));
    expect_clean(r);
    EXPECT_GE(testing_support::first_log(r.trace, "Kefu"), 60);
    EXPECT_EQ(r.count("[error] "), 1) << r.output;
    EXPECT_NE(r.output.find("KeFu()V"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("java.lang.NoSuchMethodError"), std::string::npos) << r.output;
    EXPECT_EQ(watch_frames(r.trace, kCash, 30000).size(), 1u) << "both rewards are paid, before and after";
}
