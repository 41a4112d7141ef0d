// The desktop host's ad overlays in a real window.

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/platform/desktop_host.h"
#include "engine/render/render_scene.h"
#include "engine/ui/host_overlay.h"
#include "engine/ui/ui_system.h"

// The GL driver keeps some memory for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libLLVM\nleak:libdbus\nleak:swrast_dri\n"; }

namespace {

using render_test::Image;

// True only if all the sampled patches, the middle and three near the corners, look like the
// overlay; one patch of sky is enough to say no.
bool covered(const Image& im) {
    // The overlay is the GUI's dark grey window over the whole picture; the sky behind is light blue.
    for (auto [x, y] : {std::pair{0.1f, 0.9f}, {0.5f, 0.5f}, {0.9f, 0.1f}, {0.9f, 0.9f}}) {
        // Averages a small square, so a single odd pixel or a letter edge decides little.
        engine::Vec3 c = im.mean(x - 0.02f, y - 0.02f, x + 0.02f, y + 0.02f);
        // Too much blue means sky. Red and blue further apart than 0.05 means a tint, not grey.
        if (c.z > 0.3f || std::abs(c.x - c.z) > 0.05f) return false;
    }
    return true;
}

}  // namespace

TEST(DesktopHostOverlay, AdsCoverTheGameUntilClosedOrPlayed) {
    render_test::WindowedEngine w;
    REQUIRE_WINDOW(w);
    engine::Engine& e = w.engine();
    // The flag belongs to the whole process, so it is put back on the skip path and at the end.
    const bool was_headless = engine::Application::headless();
    // The host shows no interstitial in a headless run, so the flag has to be off before the calls
    // below.
    engine::Application::set_headless(false);
    auto& ui = static_cast<engine::UiSystem&>(e.add_subsystem(std::make_unique<engine::UiSystem>(e)));
    const engine::DesktopContract contract{
        .methods = {{"ChaPing", engine::DesktopAction::Interstitial}, {"GameVideo1", engine::DesktopAction::RewardedVideo, 1}},
        .report_object = "AndroidObj",
        .report_method = "AdSuccessCallBack",
    };
    auto& host = static_cast<engine::DesktopHost&>(e.add_subsystem(std::make_unique<engine::DesktopHost>(e, contract)));
    e.add_subsystem(std::make_unique<engine::HostOverlay>(e));
    render_test::camera(e, {0, 2, -5}, {0, 2, 0});
    w.frames(1);
    // Asked only after a frame has run.
    if (!ui.drawing()) {
        engine::Application::set_headless(was_headless);
        GTEST_SKIP() << "the immediate GUI does not draw into the window in this build";
    }

    // Shows that the check can say no; without it the positive checks below would prove little.
    EXPECT_FALSE(covered(w.shot("before_ad.png")));
    host.call("ChaPing");
    EXPECT_TRUE(covered(w.shot("interstitial.png")));
    host.close_interstitial();
    EXPECT_FALSE(covered(w.shot("closed.png")));

    host.call("GameVideo1", {"1"});
    EXPECT_TRUE(covered(w.shot("video.png")));
    // The video's length in frames at 60 per second, and two more so that the last picture is
    // drawn without it.
    w.frames(static_cast<int>(engine::DesktopHost::kRewardedVideoSeconds * 60) + 2);
    EXPECT_FALSE(covered(w.shot("video_done.png")));
    engine::Application::set_headless(was_headless);
}
