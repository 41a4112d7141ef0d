/*
 * Drives the Java bridge against a live JVM in which a recording activity plays the host. A test
 * fetches the activity from a static field of the player class, calls its methods by name, and
 * compares the text the activity has noted down. That text, the report queue and the count of live
 * global references are shared by the whole process, so the fixture sets them up before each test
 * and checks the count after it. Further tests go through the engine's JniHost, where failures
 * surface as HostError and reports from Java wait for the next frame. The last one loads a class
 * through a loader of its own and looks it up from other threads.
 */
#include "engine/platform/java_bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/platform/jni_host.h"
#include "support/test_engine.h"
#include "support/test_host_activity.h"

using engine::java::JavaArg;
using engine::java::JavaClass;
using engine::java::JavaError;
using engine::java::JavaObject;
using testing_support::RecordingActivity;

namespace {

// Reads the static field anew at each call, so it follows install and uninstall. With no activity
// installed the handle is empty and nothing is thrown here; calling a method on it is what throws.
JavaObject current_activity() {
    return JavaClass::find(engine::JniHost::kPlayerClass)
        .static_object_field(engine::JniHost::kActivityField, engine::JniHost::kActivityType);
}

// Standard output of the process (where the JVM's warnings go) while it lives.
class StdoutCapture {
public:
    // Redirects file descriptor 1 itself, so that output written by the JVM and not through this
    // program's stream is caught too. The flush comes first, or text buffered earlier would end up
    // in the capture file.
    StdoutCapture() : file_(testing_support::temp_path("jvm_stdout.txt")) {
        std::fflush(stdout);
        saved_ = dup(1);
        int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        // Descriptor 1 now refers to the file as well, so this one is no longer needed.
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    // Ends the capture: output is put back before the file is read, and what is printed later is
    // not in it.
    std::string text() {
        restore();
        return testing_support::read_file(file_);
    }

private:
    // Can run twice, from `text` and again from the destructor, as `saved_` is -1 after the first
    // time. The flush must precede the dup2, or buffered text would go to the real output instead
    // of the file.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_ = -1;
};

class JavaBridge : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingActivity::install();
        // Throws away reports left over from an earlier test, which would otherwise be delivered
        // in this one.
        engine::java::ReportQueue::take();
        // Counted after the install, so that a reference held by the activity's setup belongs to
        // the baseline.
        baseline_ = engine::java::GlobalRef::live();
    }
    // The test body's locals are destroyed before this runs, so a handle they owned properly is
    // already gone and a higher count means a leak.
    void TearDown() override { EXPECT_EQ(engine::java::GlobalRef::live(), baseline_) << "a handle was kept"; }
    int baseline_ = 0;
};

// Hears reports by name.
class ReportSink final : public engine::Component {
    ENGINE_COMPONENT(ReportSink)
public:
    std::vector<std::string> heard;
    void Got(const std::string& text) { heard.push_back(text); }
};

}  // namespace

// Reports name their method as text; this ties the text "Got" to the member function.
ENGINE_REGISTER_COMPONENT(ReportSink) { type.method("Got", &ReportSink::Got); }

TEST(JavaSignature, FollowsTheArguments) {
    EXPECT_EQ(engine::java::method_signature({}), "()V");
    EXPECT_EQ(engine::java::method_signature({std::string("1")}), "(Ljava/lang/String;)V");
    EXPECT_EQ(engine::java::method_signature({std::string("a"), int32_t{3}, true}), "(Ljava/lang/String;IZ)V");
    EXPECT_EQ(engine::java::method_signature({false, int32_t{0}}, "Ljava/lang/String;"), "(ZI)Ljava/lang/String;");
}

TEST_F(JavaBridge, CallsInstanceMethodsByNameWithTypedArguments) {
    JavaObject activity = current_activity();
    ASSERT_TRUE(activity);
    activity.call_void("typed", {std::string("hello world"), int32_t{-7}, true});
    activity.call_void("GameVideo1", {std::string("1")});
    // Two separate Java methods whose names differ only in case; each must reach its own.
    activity.call_void("chaping");
    activity.call_void("ChaPing");
    EXPECT_EQ(RecordingActivity::calls(),
              "typed(String hello world, int -7, boolean true)\nGameVideo1(String 1)\nchaping()\nChaPing()");
}

TEST_F(JavaBridge, TextsCrossInBothDirectionsWhole) {
    JavaObject activity = current_activity();
    // U+1F3AC takes four bytes in UTF-8 and a surrogate pair in Java. JNI's own string functions
    // use a modified UTF-8 that writes such a pair as six bytes, so the plain bytes cannot simply
    // be handed to them.
    activity.call_void("GameVideo1", {std::string("视频广告 \xF0\x9F\x8E\xAC")});  // a character beyond 16 bits
    // The byte FF occurs nowhere in UTF-8. It arrives as U+FFFD, the bytes EF BF BD, and the
    // letters on both sides of it are kept.
    activity.call_void("GameVideo1", {std::string("a\xFFz")});                       // not UTF-8
    EXPECT_EQ(RecordingActivity::calls(), "GameVideo1(String 视频广告 \xF0\x9F\x8E\xAC)\nGameVideo1(String a\xEF\xBF\xBDz)");
}

