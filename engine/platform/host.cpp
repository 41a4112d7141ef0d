#include "engine/platform/host.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {

std::string describe_host_call(const std::string& method, const std::vector<std::string>& args) {
    std::string s = method + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
    return s + ")";
}

void HostActivity::call(const std::string& method, const std::vector<std::string>& args) {
    // Traced before invoke, so a call that throws is in the trace too. Without an engine or a
    // trace the call still goes through.
    if (Engine* e = Engine::current_or_null(); e && e->trace()) e->trace()->host(method, args);
    invoke(method, args);
}

Host& Host::current() {
    if (Engine* e = Engine::current_or_null())
        if (Host* h = e->subsystem<Host>()) return *h;
    // Reached both without an engine and with an engine that has no host.
    static NoneHost fallback;
    return fallback;
}

void Host::call(const std::string& method, const std::vector<std::string>& args) {
    // The activity is released when it leaves this scope, also when the call throws.
    std::unique_ptr<HostActivity> activity = open_activity();
    activity->call(method, args);
}

namespace {
class NoneActivity final : public HostActivity {
protected:
    void invoke(const std::string& method, const std::vector<std::string>& args) override {
        log::info("no host: " + describe_host_call(method, args) + " ignored");
    }
};
}  // namespace

std::unique_ptr<HostActivity> NoneHost::open_activity() { return std::make_unique<NoneActivity>(); }

}  // namespace engine
