// The phone library's doors: JNI_OnLoad, and the natives of com.motocourse.host.MotoCourseGame that
// the activity calls. Nothing thrown here may reach the JVM: a failure is logged and answered with
// false.

#include <jni.h>

#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/jni_host.h"
#include "phone/phone_game.h"

namespace {

// JNI wants class names with slashes. The same name serves for loading the class and for binding
// its natives, so it must match the Java class exactly.
constexpr const char* kGameClass = "com/motocourse/host/MotoCourseGame";

// Returns what fn returns, or after an exception the zero value of that type: JNI_FALSE for a
// jboolean, 0 for a jint, nothing for void. That lets one template serve all the natives below.
template <typename F>
auto guarded(const char* what, F&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& e) {
        engine::log::error(std::string("phone: ") + what + " failed: " + e.what());
    } catch (...) {
        engine::log::error(std::string("phone: ") + what + " failed");
    }
    return decltype(fn())();
}

phone::PhoneGame& game() { return phone::PhoneGame::instance(); }

jboolean JNICALL game_start(JNIEnv* env, jclass, jstring data_folder, jint width, jint height, jobjectArray options) {
    return guarded("start", [&]() -> jboolean {
        std::vector<std::string> args;
        // A null array counts as no options.
        const jsize n = options ? env->GetArrayLength(options) : 0;
        for (jsize i = 0; i < n; ++i) {
            engine::java::LocalRef<jstring> s(env, static_cast<jstring>(env->GetObjectArrayElement(options, i)));
            // Most JNI functions must not be called while a Java exception is pending, so the
            // check comes before the string is read.
            if (env->ExceptionCheck()) return JNI_FALSE;  // the activity sees its own exception
            args.push_back(engine::java::text(env, s.get()));
        }
        return game().start(engine::java::text(env, data_folder), width, height, args) ? JNI_TRUE : JNI_FALSE;
    });
}

jboolean JNICALL game_frame(JNIEnv*, jclass, jfloat seconds) {
    // The return type is spelled out because JNI_TRUE and JNI_FALSE are plain integer constants,
    // from which int would be deduced. The activity gets false both when the game is over and when
    // the frame threw.
    return guarded("frame", [&]() -> jboolean { return game().frame(seconds) ? JNI_TRUE : JNI_FALSE; });
}

void JNICALL game_pause(JNIEnv*, jclass) {
    guarded("pause", [] { game().pause(); });
}

void JNICALL game_resume(JNIEnv*, jclass) {
    guarded("resume", [] { game().resume(); });
}

jboolean JNICALL game_touch(JNIEnv*, jclass, jint action, jint pointer_id, jfloat x, jfloat y) {
    return guarded("touch", [&]() -> jboolean { return game().touch(action, pointer_id, x, y) ? JNI_TRUE : JNI_FALSE; });
}

jboolean JNICALL game_key(JNIEnv*, jclass, jint key_code, jboolean down) {
    return guarded("key", [&]() -> jboolean { return game().key(key_code, down == JNI_TRUE) ? JNI_TRUE : JNI_FALSE; });
}

void JNICALL game_tilt(JNIEnv*, jclass, jfloat x, jfloat y, jfloat z) {
    guarded("tilt", [&] { game().tilt(x, y, z); });
}

jint JNICALL game_stop(JNIEnv*, jclass) {
    return guarded("stop", [] { return static_cast<jint>(game().stop()); });
}

// The casts drop the function's type, so the compiler cannot compare it with the signature string;
// the two must be changed together. For example, "(IIFF)Z" means two ints and two floats returning
// a boolean, which are game_touch's parameters after the environment and the class.
template <typename F>
JNINativeMethod native(const char* name, const char* signature, F* fn) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

}  // namespace

// Runs while the class loader of the class that loaded the library is current: the only moment
// its classes can be found from any thread, so they are pinned here.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    try {
        engine::java::on_load(vm, {engine::JniHost::kPlayerClass, kGameClass}, engine::JniHost::kPlayerClass);
        // Registering by pointer lets the functions stay in the unnamed namespace, without
        // exported names in JNI's Java_ pattern. Each name and signature must match a native
        // method declared in the Java class, or the registration fails.
        engine::java::JavaClass::find(kGameClass).register_natives({
            native("start", "(Ljava/lang/String;II[Ljava/lang/String;)Z", &game_start),
            native("frame", "(F)Z", &game_frame),
            native("pause", "()V", &game_pause),
            native("resume", "()V", &game_resume),
            native("touch", "(IIFF)Z", &game_touch),
            native("key", "(IZ)Z", &game_key),
            native("tilt", "(FFF)V", &game_tilt),
            native("stop", "()I", &game_stop),
        });
    } catch (const std::exception& e) {
        engine::log::error(std::string("phone: the library cannot bind to the JVM: ") + e.what());
        // The JVM then refuses the library, so loading it fails in Java at once and not later at
        // the first native call.
        return JNI_ERR;
    }
    return JNI_VERSION_1_6;
}
