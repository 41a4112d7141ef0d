/*
 * Carries calls from C++ to Java and reports from Java back to C++. An outgoing call builds a JNI
 * signature from the argument types, looks the method up, converts strings to UTF-16, makes the
 * call and turns any pending exception into a JavaError before its result is used. Incoming
 * reports are copied into a mutex-guarded queue until ReportQueue::take() empties it. The JVM
 * pointer, the pinned classes, the queue and the count of live global references are shared by the
 * whole process. A JVM must be found, handed over or started before env() can succeed, and nearly
 * everything else goes through env().
 */
#include "engine/platform/java_bridge.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <utility>

namespace engine::java {

namespace {

// Filled by use_vm(), by start_vm(), or by vm() when it finds a JVM already running; once set,
// vm() returns it without searching again.
JavaVM* g_vm = nullptr;
// 1.6 is the newest version every runtime accepts, Android's included.
constexpr jint kJniVersion = JNI_VERSION_1_6;
// Goes up when a GlobalRef takes a reference and down when reset() drops one; moving a handle
// leaves it alone. Atomic because handles may be made and dropped on different threads.
std::atomic<int> g_live_globals{0};

// Texts cross as UTF-16: JNI's own "UTF" is a modified form that standard UTF-8 does not always fit.
std::string utf8(JNIEnv* e, jstring s) {
    // JNI string functions do not accept a null jstring, so null becomes an empty text here.
    if (!s) return {};
    const jsize n = e->GetStringLength(s);
    std::u16string units(static_cast<size_t>(n), u'\0');
    e->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    // Clears the failure instead of throwing: take_exception() calls this function while building
    // an error text, and a second exception must not be left pending.
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return {};
    }
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        // A high surrogate followed by a low one is joined into one code point, and ++i consumes
        // the second unit. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000
        // gives U+1F600.
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // a lone surrogate
        // The size of the code point picks one to four bytes: the first carries the length mark
        // and the top bits, each later one six bits under 0x80. U+1F600 comes out as F0 9F 98 80.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Malformed UTF-8 becomes U+FFFD rather than reaching the JVM.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length. 0 marks a byte that cannot start a
        // character, such as a stray continuation byte; the value computed for it below is never
        // used.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // The length is checked against the end of the text first, so the loop cannot read past a
        // sequence that is cut short.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cont = static_cast<unsigned char>(s[i + k]);
            ok = (cont >> 6) == 0x2;
            c = (c << 6) | (cont & 0x3F);
        }
        // Smallest code point allowed for each length, indexed by len. It rejects overlong forms:
        // C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Index 0 is not read,
        // because ok is already false then.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && c >= kMin[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!ok) {
            out += u'\uFFFD';
            // Skips a single byte, not the claimed length, so good text after a broken lead
            // survives: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        // Beyond 16 bits the code point is split into a surrogate pair, the reverse of utf8():
        // 0x1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

// Passes an explicit length, so zero characters inside the text are kept. The caller owns the
// local reference and must check for a pending exception.
jstring new_string(JNIEnv* e, const std::string& s) {
    const std::u16string units = utf16(s);
    return e->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// Takes the pending exception, if any, and clears it; its toString() for the message.
bool take_exception(JNIEnv* e, std::string* text) {
    if (!e->ExceptionCheck()) return false;
    LocalRef<jthrowable> ex(e, e->ExceptionOccurred());
    // The throwable is fetched first, because clearing drops the JVM's own hold on it. Clearing
    // must then come before the calls below, which JNI does not allow while an exception is
    // pending.
    e->ExceptionClear();
    *text = "Java exception";
    LocalRef<jclass> cls(e, e->GetObjectClass(ex.get()));
    jmethodID to_string = e->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;");
    // If toString cannot be found, or itself throws, that second exception is cleared too and the
    // generic text set above stands. The result is still true, since the first exception did
    // happen.
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return true;
    }
    LocalRef<jstring> s(e, static_cast<jstring>(e->CallObjectMethod(ex.get(), to_string)));
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return true;
    }
    *text = utf8(e, s.get());
    return true;
}

// Must follow each JNI step that can throw, before the next one. `what` names the step and leads
// the message; the Java side is already cleared when the JavaError leaves.
void check(JNIEnv* e, const std::string& what) {
    std::string text;
    if (take_exception(e, &text)) throw JavaError(what + ": " + text);
}

