#pragma once
// The JVM of a test program and the recording host activity it runs (tests/data/java). Only for
// the test programs built with the Java class path; one JVM per process, started by the environment.

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/java_bridge.h"

namespace testing_support {

class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        engine::java::start_vm({"-Djava.class.path=" MOTO_JAVA_CLASS_PATH, "-Xcheck:jni", "-Xrs"});
    }
};

// The test activity: install() makes a fresh one current; calls() takes what it recorded.
struct RecordingActivity {
    static constexpr const char* kClass = "com/motocourse/host/test/RecordingActivity";
    static void install() { engine::java::JavaClass::find(kClass).call_static_void("install"); }
    static void uninstall() { engine::java::JavaClass::find(kClass).call_static_void("uninstall"); }
    static std::string calls() { return engine::java::JavaClass::find(kClass).call_static_string("takeCalls"); }
    // A report sent from a Java thread of its own, through the player class's native method.
    static void report(const std::string& object, const std::string& method, const std::string& arg) {
        engine::java::JavaClass::find(kClass).call_static_void("reportFromThread", {object, method, arg});
    }
};

}  // namespace testing_support

// Registers the JVM environment once in each program that includes this header.
inline ::testing::Environment* const moto_jvm_environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::JvmEnvironment);
