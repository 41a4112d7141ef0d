#pragma once
// What a game asks of the application around it: quitting, opening a web page, keeping the screen
// awake.

#include <string>

#include "engine/core/math.h"

namespace engine {

struct Application {
    static void quit();
    static bool quit_requested();
    static void clear_quit();  // tests
    // Opens http(s) addresses only, in the desktop's browser; anything else is refused and logged.
    static void open_url(const std::string& url);
    static constexpr int kNeverSleep = -1;
    static void set_sleep_timeout(int timeout);
    static int sleep_timeout();
    // Headless or windowed: windowed runs show pictures and play sound.
    static bool headless();
    static void set_headless(bool headless);
    // The screen when there is no window: the widgets fill it and pointers land on it. A phone that
    // runs the game without a window of ours gives its own; otherwise a virtual 1280x720.
    static constexpr Vec2 kDefaultScreen{1280, 720};
    static Vec2 screen_size();
    static void set_screen_size(Vec2 size);
};

}  // namespace engine
