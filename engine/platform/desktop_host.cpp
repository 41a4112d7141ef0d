#include "engine/platform/desktop_host.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {

struct DesktopHost::State {
    DesktopContract contract;
    bool interstitial = false;
    std::optional<float> video_left;
    std::string video_kind;
};

namespace {

class DesktopActivity final : public HostActivity {
public:
    explicit DesktopActivity(std::weak_ptr<DesktopHost::State> state) : state_(std::move(state)) {}

protected:
    void invoke(const std::string& method, const std::vector<std::string>& args) override {
        auto state = state_.lock();
        if (!state) throw HostError("the desktop host is gone");
        const std::string call = describe_host_call(method, args);
        const auto& methods = state->contract.methods;
        auto found = std::find_if(methods.begin(), methods.end(), [&](const DesktopMethod& m) { return m.name == method; });
        if (found == methods.end() || found->arguments != args.size()) throw HostError("the desktop host has no method " + call);
        switch (found->action) {
        case DesktopAction::Interstitial:
            if (Application::headless()) {
                log::info("desktop host: interstitial (not shown in a headless run)");
            } else {
                state->interstitial = true;
            }
            break;
        case DesktopAction::RewardedVideo:
            if (state->video_left) {
                log::info("desktop host: a rewarded video is already playing");
                return;
            }
            state->video_left = DesktopHost::kRewardedVideoSeconds;
            state->video_kind = args.empty() ? std::string() : args[0];
            break;
        case DesktopAction::NoPage:
            log::info("desktop host: " + method + " has no page on the desktop");
            break;
        case DesktopAction::Quit:
            Application::quit();
            break;
        }
    }

private:
    std::weak_ptr<DesktopHost::State> state_;
};

}  // namespace

DesktopHost::DesktopHost(Engine& engine, DesktopContract contract) : engine_(engine), state_(std::make_shared<State>()) {
    state_->contract = std::move(contract);
}

DesktopHost::~DesktopHost() = default;

std::unique_ptr<HostActivity> DesktopHost::open_activity() { return std::make_unique<DesktopActivity>(state_); }

bool DesktopHost::interstitial_showing() const { return state_->interstitial; }
std::optional<float> DesktopHost::video_remaining() const { return state_->video_left; }
void DesktopHost::close_interstitial() { state_->interstitial = false; }

// Installed after the devices, the input script and the widgets, the host sees this frame's input
// before anything acts on it.
void DesktopHost::begin_frame() {
    take_overlay_input();
    if (!state_->video_left) return;
    // Unscaled: the video plays on while the game is paused behind it.
    *state_->video_left -= engine_.unscaled_delta_time();
    if (*state_->video_left > 0) return;
    state_->video_left.reset();
    engine_.post_message(state_->contract.report_object, state_->contract.report_method, state_->video_kind);
}

// An overlay on the screen owns the input that reaches it: the Escape or the click that closes the
// interstitial, and any during the video, go no further (the Escape declined the respawn offer
// under the ad, which asked for a new ad; the click pressed the button under it).
void DesktopHost::take_overlay_input() {
    if (Application::headless() || (!state_->interstitial && !state_->video_left)) return;
    Input& input = engine_.input();
    bool close = false;
    if (input.get_key_down(Key::Escape)) {
        input.consume_key(Key::Escape);
        close = true;
    }
    std::vector<int> pressed;
    for (const Pointer& p : input.pointers())
        if (p.pressed) pressed.push_back(p.id);
    for (int id : pressed) input.capture_pointer(id);
    close = close || !pressed.empty();
    if (close && state_->interstitial) close_interstitial();
}

}  // namespace engine
