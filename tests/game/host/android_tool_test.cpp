/*
 * Tests the bridge between the game and its Android host in both directions, with a recording
 * activity in place of the real one. Outgoing operations become calls of host methods by exact
 * name. Incoming reports are queued, delivered to the bridge object in the next frame, and run the
 * callback registered for their event kind. The activity must be installed before the bridge is
 * first used, and reports left over from an earlier test must be cleared.
 */
#include "game/host/android_tool.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/jni_host.h"
#include "support/test_engine.h"
#include "support/test_host_activity.h"

using game::AdCallBack;
using game::AndroidTool;
using game::AndroidToolEnum;
using testing_support::RecordingActivity;

namespace {

// A screen with reward operations, as the level and the store register them.
class RewardScreen final : public engine::Component {
    ENGINE_COMPONENT(RewardScreen)
public:
    int rewarded = 0, other = 0;
    bool went_on = false;
    void Reward() { ++rewarded; }
    void Other() { ++other; }
    // A screen step that asks the host for something it lacks, then would go on.
    void AskMissing() {
        // Host method names are case-sensitive: the activity answers to ChaPing and chaping, but
        // not to this spelling.
        game::CallAndroidUtil::GetInstance().CallAndroid("chaPing");
        went_on = true;
    }
};

class HostBridge : public ::testing::Test {
protected:
    // The activity and the report queue are shared by the whole process, so both are put in a
    // known state before the host subsystem is added. The count of live handles is noted for the
    // test that checks for leaks.
    void SetUp() override {
        RecordingActivity::install();
        engine::java::ReportQueue::take();
        handles_ = engine::java::GlobalRef::live();
        e->add_subsystem(std::make_unique<engine::JniHost>(*e));
        screen = &e->create_object("Screen").add_component<RewardScreen>();
    }
    // A report as the host sends it, delivered at the next frame.
    void report(const std::string& text) {
        RecordingActivity::report("AndroidObj", "AdSuccessCallBack", text);
        e.frames(1);
    }

    testing_support::TestEngine e;
    RewardScreen* screen = nullptr;
    int handles_ = 0;
};

}  // namespace

// Only AskMissing is called by name. The reward operations are handed over as member pointers and
// need no entry here.
ENGINE_REGISTER_COMPONENT(RewardScreen) { type.method("AskMissing", &RewardScreen::AskMissing); }

TEST_F(HostBridge, SingleMakesOnePersistentBridgeThatOutlivesSceneLoads) {
    AndroidTool& bridge = AndroidTool::single();
    EXPECT_EQ(&AndroidTool::single(), &bridge);
    EXPECT_EQ(bridge.object().name(), "AndroidObj");
    EXPECT_TRUE(bridge.object().persistent());
    EXPECT_EQ(e->find_objects_of_type<AndroidTool>().size(), 1u);
    // Both event kinds have an entry from the start, each with an empty callback. A report can
    // thus tell a known kind with nothing registered from an unknown one.
    EXPECT_EQ(bridge.actions.size(), 2u);
    EXPECT_FALSE(bridge.actions.at(AndroidToolEnum::None));
    EXPECT_FALSE(bridge.actions.at(AndroidToolEnum::DeLock1));

    e->load_scene("ProgressStoreTest");
    e.frames(1);
    EXPECT_EQ(&AndroidTool::single(), &bridge);
    EXPECT_EQ(e->find_objects_of_type<AndroidTool>().size(), 1u);
}

TEST_F(HostBridge, OperationsLogTheirTextsAndCallTheHostMethodsByExactName) {
    // `log` is null where no text is expected; `host` is the complete record of calls for the
    // case.
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* log;
        const char* host;
    };
    const Case cases[] = {
        {"CallAdEvent", [&] { AndroidTool::single().CallAdEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Reward}); },
         "视频广告DeLock1", "GameVideo1(String 1)"},
        {"Ad1Func None", [&] { AndroidTool::single().Ad1Func(AndroidToolEnum::None); }, "视频广告None", "GameVideo1(String 0)"},
        {"Ad2Func", [&] { AndroidTool::single().Ad2Func(); }, "插屏广告", "ChaPing()"},
        {"KeFu", [&] { AndroidTool::single().KeFu(); }, "Kefu", "KeFu()"},
        {"MoreGame", [&] { AndroidTool::single().MoreGame(); }, "MoreGame", "MoreGame()"},
        {"Hide", [&] { AndroidTool::single().Hide(); }, "Hide", "Hide()"},
        {"QuitGame", [&] { AndroidTool::single().QuitGame(); }, "QuitGame", "QuitGame()"},
        {"CallAndroid", [&] { game::CallAndroidUtil::GetInstance().CallAndroid("chaping"); }, nullptr, "chaping()"},
        {"gg", [&] { e->create_object("Ad").add_component<game::GG>().gg(); }, "111", "chaping()"},
    };
    // The event kind travels as its number in text form: DeLock1 arrives as 1 and None as 0.
    // CallAdEvent both registers the callback and asks the host for the video. Each case is
    // compared with its own call alone, so nothing may remain in the record from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        c.run();
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1);
        }
        EXPECT_EQ(RecordingActivity::calls(), c.host);
    }
}

