#pragma once
// The host activity that embeds the game: on the phone the Android activity (reached through the
// Java bridge), on the desktop an overlay host, or none. The game calls host methods by name with
// text arguments; the host's reports come back as messages to a named object, delivered on the main
// thread at the start of the next frame.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/subsystem.h"

namespace engine {

class Engine;

// A host method the activity does not have, or one that failed on the host side.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& what) : std::runtime_error(what) {}
};

// An open line to the running activity. Whoever opened it holds the host's handles until it goes.
class HostActivity {
public:
    virtual ~HostActivity() = default;
    // Calls `method` on the activity; every call is traced. Throws HostError when it fails.
    void call(const std::string& method, const std::vector<std::string>& args = {});

protected:
    virtual void invoke(const std::string& method, const std::vector<std::string>& args) = 0;
};

class Host : public Subsystem {
public:
    // The host installed in the current engine; a host that only logs when none is installed.
    static Host& current();

    // The kind of host, for logs: "jni", "desktop", "none".
    virtual const char* kind() const = 0;
    // Opens the activity. Throws HostError when there is none to open.
    virtual std::unique_ptr<HostActivity> open_activity() = 0;

    // Opens the activity, calls `method`, and releases the activity on every path.
    void call(const std::string& method, const std::vector<std::string>& args = {});
};

// Logs every call and does nothing else (`--host none`, and runs without a host).
class NoneHost final : public Host {
public:
    const char* kind() const override { return "none"; }
    std::unique_ptr<HostActivity> open_activity() override;
};

// "GameVideo1(1)" for logs.
std::string describe_host_call(const std::string& method, const std::vector<std::string>& args);

}  // namespace engine
