/*
 * Connects the engine to a running Android activity in both directions. Outward, open_activity()
 * reads the activity from the player class's static field and wraps it in a JniActivity, whose
 * invoke() turns string arguments into Java ones for a void method call. Inward, the constructor
 * binds the native report method, and begin_frame() posts the queued reports to the engine.
 */
#include "engine/platform/jni_host.h"

#include "engine/core/engine.h"
#include "engine/platform/java_bridge.h"

namespace engine {

namespace {
class JniActivity final : public HostActivity {
public:
    JniActivity(java::JavaClass jc, java::JavaObject jo) : jc_(std::move(jc)), jo_(std::move(jo)) {}

protected:
    void invoke(const std::string& method, const std::vector<std::string>& args) override {
        std::vector<java::JavaArg> java_args(args.begin(), args.end());
        jo_.call_void(method, java_args);
    }

private:
    java::JavaClass jc_;   // the player class, held while the activity is
    java::JavaObject jo_;  // the running activity
};
}  // namespace

JniHost::JniHost(Engine& engine, std::string player_class)
    : engine_(engine), player_class_(std::move(player_class)) {
    java::JavaClass::pin(player_class_);
    java::JavaClass::find(player_class_).register_natives({java::send_message_native()});
}

std::unique_ptr<HostActivity> JniHost::open_activity() {
    java::JavaClass jc = java::JavaClass::find(player_class_);
    // The field is read on each call, so an activity registered later is picked up by the next
    // open_activity().
    java::JavaObject jo = jc.static_object_field(kActivityField, kActivityType);
    if (!jo) throw HostError(player_class_ + "." + kActivityField + " holds no activity");
    return std::make_unique<JniActivity>(std::move(jc), std::move(jo));
}

void JniHost::begin_frame() {
    for (auto& r : java::ReportQueue::take()) engine_.post_message(std::move(r.object), std::move(r.method), r.arg);
}

}  // namespace engine