std::string describe(const std::string& method, const std::string& signature) { return method + signature; }

// The arguments as JNI values; strings become local references that live as long as this does.
class Arguments {
public:
    // Fills one jvalue per argument, in order, writing the union member that matches the type
    // method_signature() gave it. If a string cannot be made, check() throws and the strings
    // already created are released with the deque.
    Arguments(JNIEnv* e, const std::vector<JavaArg>& args, const std::string& what) {
        values_.resize(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (auto* s = std::get_if<std::string>(&args[i])) {
                strings_.emplace_back(e, new_string(e, *s));
                check(e, what);
                values_[i].l = strings_.back().get();
            } else if (auto* n = std::get_if<int32_t>(&args[i])) {
                values_[i].i = *n;
            } else {
                values_[i].z = std::get<bool>(args[i]) ? JNI_TRUE : JNI_FALSE;
            }
        }
    }
    const jvalue* get() const { return values_.empty() ? nullptr : values_.data(); }

private:
    // Holds the raw references owned by strings_, so the array is good only while this object
    // lives.
    std::vector<jvalue> values_;
    std::deque<LocalRef<jstring>> strings_;  // stable addresses as it grows
};

// Decides both the return type in the signature and which family of JNI call is made, so the two
// cannot disagree.
enum class Result { Void, String };

// Shared path of the static and instance calls. A static call uses only `cls` and passes a null
// target; an instance call needs `target`, with `cls` being its class. `label` serves only the
// error text.
std::string call(JNIEnv* e, jobject target, jclass cls, bool is_static, const std::string& label,
                 const std::string& method, const std::vector<JavaArg>& args, Result result) {
    const std::string sig = method_signature(args, result == Result::Void ? "V" : "Ljava/lang/String;");
    const std::string what = label + "." + describe(method, sig);
    // The lookup matches name and exact signature, so the C++ argument types choose the overload:
    // an int32_t finds a method taking int, not one taking long.
    jmethodID id = is_static ? e->GetStaticMethodID(cls, method.c_str(), sig.c_str())
                             : e->GetMethodID(cls, method.c_str(), sig.c_str());
    check(e, what);
    if (!id) throw JavaError(what + ": no such method");
    Arguments values(e, args, what);
    if (result == Result::Void) {
        if (is_static)
            e->CallStaticVoidMethodA(cls, id, values.get());
        else
            e->CallVoidMethodA(target, id, values.get());
        check(e, what);
        return {};
    }
    // Held in a LocalRef before the check, so the reference is released however the function ends.
    // A null string from Java comes back as an empty one.
    LocalRef<jstring> s(e, static_cast<jstring>(is_static ? e->CallStaticObjectMethodA(cls, id, values.get())
                                                           : e->CallObjectMethodA(target, id, values.get())));
    check(e, what);
    return utf8(e, s.get());
}

struct Queue {
    std::mutex mutex;
    std::vector<Report> reports;
};
// Built on first use, which C++ makes thread-safe, so a report can arrive on any thread without
// prior setup.
Queue& queue() {
    static Queue q;
    return q;
}

// Pinned classes by slashed name: global references that live as long as the process.
struct Pins {
    std::mutex mutex;
    std::map<std::string, jclass> classes;
};
Pins& pins() {
    static Pins p;
    return p;
}

// Gives dotted and slashed names one key, in the form FindClass wants: "java.lang.String" becomes
// "java/lang/String".
std::string slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// The jclass parameter means the Java method is declared static. The three strings after it must
// stay in step with the signature in send_message_native().
void JNICALL send_message(JNIEnv* e, jclass, jstring object, jstring method, jstring arg) {
    // Runs on whatever thread the host reports from: queue only, the main thread does the rest.
    ReportQueue::push({utf8(e, object), utf8(e, method), utf8(e, arg)});
}

}  // namespace

std::string text(JNIEnv* e, jstring s) { return utf8(e, s); }

// --- the JVM ---------------------------------------------------------------------------------------