TEST_F(JavaBridge, AMissingMethodFailsAndTheNextCallStillWorks) {
    JavaObject activity = current_activity();
    try {
        activity.call_void("chaPING");
        FAIL() << "a missing method must fail";
    } catch (const JavaError& e) {
        // The message has to give the signature along with the name, since a wrong argument type
        // fails in the same way as a wrong name.
        EXPECT_NE(std::string(e.what()).find("chaPING()V"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("NoSuchMethodError"), std::string::npos) << e.what();
    }
    // Same name, wrong argument types: another method as far as Java is concerned.
    EXPECT_THROW(activity.call_void("GameVideo1", {int32_t{1}}), JavaError);
    EXPECT_THROW(activity.call_void("GameVideo1"), JavaError);
    // JNI forbids most calls while a Java exception is pending, so the bridge has to clear it
    // before it throws its own error.
    activity.call_void("KeFu");  // no exception was left pending
    EXPECT_EQ(RecordingActivity::calls(), "KeFu()");
}

TEST_F(JavaBridge, AnExceptionThrownByTheHostBecomesAnError) {
    JavaObject activity = current_activity();
    try {
        activity.call_void("fails");
        FAIL();
    } catch (const JavaError& e) {
        EXPECT_NE(std::string(e.what()).find("the host could not do it"), std::string::npos) << e.what();
    }
    activity.call_void("Hide");
    // The failing method is in the record too: it was reached, and threw from inside.
    EXPECT_EQ(RecordingActivity::calls(), "fails()\nHide()");
}

TEST_F(JavaBridge, MissingClassesAndFieldsFail) {
    EXPECT_THROW(JavaClass::find("com/motocourse/host/NoSuchPlayer"), JavaError);
    // The dotted form of a class name is accepted as well as the one with slashes.
    JavaClass player = JavaClass::find("com.motocourse.host.MotoCoursePlayer");
    // First a misspelt name, then the right name with the wrong type: JNI looks a field up by both
    // together.
    EXPECT_THROW(player.static_object_field("currentActivty", "Ljava/lang/Object;"), JavaError);
    EXPECT_THROW(player.static_object_field("currentActivity", "Ljava/lang/String;"), JavaError);
    RecordingActivity::uninstall();
    EXPECT_FALSE(current_activity()) << "an empty field gives an empty handle";
    EXPECT_THROW(current_activity().call_void("chaping"), JavaError);
}

TEST_F(JavaBridge, HostCallsReleaseTheirHandlesOnEveryPath) {
    testing_support::TestEngine e;
    auto& host = static_cast<engine::Host&>(e->add_subsystem(std::make_unique<engine::JniHost>(*e)));
    // Many calls on the main thread, which never returns to Java: local references left behind
    // pile up there, and the JVM's checks (-Xcheck:jni) say so on standard output.
    {
        StdoutCapture out;
        // Each round takes both a call that succeeds and one that fails, as no GameVideo1 takes
        // two strings. A single reference left behind on either path would add up to 200.
        for (int i = 0; i < 200; ++i) {
            host.call("GameVideo1", {"1"});
            EXPECT_THROW(host.call("GameVideo1", {"1", "2"}), engine::HostError);
        }
        // Reading the calls also empties the record, so the comparison at the end sees only what
        // follows here.
        RecordingActivity::calls();
        EXPECT_EQ(out.text().find("JNI local refs"), std::string::npos) << out.text();
    }
    host.call("MoreGame");
    EXPECT_EQ(engine::java::GlobalRef::live(), baseline_);
    EXPECT_THROW(host.call("NoSuchThing"), engine::HostError);
    EXPECT_EQ(engine::java::GlobalRef::live(), baseline_);
    EXPECT_THROW(host.call("fails"), engine::HostError);
    EXPECT_EQ(engine::java::GlobalRef::live(), baseline_);
    RecordingActivity::uninstall();
    EXPECT_THROW(host.call("chaping"), engine::HostError);
    EXPECT_EQ(engine::java::GlobalRef::live(), baseline_);
    // NoSuchThing found no method and chaping had no activity to go to, so neither left a trace.
    EXPECT_EQ(RecordingActivity::calls(), "MoreGame()\nfails()");
}

TEST_F(JavaBridge, ReportsFromAnyThreadArriveOnTheMainThreadAtTheNextFrame) {
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::JniHost>(*e));
    auto& sink = e->create_object("AndroidObj").add_component<ReportSink>();
    RecordingActivity::report("AndroidObj", "Got", "1");
    RecordingActivity::report("AndroidObj", "Got", "视频");
    // The reports are queued but no frame has run yet.
    EXPECT_TRUE(sink.heard.empty()) << "nothing is delivered off the main thread";
    e.frames(1);
    EXPECT_EQ(sink.heard, (std::vector<std::string>{"1", "视频"}));
    // A second frame delivers nothing more: a report is taken off the queue when it is handed
    // over.
    e.frames(1);
    EXPECT_EQ(sink.heard.size(), 2u);
}

