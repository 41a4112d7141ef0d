#pragma once
// The Java bridge: the engine's side of the JVM that runs the host activity, over JNI. Handles on
// classes and objects are global references owned by small value types and released when they go;
// every temporary local reference is released on every path; after each JNI call a pending Java
// exception is taken, cleared and turned into a JavaError. Host reports come back through the
// player class's native method `sendMessage(object, method, arg)`, which may run on any Java thread:
// it only queues the report, and the host takes the queue on the main thread.

#include <jni.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "engine/platform/host.h"

namespace engine::java {

// A failed JNI step: a missing class, field or method, or an exception thrown by the Java side.
class JavaError : public HostError {
public:
    explicit JavaError(const std::string& what) : HostError(what) {}
};

// The JVM of the process: the one this bridge started or was handed, else one created by someone
// else in the process; nullptr when there is none.
JavaVM* vm();
// Uses a JVM started elsewhere (the phone library's JNI_OnLoad does this).
void use_vm(JavaVM* vm);
// Starts the process's JVM with these options ("-Djava.class.path=..."), or returns the running one:
// a process can have only one. Throws JavaError when it cannot be started (always on Android, where
// only the runtime starts it).
JavaVM* start_vm(const std::vector<std::string>& options);
// The calling thread's environment, attaching the thread to the JVM if it is not yet. Throws
// JavaError without a JVM.
JNIEnv* env();

// A Java string as UTF-8 (empty for null); unpaired surrogates become U+FFFD.
std::string text(JNIEnv* env, jstring s);

// An argument of a Java call; its type gives its part of the signature: String, int, boolean.
using JavaArg = std::variant<std::string, int32_t, bool>;
// "(Ljava/lang/String;IZ)V" for a void method taking (String, int, boolean).
std::string method_signature(const std::vector<JavaArg>& args, const char* result = "V");

// Releases a local reference when it goes.
template <typename T>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& o) noexcept : env_(o.env_), ref_(o.ref_) { o.ref_ = nullptr; }
    LocalRef& operator=(LocalRef&& o) noexcept {
        if (this != &o) {
            reset();
            env_ = o.env_;
            ref_ = o.ref_;
            o.ref_ = nullptr;
        }
        return *this;
    }
    ~LocalRef() { reset(); }
    void reset() {
        if (ref_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// Owns a global reference: valid on every thread and across frames until it goes.
class GlobalRef {
public:
    GlobalRef() = default;
    // Takes a new global reference to `local` (which stays the caller's to release).
    GlobalRef(JNIEnv* env, jobject local);
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;
    GlobalRef(GlobalRef&& o) noexcept : ref_(o.ref_) { o.ref_ = nullptr; }
    GlobalRef& operator=(GlobalRef&& o) noexcept;
    ~GlobalRef() { reset(); }
    void reset();
    jobject get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

    // Global references this bridge holds right now (leak checks).
    static int live();

private:
    jobject ref_ = nullptr;
};

class JavaObject;

// A handle on a Java class.
class JavaClass {
public:
    // "com/motocourse/host/MotoCoursePlayer" (dots are accepted too): the pinned class of that name,
    // else FindClass's. Throws JavaError.
    static JavaClass find(const std::string& name);
    // Resolves the class now and keeps it for the life of the process, so that find() answers from
    // any thread later. A library loaded by an app pins its classes in JNI_OnLoad, while the app's
    // class loader is current: on Android, FindClass from a thread that the VM attached later sees
    // only the system class loader. Throws JavaError.
    // Pinned classes are not counted in GlobalRef::live.
    static void pin(const std::string& name);

    jclass get() const { return static_cast<jclass>(ref_.get()); }
    const std::string& name() const { return name_; }

    // A static object field; `type` is its JNI type ("Ljava/lang/Object;"). The handle is empty when
    // the field holds null. Throws JavaError.
    JavaObject static_object_field(const std::string& field, const std::string& type) const;
    void call_static_void(const std::string& method, const std::vector<JavaArg>& args = {}) const;
    std::string call_static_string(const std::string& method, const std::vector<JavaArg>& args = {}) const;
    // Binds `native` methods of this class. Throws JavaError.
    void register_natives(const std::vector<JNINativeMethod>& methods) const;

private:
    std::string name_;
    GlobalRef ref_;
};

// A handle on a Java object.
class JavaObject {
public:
    JavaObject() = default;
    JavaObject(JNIEnv* env, jobject local, std::string label) : ref_(env, local), label_(std::move(label)) {}

    jobject get() const { return ref_.get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    const std::string& label() const { return label_; }

    // Calls the instance method `method` returning void, with the signature the arguments give.
    // Throws JavaError when the object lacks it or it throws.
    void call_void(const std::string& method, const std::vector<JavaArg>& args = {}) const;
    std::string call_string(const std::string& method, const std::vector<JavaArg>& args = {}) const;

private:
    GlobalRef ref_;
    std::string label_;
};

// A report from the host for a game object.
struct Report {
    std::string object, method, arg;
};

// Reports queued by the player class's native method, from any thread.
class ReportQueue {
public:
    static void push(Report r);
    static std::vector<Report> take();
};

// The `sendMessage(String object, String method, String arg)` native of the player class.
JNINativeMethod send_message_native();

// What a library's JNI_OnLoad does first: takes the JVM, pins `classes`, and binds the player
// class's sendMessage when `player_class` is given. Throws JavaError.
void on_load(JavaVM* vm, const std::vector<std::string>& classes, const std::string& player_class);

}  // namespace engine::java
