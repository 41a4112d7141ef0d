/*
 * Turns a button press into a free file name and a request to the window. update() calls
 * Capture(), which gets a name from next_file(), reserves it in a set shared by all instances and
 * passes it to the window, whose callback releases it. Without the reservation, two requests made
 * before the first file exists would get the same name.
 */
#include "engine/render/screenshot_capture.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/platform/window.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ScreenshotCapture) {
    type.field("folder", &ScreenshotCapture::folder)
        .field("naming", &ScreenshotCapture::naming)
        .field("prefix", &ScreenshotCapture::prefix);
}

namespace {
// Names handed out but not yet written (the frame is saved when it is presented).
std::set<std::string>& reserved() {
    static std::set<std::string> names;
    return names;
}
}  // namespace

std::string ScreenshotCapture::next_file(std::time_t now) const {
    std::filesystem::path dir(folder.empty() ? "." : folder);
    std::string stamp;
    if (naming == Naming::dated) {
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
        stamp = prefix + "-" + text;
    }
    // Counts from 1 on each call, so gaps are filled first: with numbers 0001 and 0003 taken, the
    // result is 0002.
    for (int n = 1;; ++n) {
        char name[32];
        std::string file_name;
        if (naming == Naming::dated) {
            file_name = stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".png";
        } else {
            // Four digits is a minimum width, so 10000 is written in full.
            std::snprintf(name, sizeof name, "-%04d.png", n);
            file_name = prefix + name;
        }
        auto file = (dir / file_name).string();
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) && !reserved().count(file)) return file;
    }
}

bool ScreenshotCapture::Capture() {
    Window* w = Window::current();
    if (!w) {
        if (!told_headless_) log::info("screenshot: no window, nothing to capture");
        told_headless_ = true;
        return false;
    }
    std::string file = next_file();
    reserved().insert(file);
    // The callback holds its own copy of the name because it can run after this function returns.
    // Reserving comes first, so even a callback run at once finds the name to erase.
    w->request_screenshot(file, [file](bool) { reserved().erase(file); });
    return true;
}

void ScreenshotCapture::update() {
    if (Engine::current().input().get_button_down("Screenshot")) Capture();
}

}  // namespace engine
