#pragma once
// The host of desktop runs: it stands in for the phone's activity so that the game's ads and service
// pages can be seen and played through. The game gives it its contract: which host methods there
// are, what the desktop does for each, and where a rewarded video's report goes. An interstitial is
// a full-screen overlay that the player closes (a click, a touch or Escape); a rewarded video is an
// overlay that counts down and then reports to the contract's object as the phone's host does. What
// reaches an overlay (the click or Escape that closes it) reaches nothing under it.
// Headless runs show nothing: an interstitial is only logged and a rewarded video reports after its
// countdown of unscaled time. The overlays are drawn by the UI (engine/ui/host_overlay.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/host.h"

namespace engine {

class Engine;

// What the desktop does for a host method.
enum class DesktopAction {
    Interstitial,   // shows the overlay until the player closes it
    RewardedVideo,  // counts down, then reports its one argument back
    NoPage,         // the phone opens a page the desktop does not have: logged
    Quit,           // the application quits
};

struct DesktopMethod {
    std::string name;
    DesktopAction action;
    size_t arguments = 0;
};

struct DesktopContract {
    std::vector<DesktopMethod> methods;
    // Where a rewarded video's report goes: a message to this object and method.
    std::string report_object;
    std::string report_method;
};

class DesktopHost final : public Host {
public:
    static constexpr float kRewardedVideoSeconds = 5.0f;  // s of unscaled time before the reward

    DesktopHost(Engine& engine, DesktopContract contract);
    ~DesktopHost() override;

    const char* kind() const override { return "desktop"; }
    std::unique_ptr<HostActivity> open_activity() override;

    bool interstitial_showing() const;
    // Seconds left of the rewarded video playing; nullopt when none plays.
    std::optional<float> video_remaining() const;
    // What the player's close does.
    void close_interstitial();

    void begin_frame() override;

    struct State;

private:
    void take_overlay_input();
    Engine& engine_;
    std::shared_ptr<State> state_;  // shared with open activities, which may outlive the host
};

}  // namespace engine