TEST_F(JavaBridge, EveryHostCallIsTraced) {
    testing_support::TestEngine e;
    auto& host = static_cast<engine::Host&>(e->add_subsystem(std::make_unique<engine::JniHost>(*e)));
    const std::string file = testing_support::temp_path("host_trace.jsonl");
    {
        // The block ends the trace's life before the file is read, so its lines are complete by
        // then.
        engine::Trace trace(*e, file);
        host.call("GameVideo1", {"1"});
        host.call("chaping");
    }
    const std::string text = testing_support::read_file(file);
    EXPECT_NE(text.find(R"("kind":"host","method":"GameVideo1","args":["1"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("kind":"host","method":"chaping","args":[])"), std::string::npos) << text;
}

namespace {
constexpr const char* kHidden = "com/motocourse/isolated/Hidden";
std::string g_pin_error;
void JNICALL pin_hidden(JNIEnv*, jclass) {
    // Java calls this function, and a C++ exception must not unwind through the JVM's frames. The
    // message is kept for the test to check after the call.
    try {
        JavaClass::pin(kHidden);
    } catch (const JavaError& e) {
        g_pin_error = e.what();
    }
}
// Runs `fn` on a thread of its own that the JVM attaches when it first needs to, as the phone's
// threads are, and lets go of the JVM after.
template <typename F>
void on_attached_thread(F fn) {
    // The join makes it sound to capture `fn` by reference. The detach is needed because a native
    // thread must not end while still attached to the JVM.
    std::thread([&] {
        fn();
        engine::java::vm()->DetachCurrentThread();
    }).join();
}
}  // namespace

TEST_F(JavaBridge, AClassPinnedWhileItsLoaderIsCurrentIsFoundFromThreadsAttachedLater) {
    // The app's class comes in through a loader of its own, as on Android.
    JNIEnv* e = engine::java::env();
    JavaClass isolation = JavaClass::find("com/motocourse/host/test/Isolation");
    jmethodID load = e->GetStaticMethodID(isolation.get(), "load", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Class;");
    jmethodID call = e->GetStaticMethodID(isolation.get(), "call", "(Ljava/lang/Class;Ljava/lang/String;)V");
    ASSERT_TRUE(load && call);
    engine::java::LocalRef<jstring> folder(e, e->NewStringUTF(MOTO_ISOLATED_JAVA_CLASSES));
    engine::java::LocalRef<jstring> name(e, e->NewStringUTF("com.motocourse.isolated.Hidden"));
    engine::java::LocalRef<jclass> hidden(e, static_cast<jclass>(e->CallStaticObjectMethod(isolation.get(), load, folder.get(), name.get())));
    ASSERT_FALSE(e->ExceptionCheck());
    ASSERT_TRUE(hidden);
    JNINativeMethod pin{const_cast<char*>("pinSelf"), const_cast<char*>("()V"), reinterpret_cast<void*>(&pin_hidden)};
    // Binds Hidden's native method pinSelf to `pin_hidden`. FindClass uses the loader of the class
    // whose native method is running, so only a call made from there can see Hidden.
    ASSERT_EQ(e->RegisterNatives(hidden.get(), &pin, 1), JNI_OK);

    // Checked before the pin, so that the later success can only come from it. A thread attached
    // from native code has no Java caller, and FindClass falls back to the system loader.
    on_attached_thread([] { EXPECT_THROW(JavaClass::find(kHidden), JavaError) << "FindClass sees only the system loader"; });

    // Pinned from a native method of the class itself, while its loader is the current one.
    engine::java::LocalRef<jstring> method(e, e->NewStringUTF("pinSelf"));
    e->CallStaticVoidMethod(isolation.get(), call, hidden.get(), method.get());
    ASSERT_FALSE(e->ExceptionCheck());
    ASSERT_EQ(g_pin_error, "");

    on_attached_thread([] {
        JNIEnv* t = engine::java::env();
        engine::java::LocalRef<jclass> direct(t, t->FindClass(kHidden));
        EXPECT_FALSE(direct) << "still unseen by FindClass here";
        // The failed FindClass left a NoClassDefFoundError pending, which must be cleared before
        // JNI is used again.
        t->ExceptionClear();
        JavaClass found = JavaClass::find(kHidden);
        EXPECT_NE(found.get(), nullptr);
    });
    EXPECT_EQ(JavaClass::find(kHidden).name(), kHidden);
}
