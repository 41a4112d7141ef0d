#include "engine/platform/host.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/desktop_host.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "support/test_engine.h"

using engine::DesktopAction;
using engine::DesktopHost;

namespace {

// The phone activity's methods as a game hands them to the desktop host.
const engine::DesktopContract kContract{
    .methods = {{"chaping", DesktopAction::Interstitial},
                {"ChaPing", DesktopAction::Interstitial},
                {"GameVideo1", DesktopAction::RewardedVideo, 1},
                {"KeFu", DesktopAction::NoPage},
                {"QuitGame", DesktopAction::Quit}},
    .report_object = "AndroidObj",
    .report_method = "AdSuccessCallBack",
};

// Receives the reward report. The host finds it by the names in the contract, so the object has to
// be called AndroidObj and the method has to be registered below under the contract's spelling.
class RewardSink final : public engine::Component {
    ENGINE_COMPONENT(RewardSink)
public:
    std::vector<std::string> reports;
    void AdSuccessCallBack(const std::string& text) { reports.push_back(text); }
};

// Holds Escape down during the next frame, as the window would.
struct EscapeOnce final : engine::Subsystem {
    explicit EscapeOnce(engine::Engine& e) : e(e) {}
    void begin_frame() override {
        // Writes the key in each frame, pressed or not, so an armed press lasts one frame and is
        // released in the next.
        e.input().set_key(engine::Key::Escape, armed);
        armed = false;
    }
    engine::Engine& e;
    bool armed = false;
};

// What the game under an overlay hears: the back key and a button's click.
class GameInput final : public engine::Component {
    ENGINE_COMPONENT(GameInput)
public:
    int downs = 0, clicks = 0;
    // get_key_down gives a bool, which adds 1 in a frame where the press is seen.
    void update() override { downs += engine::Engine::current().input().get_key_down(engine::Key::Escape); }
    void Clicked() { ++clicks; }
};

// Sets the process-wide flag for a scope and restores it on leaving, also when a failed assertion
// returns early.
struct HeadlessFlag {
    explicit HeadlessFlag(bool on) : was(engine::Application::headless()) { engine::Application::set_headless(on); }
    ~HeadlessFlag() { engine::Application::set_headless(was); }
    bool was;
};

}  // namespace

// Ties the method's text name to the member function. The contract and the button's onClick below
// name their targets by text, so these strings have to match theirs.
ENGINE_REGISTER_COMPONENT(RewardSink) { type.method("AdSuccessCallBack", &RewardSink::AdSuccessCallBack); }
ENGINE_REGISTER_COMPONENT(GameInput) { type.method("Clicked", &GameInput::Clicked); }

TEST(DesktopHost, RewardedVideoReportsAfterItsCountdownOfUnscaledTime) {
    HeadlessFlag headless(true);
    testing_support::TestEngine e;
    auto& host = static_cast<DesktopHost&>(e->add_subsystem(std::make_unique<DesktopHost>(*e, kContract)));
    auto& sink = e->create_object("AndroidObj").add_component<RewardSink>();
    e->set_time_scale(0);  // the game is paused behind the video
    // The argument is the event number, and it comes back as the text of the report.
    host.call("GameVideo1", {"1"});
    ASSERT_TRUE(host.video_remaining());
    host.call("GameVideo1", {"1"});  // a second request while one plays adds nothing
    e.frames(295);                   // 4.92 s
    EXPECT_TRUE(sink.reports.empty());
    // 301 frames in all, 5.02 s at 60 per second, so the report has to fall between 4.92 s and
    // there.
    e.frames(6);
    EXPECT_EQ(sink.reports, std::vector<std::string>{"1"});
    EXPECT_FALSE(host.video_remaining());
    // Another 6.7 s, long enough for a queued second video to finish and report, had the repeated
    // request been kept.
    e.frames(400);
    EXPECT_EQ(sink.reports.size(), 1u);
}

TEST(DesktopHost, InterstitialIsAnOverlayThePlayerCloses) {
    testing_support::TestEngine e;
    auto& escape = static_cast<EscapeOnce&>(e->add_subsystem(std::make_unique<EscapeOnce>(*e)));
    e->add_subsystem(std::make_unique<engine::UiSystem>(*e));  // the overlay goes through its GUI pass
    auto& host = static_cast<DesktopHost&>(e->add_subsystem(std::make_unique<DesktopHost>(*e, kContract)));
    {
        // The block ends this flag before the windowed one is set, so the two do not overlap.
        HeadlessFlag headless(true);
        host.call("chaping");
        EXPECT_FALSE(host.interstitial_showing()) << "headless runs show nothing";
    }
    HeadlessFlag windowed(false);
    host.call("ChaPing");
    e.frames(30);
    EXPECT_TRUE(host.interstitial_showing()) << "it stays until the player closes it";
    escape.armed = true;
    e.frames(1);
    EXPECT_FALSE(host.interstitial_showing());
}

