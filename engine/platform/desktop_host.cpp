#include "engine/platform/desktop_host.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/input.h"
#include "engine/ui/gui.h"

namespace engine {

struct DesktopHost::State {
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
        auto expect_args = [&](size_t n) {
            if (args.size() != n) throw HostError("the desktop host has no method " + call);
        };
        if (method == "chaping" || method == "ChaPing") {
            expect_args(0);
            if (Application::headless()) {
                log::info("desktop host: interstitial (not shown in a headless run)");
            } else {
                state->interstitial = true;
            }
        } else if (method == "GameVideo1") {
            expect_args(1);
            if (state->video_left) {
                log::info("desktop host: a rewarded video is already playing");
                return;
            }
            state->video_left = DesktopHost::kRewardedVideoSeconds;
            state->video_kind = args[0];
        } else if (method == "KeFu" || method == "MoreGame" || method == "Hide") {
            expect_args(0);
            log::info("desktop host: " + method + " has no page on the desktop");
        } else if (method == "QuitGame") {
            expect_args(0);
            Application::quit();
        } else {
            throw HostError("the desktop host has no method " + call);
        }
    }

private:
    std::weak_ptr<DesktopHost::State> state_;
};

}  // namespace

DesktopHost::DesktopHost(Engine& engine) : engine_(engine), state_(std::make_shared<State>()) {}

DesktopHost::~DesktopHost() = default;

std::unique_ptr<HostActivity> DesktopHost::open_activity() { return std::make_unique<DesktopActivity>(state_); }

bool DesktopHost::interstitial_showing() const { return state_->interstitial; }
std::optional<float> DesktopHost::video_remaining() const { return state_->video_left; }
void DesktopHost::close_interstitial() { state_->interstitial = false; }

void DesktopHost::begin_frame() {
    if (!state_->video_left) return;
    // Unscaled: the video plays on while the game is paused behind it.
    *state_->video_left -= engine_.unscaled_delta_time();
    if (*state_->video_left > 0) return;
    state_->video_left.reset();
    engine_.post_message(kReportObject, kReportMethod, state_->video_kind);
}

void DesktopHost::before_update() {
    if (!state_->interstitial) return;
    Input& input = engine_.input();
    bool close = input.get_key_down(Key::Escape);
    for (const Pointer& p : input.pointers()) close = close || p.pressed;
    if (close) close_interstitial();
}

void DesktopHost::gui_begin() {
    if (Application::headless()) return;
    const bool video = state_->video_left.has_value();
    if (!state_->interstitial && !video) return;
    // Larger than any screen: the overlay covers the game whatever the window's size.
    const Vec4 everything{0, 0, 16384, 16384};
    GuiStyle big = GUI::skin().label;
    big.fontSize = 36;
    big.bold = true;
    GuiStyle small = GUI::skin().label;
    small.fontSize = 20;
    std::string title, hint;
    if (video) {
        title = "Rewarded video";
        hint = "The reward comes in " + std::to_string(static_cast<int>(std::ceil(*state_->video_left))) + " s";
    } else {
        title = "Advertisement";
        hint = "Click, touch or press Escape to close";
    }
    const Color was = GUI::color;
    GUI::color = {1, 1, 1, 1};
    GUI::Window(0x4D43484F, everything, [&](int) {
        GUI::Label({60, 60, 1000, 60}, title, big);
        GUI::Label({60, 130, 1000, 40}, hint, small);
    });
    GUI::color = was;
}

}  // namespace engine
