#pragma once
// The host of desktop runs: it keeps the phone activity's contract so that the game's ads and service
// pages can be seen and played through. An interstitial is a full-screen overlay that the player
// closes (a click, a touch or Escape); a rewarded video is an overlay that counts down and then
// reports the reward to "AndroidObj" as the phone's host does. Headless runs show nothing: an
// interstitial is only logged and a rewarded video reports after its countdown of unscaled time.

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/host.h"

namespace engine {

class Engine;

class DesktopHost final : public Host {
public:
    static constexpr float kRewardedVideoSeconds = 5.0f;  // s of unscaled time before the reward
    static constexpr const char* kReportObject = "AndroidObj";
    static constexpr const char* kReportMethod = "AdSuccessCallBack";

    explicit DesktopHost(Engine& engine);
    ~DesktopHost() override;

    const char* kind() const override { return "desktop"; }
    std::unique_ptr<HostActivity> open_activity() override;

    bool interstitial_showing() const;
    // Seconds left of the rewarded video playing; nullopt when none plays.
    std::optional<float> video_remaining() const;
    // What the player's close does.
    void close_interstitial();

    void begin_frame() override;
    void before_update() override;
    // Inside the immediate GUI's pass (the host is installed after the widgets): the overlays.
    void gui_begin() override;

    struct State;

private:
    Engine& engine_;
    std::shared_ptr<State> state_;  // shared with open activities, which may outlive the host
};

}  // namespace engine
