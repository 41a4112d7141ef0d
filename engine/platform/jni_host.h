#pragma once
// The phone's host: the Android activity, reached through the Java bridge. The activity registers
// itself in the player class's static field "currentActivity"; its reports arrive through the player
// class's native `sendMessage` and are delivered to their objects at the start of the next frame.

#include <string>

#include "engine/platform/host.h"

namespace engine {

class Engine;

class JniHost final : public Host {
public:
    static constexpr const char* kPlayerClass = "com/motocourse/host/MotoCoursePlayer";
    static constexpr const char* kActivityField = "currentActivity";
    static constexpr const char* kActivityType = "Ljava/lang/Object;";

    // Needs the process's JVM with the player class on its class path; pins the class (unless the
    // library's JNI_OnLoad already did) and binds the report method. Throws HostError when either is
    // missing.
    explicit JniHost(Engine& engine, std::string player_class = kPlayerClass);

    const char* kind() const override { return "jni"; }
    // Takes fresh handles on the pinned player class and its current activity. Throws HostError
    // when no activity is registered.
    std::unique_ptr<HostActivity> open_activity() override;

    // Reports that came in since the last frame go to their objects now.
    void begin_frame() override;

private:
    Engine& engine_;
    std::string player_class_;
};

}  // namespace engine