TEST_F(HostBridge, AMegabyteReportIsCutInTheLog) {
    AndroidTool::single();
    engine::LogCapture log;
    // 1 << 20 is 1,048,576 bytes; the x makes the first text one byte longer. The first report
    // fails as a number and the second as the name of an object, so both ways into the log are
    // covered.
    const std::string huge(1 << 20, '7');
    report(huge + "x");
    RecordingActivity::report(huge, "AdSuccessCallBack", "1");
    e.frames(1);
    ASSERT_EQ(log.count_level(engine::LogLevel::Error), 2);
    const char* sizes[] = {"7777...(1048577 bytes)' is not a number", "7777...(1048576 bytes)': no such active object"};
    for (int i = 0; i < 2; ++i) {
        // The bound shows that the text was shortened, while its full size is still given.
        EXPECT_LT(log.lines()[i].text.size(), 300u);
        EXPECT_NE(log.lines()[i].text.find(sizes[i]), std::string::npos) << log.lines()[i].text;
    }
}

TEST_F(HostBridge, ReportsRunTheRegisteredCallbackEachTime) {
    AndroidTool& bridge = AndroidTool::single();
    bridge.CallAdEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Other});
    bridge.CallAdEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Reward});
    report("1");
    EXPECT_EQ(screen->rewarded, 1);
    EXPECT_EQ(screen->other, 0) << "the second registration replaces the first";
    report("1");
    EXPECT_EQ(screen->rewarded, 2) << "a report does not use the registration up";
}

TEST_F(HostBridge, ReportsThatFindNothingToRunAreErrorsAndTheGameGoesOn) {
    AndroidTool& bridge = AndroidTool::single();
    struct Case {
        const char* text;
        const char* error;
    };
    // Expects that no reward has been counted, so it can be used only while `rewarded` is 0. This
    // is why the counter is reset before its last use.
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        report(c.text);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, c.error)) << c.text;
        EXPECT_EQ(screen->rewarded, 0);
    };
    // Both kinds are known here but have no callback, which is a different error from the unknown
    // kind 2 below.
    check({"1", "此委托没有数据DeLock1"});  // before any registration
    check({"0", "此委托没有数据None"});

    bridge.CallAdEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Reward});
    // 99999999999 consists of digits but does not fit in 32 bits. It is refused like a word and
    // not cut down to some other kind.
    for (Case c : {Case{"2", "no event kind 2"}, Case{"abc", "'abc' is not a number"}, Case{"", "is not a number"},
                   Case{"99999999999", "is not a number"}})
        check(c);
    report("1");
    EXPECT_EQ(screen->rewarded, 1) << "bad reports leave the registration in place";

    // Removal needs the same target and the same operation. Other on the same screen does not
    // match Reward, so the registration stays.
    bridge.RemoveEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Other});
    report("1");
    EXPECT_EQ(screen->rewarded, 2) << "removing another callback keeps the registered one";

    bridge.RemoveEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Reward});
    screen->rewarded = 0;
    check({"1", "此委托没有数据DeLock1"});
    e.frames(3);  // still running
}

TEST_F(HostBridge, AReportForAScreenThatIsGoneRunsNothing) {
    AndroidTool::single().CallAdEvent(AndroidToolEnum::DeLock1, {screen, &RewardScreen::Reward});
    // The registration is left in place on purpose. The object is gone after the next frame, and
    // the report then meets a callback whose target no longer exists; this gives a warning, not an
    // error.
    e->destroy(screen->object());
    e.frames(1);
    engine::LogCapture log;
    report("1");
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "is gone"));
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

TEST_F(HostBridge, AMissingHostMethodFailsTheCallerAndReleasesBothHandles) {
    engine::LogCapture log;
    // The call counts as made even though the method failed inside; the engine logs the failure.
    // The flag tells whether the remaining steps ran.
    EXPECT_TRUE(e->call_method(*screen, "AskMissing"));
    EXPECT_FALSE(screen->went_on) << "the caller's remaining steps do not run";
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "chaPing()V"));
    // The handles taken for the call are given back on the failing path too, so the count equals
    // the one noted in SetUp.
    EXPECT_EQ(engine::java::GlobalRef::live(), handles_);
    EXPECT_EQ(RecordingActivity::calls(), "");
}

TEST(HostBridgeWithoutActivity, TheBridgeSaysSoAndItsCallsFail) {
    // Does without the HostBridge fixture, which would install an activity. The bridge is still
    // created and logs the lack; only its calls fail.
    RecordingActivity::uninstall();
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::JniHost>(*e));
    engine::LogCapture log;
    AndroidTool& bridge = AndroidTool::single();
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "no host activity"));
    // Called directly and not through call_method, so the exception reaches the test.
    EXPECT_THROW(bridge.Ad2Func(), engine::HostError);
}

TEST(AdCallBackIdentity, SameTargetAndOperation) {
    testing_support::TestEngine e;
    auto& a = e->create_object("A").add_component<RewardScreen>();
    auto& b = e->create_object("B").add_component<RewardScreen>();
    EXPECT_EQ(AdCallBack(&a, &RewardScreen::Reward), AdCallBack(&a, &RewardScreen::Reward));
    EXPECT_FALSE(AdCallBack(&a, &RewardScreen::Reward) == AdCallBack(&a, &RewardScreen::Other));
    EXPECT_FALSE(AdCallBack(&a, &RewardScreen::Reward) == AdCallBack(&b, &RewardScreen::Reward));
    // The two lambdas are separate objects, so a callback given as a function is compared by its
    // target and its name.
    EXPECT_EQ(AdCallBack(&a, "grant", [] {}), AdCallBack(&a, "grant", [] {}));
}