// The Escape or click that closes an interstitial, and a click during a video, reach nothing under
// the overlay: not the back key's reader, not the button under the pointer.
TEST(DesktopHost, TheInputThatReachesAnOverlayGoesNoFurther) {
    // Unlike EscapeOnce it presses and releases Escape on separate flags, so a test can hold the
    // key over several frames. The flags are cleared after use, so each acts once.
    struct Taps final : engine::Subsystem {
        explicit Taps(engine::Engine& e) : e(e) {}
        void begin_frame() override {
            if (escape) e.input().set_key(engine::Key::Escape, true);
            if (release_escape) e.input().set_key(engine::Key::Escape, false);
            if (tap) {
                // Down and up arrive in the same frame, a complete click at one point.
                e.input().pointer_down(-1, {640, 360});
                e.input().pointer_up(-1, {640, 360});
            }
            escape = release_escape = tap = false;
        }
        engine::Engine& e;
        bool escape = false, release_escape = false, tap = false;
    };
    HeadlessFlag windowed(false);
    testing_support::TestEngine e;
    auto& taps = static_cast<Taps&>(e->add_subsystem(std::make_unique<Taps>(*e)));
    e->add_subsystem(std::make_unique<engine::UiSystem>(*e));
    auto& host = static_cast<DesktopHost&>(e->add_subsystem(std::make_unique<DesktopHost>(*e, kContract)));
    auto& canvas = e->create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    canvas.add_component<engine::RectTransform>();
    auto& under = e->create_object("Under", &canvas.transform());
    // Large enough to lie under the tap point; the last part of the test proves that the tap hits
    // it.
    under.add_component<engine::RectTransform>().sizeDelta = {400, 300};
    under.add_component<engine::Image>();
    auto& reader = e->create_object("Level").add_component<GameInput>();
    // Object, component, method and arguments, all looked up by name: the click lands in the
    // reader on Level.
    under.add_component<engine::Button>().onClick.push_back({"Level", "GameInput", "Clicked", {}});
    const int& clicks = reader.clicks;
    e.frames(1);

    host.call("chaping");
    taps.escape = true;
    // The host closes the overlay in the same frame in which the press arrives, and the reader
    // still must not see it.
    e.frames(1);
    EXPECT_FALSE(host.interstitial_showing());
    EXPECT_EQ(reader.downs, 0);
    e.frames(3);  // held, then let go: still nobody's
    taps.release_escape = true;
    e.frames(1);
    EXPECT_EQ(reader.downs, 0);

    host.call("chaping");
    taps.tap = true;
    // The second frame gives a click that was held over while the overlay closed the chance to
    // arrive.
    e.frames(2);
    EXPECT_FALSE(host.interstitial_showing());
    EXPECT_EQ(clicks, 0);

    host.call("GameVideo1", {"1"});
    taps.tap = true;
    e.frames(2);
    EXPECT_EQ(clicks, 0);
    // A click neither passes through the video nor ends it early.
    EXPECT_TRUE(host.video_remaining());

    // With no overlay up, the same input reaches the game.
    e.frames(static_cast<int>(DesktopHost::kRewardedVideoSeconds * 60) + 2);
    // The control for the zeros above: the same tap and key now count once each, so the overlays
    // held them back and not a missed button or a deaf reader.
    taps.tap = true;
    taps.escape = true;
    e.frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(reader.downs, 1);
}

TEST(DesktopHost, PlaysTheContractItIsGivenAndRefusesAnythingElse) {
    HeadlessFlag headless(true);
    testing_support::TestEngine e;
    auto& host = static_cast<DesktopHost&>(e->add_subsystem(std::make_unique<DesktopHost>(*e, kContract)));
    // A method without a page is still in the contract, so calling it is accepted.
    EXPECT_NO_THROW(host.call("KeFu"));
    EXPECT_THROW(host.call("MoreGame"), engine::HostError) << "not in this contract";
    // Names match by exact case: chaping and ChaPing are both listed, this spelling is not.
    EXPECT_THROW(host.call("chaPing"), engine::HostError);
    EXPECT_THROW(host.call("GameVideo1"), engine::HostError) << "the video needs its event number";
    // The entry states no argument count, so one argument is already too many.
    EXPECT_THROW(host.call("chaping", {"x"}), engine::HostError);
    // The request is cleared before, so the check below sees this call's doing, and after, so it
    // does not reach later tests.
    engine::Application::clear_quit();
    host.call("QuitGame");
    EXPECT_TRUE(engine::Application::quit_requested());
    engine::Application::clear_quit();
}

TEST(NoneHost, LogsCallsAndDoesNothingElse) {
    testing_support::TestEngine e;
    engine::LogCapture log;
    // Called before a host is added to this engine.
    engine::Host::current().call("GameVideo1", {"1"});  // nothing installed: the logging host
    EXPECT_TRUE(log.contains("GameVideo1(1)"));
    EXPECT_STREQ(engine::Host::current().kind(), "none");
    e->add_subsystem(std::make_unique<engine::NoneHost>());
    // Longer than a rewarded video runs, so a late report or an error would show up.
    e.frames(400);
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

// Starts the real program and reads its exit code: 0 after three frames with a known host, 2 for a
// host name it refuses. The program's output is printed when a check fails.
TEST(HostOption, MotocourseRunsWithEitherHostAndRefusesOthers) {
    std::string out;
    EXPECT_EQ(testing_support::run_motocourse("--headless --frames 3 --host none", &out), 0) << out;
    EXPECT_EQ(testing_support::run_motocourse("--headless --frames 3 --host desktop", &out), 0) << out;
    EXPECT_EQ(testing_support::run_motocourse("--headless --frames 3 --host jvm", &out), 2) << out;
}