JavaVM* vm() {
    if (g_vm) return g_vm;
#ifndef __ANDROID__
    // Android's runtime hands its VM to JNI_OnLoad and exports no way to ask for it.
    JavaVM* found = nullptr;
    jsize count = 0;
    // Asks for at most one JVM. The call can succeed with a count of zero, so both are tested
    // before the pointer is kept.
    if (JNI_GetCreatedJavaVMs(&found, 1, &count) == JNI_OK && count > 0) g_vm = found;
#endif
    return g_vm;
}

void use_vm(JavaVM* v) { g_vm = v; }

JavaVM* start_vm(const std::vector<std::string>& options) {
    // With a JVM already running, the options are ignored.
    if (JavaVM* running = vm()) return running;
#ifdef __ANDROID__
    (void)options;
    throw JavaError("the JVM could not be started: on Android only the runtime starts it");
#else
    std::vector<JavaVMOption> opts(options.size());
    // JNI's field is a non-const char*, hence the cast. The pointers refer to the caller's
    // strings, which outlive the creation call.
    for (size_t i = 0; i < options.size(); ++i) opts[i].optionString = const_cast<char*>(options[i].c_str());
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_8;
    init.nOptions = static_cast<jint>(opts.size());
    init.options = opts.data();
    // An option the JVM does not recognise makes the start fail, so a mistyped one is reported
    // through the error below.
    init.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* e = nullptr;
    const jint rc = JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&e), &init);
    if (rc != JNI_OK) throw JavaError("the JVM could not be started (JNI error " + std::to_string(rc) + ")");
    g_vm = created;
    return g_vm;
#endif
}

JNIEnv* env() {
    JavaVM* v = vm();
    if (!v) throw JavaError("no JVM in this process");
    JNIEnv* e = nullptr;
    jint rc = v->GetEnv(reinterpret_cast<void**>(&e), kJniVersion);
    // Only a detached thread is attached; any other failure, such as an unsupported version, falls
    // through to the error.
    if (rc == JNI_EDETACHED) rc = v->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
    if (rc != JNI_OK || !e) throw JavaError("this thread cannot reach the JVM");
    return e;
}

std::string method_signature(const std::vector<JavaArg>& args, const char* result) {
    std::string sig = "(";
    for (auto& a : args) {
        if (std::holds_alternative<std::string>(a))
            sig += "Ljava/lang/String;";
        else if (std::holds_alternative<int32_t>(a))
            sig += "I";
        else
            sig += "Z";
    }
    return sig + ")" + result;
}

// --- references --------------------------------------------------------------------------------------

GlobalRef::GlobalRef(JNIEnv* e, jobject local) {
    // Null gives an empty handle that is not counted, which is how a null Java field becomes a
    // false JavaObject.
    if (!local) return;
    ref_ = e->NewGlobalRef(local);
    if (!ref_) {
        check(e, "global reference");
        throw JavaError("global reference: out of references");
    }
    ++g_live_globals;
}

// Drops the reference held so far, then takes over the other's. The self-check keeps reset() from
// deleting the very reference being moved.
GlobalRef& GlobalRef::operator=(GlobalRef&& o) noexcept {
    if (this != &o) {
        reset();
        ref_ = o.ref_;
        o.ref_ = nullptr;
    }
    return *this;
}

void GlobalRef::reset() {
    if (!ref_) return;
    // A handle can outlive the calling thread's attachment but not the JVM.
    if (JavaVM* v = vm()) {
        // Gets the environment by hand rather than through env(), which throws: this runs from
        // destructors and from the noexcept move.
        JNIEnv* e = nullptr;
        if (v->GetEnv(reinterpret_cast<void**>(&e), kJniVersion) == JNI_OK ||
            v->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK)
            e->DeleteGlobalRef(ref_);
    }
    ref_ = nullptr;
    --g_live_globals;
}

int GlobalRef::live() { return g_live_globals.load(); }

// --- classes and objects -------------------------------------------------------------------------------

JavaClass JavaClass::find(const std::string& name) {
    JNIEnv* e = env();
    const std::string key = slashed(name);
    JavaClass c;
    c.name_ = name;
    {
        auto& p = pins();
        std::lock_guard lock(p.mutex);
        if (auto it = p.classes.find(key); it != p.classes.end()) {
            // The caller gets a global reference of its own, so releasing the handle leaves the
            // pinned one intact.
            c.ref_ = GlobalRef(e, it->second);
            return c;
        }
    }
    LocalRef<jclass> local(e, e->FindClass(key.c_str()));
    // A failed FindClass leaves a Java exception pending, so the JavaError normally carries its
    // text; the null test after it covers a failure without one.
    check(e, "class " + name);
    if (!local) throw JavaError("class " + name + ": not found");
    c.ref_ = GlobalRef(e, local.get());
    return c;
}

