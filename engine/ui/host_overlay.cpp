/*
 * Checks on each GUI pass whether the desktop host has an ad up and, if so, draws one window with
 * a title and a hint over everything drawn so far. A video with time left takes precedence over an
 * interstitial, because its text is chosen first.
 */
#include "engine/ui/host_overlay.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/platform/desktop_host.h"
#include "engine/ui/gui.h"

namespace engine {

void HostOverlay::gui_begin() {
    if (Application::headless()) return;
    const DesktopHost* host = engine_.subsystem<DesktopHost>();
    if (!host) return;
    const std::optional<float> video = host->video_remaining();
    if (!host->interstitial_showing() && !video) return;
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
        // Rounded up, so 4.2 seconds left reads 5 and the count stays at 1 until the time runs
        // out.
        hint = "The reward comes in " + std::to_string(static_cast<int>(std::ceil(*video))) + " s";
    } else {
        title = "Advertisement";
        hint = "Click, touch or press Escape to close";
    }
    // The tint is shared by all GUI code: white keeps an earlier tint off the card, and the old
    // value goes back afterwards.
    const Color was = GUI::color;
    GUI::color = {1, 1, 1, 1};
    GUI::Window(0x4D43484F, everything, [&](int) {
        GUI::Label({60, 60, 1000, 60}, title, big);
        GUI::Label({60, 130, 1000, 40}, hint, small);
    });
    GUI::color = was;
}

}  // namespace engine
