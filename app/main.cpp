// motocourse: the game, from the menu or from any scene, in a window or headless.

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/options.h"
#include "app/session.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::parse_options(argc, argv, &error);
    if (!options) {
        if (error.empty()) return 0;
        std::fprintf(stderr, "motocourse: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    auto said = [](const std::string& why, int code) {
        if (!why.empty()) std::fprintf(stderr, "motocourse: %s\n", why.c_str());
        return code;
    };

    app::Platform platform;
    platform.content_roots = {MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT};
    int code = 0;
    auto session = app::Session::start(*options, std::move(platform), &code, &error);
    if (!session) return said(error, code);
    // Headless (asked for, or for want of a display) at real time: held to 60 frames a second.
    const bool paced = session->options().headless && !session->options().fps;

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!session->finished()) {
        auto now = clock::now();
        session->frame(std::chrono::duration<float>(now - last).count());
        last = now;
        if (paced) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }
    code = session->finish();
    return said(session->error(), code);
}