void JavaClass::pin(const std::string& name) {
    JNIEnv* e = env();
    const std::string key = slashed(name);
    auto& p = pins();
    // Held across the lookup and the insertion, so two threads pinning one name cannot both create
    // a reference. Pinning a name again does nothing.
    std::lock_guard lock(p.mutex);
    if (p.classes.count(key)) return;
    LocalRef<jclass> local(e, e->FindClass(key.c_str()));
    check(e, "class " + name);
    if (!local) throw JavaError("class " + name + ": not found");
    auto global = static_cast<jclass>(e->NewGlobalRef(local.get()));
    if (!global) {
        check(e, "class " + name);
        throw JavaError("class " + name + ": out of references");
    }
    p.classes.emplace(key, global);
}

JavaObject JavaClass::static_object_field(const std::string& field, const std::string& type) const {
    JNIEnv* e = env();
    const std::string what = name_ + "." + field;
    jfieldID id = e->GetStaticFieldID(get(), field.c_str(), type.c_str());
    check(e, what);
    if (!id) throw JavaError(what + ": no such field");
    LocalRef<jobject> value(e, e->GetStaticObjectField(get(), id));
    check(e, what);
    // JavaObject takes its own global reference, and the local one goes at the end of the
    // function. The label "Class.field" is kept even for null, so a later call on the empty handle
    // can say which field it came from.
    return JavaObject(e, value.get(), what);
}

void JavaClass::call_static_void(const std::string& method, const std::vector<JavaArg>& args) const {
    call(env(), nullptr, get(), true, name_, method, args, Result::Void);
}

std::string JavaClass::call_static_string(const std::string& method, const std::vector<JavaArg>& args) const {
    return call(env(), nullptr, get(), true, name_, method, args, Result::String);
}

void JavaClass::register_natives(const std::vector<JNINativeMethod>& methods) const {
    JNIEnv* e = env();
    const jint rc = e->RegisterNatives(get(), methods.data(), static_cast<jint>(methods.size()));
    check(e, name_ + " natives");
    if (rc != JNI_OK) throw JavaError(name_ + " natives: not registered");
}

void JavaObject::call_void(const std::string& method, const std::vector<JavaArg>& args) const {
    // Tested before any JNI call, because GetObjectClass needs a real object.
    if (!ref_) throw JavaError(label_ + "." + method + ": the object is null");
    JNIEnv* e = env();
    // Uses the object's runtime class, so methods of a subclass are found as well as inherited
    // ones.
    LocalRef<jclass> cls(e, e->GetObjectClass(get()));
    call(e, get(), cls.get(), false, label_, method, args, Result::Void);
}

std::string JavaObject::call_string(const std::string& method, const std::vector<JavaArg>& args) const {
    if (!ref_) throw JavaError(label_ + "." + method + ": the object is null");
    JNIEnv* e = env();
    LocalRef<jclass> cls(e, e->GetObjectClass(get()));
    return call(e, get(), cls.get(), false, label_, method, args, Result::String);
}

// --- reports -------------------------------------------------------------------------------------------

void ReportQueue::push(Report r) {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.reports.push_back(std::move(r));
}

std::vector<Report> ReportQueue::take() {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    // Swaps in an empty list under the lock, so each report is handed out once, in the order it
    // was queued, and the caller works through them without blocking push().
    return std::exchange(q.reports, {});
}

JNINativeMethod send_message_native() {
    return {const_cast<char*>("sendMessage"),
            const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
            reinterpret_cast<void*>(&send_message)};
}

void on_load(JavaVM* v, const std::vector<std::string>& classes, const std::string& player_class) {
    // The order matters: pin() and find() need the JVM, and pinning first lets find() answer from
    // the pins when the player class is among `classes`. A failure throws and skips the steps
    // after it.
    use_vm(v);
    for (auto& c : classes) JavaClass::pin(c);
    if (!player_class.empty()) JavaClass::find(player_class).register_natives({send_message_native()});
}

}  // namespace engine::java
