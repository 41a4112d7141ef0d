#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context through libepoxy. A subsystem: it pumps
// SDL events into Input at the start of each frame and shows the frame in `present` (after every
// other subsystem has drawn; a pending screenshot is read just before the swap).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class Engine;

// Where the window sits on the desktop, in screen coordinates. While fullscreen, the place and size are
// those it goes back to.
struct WindowPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    bool fullscreen = false;
};

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The place for a window on a display whose usable area (without panels and docks) is `usable`:
// the remembered one when given, shrunk and moved as little as needed to lie wholly on the display;
// otherwise the largest 16:9 window of at most 80% of the usable width and height, centred.
WindowPlacement fit_window(const ScreenArea& usable, const std::optional<WindowPlacement>& remembered);

struct WindowOptions {
    std::string title{};
    // Where the window was when the player last closed it; nullopt: fit it to the display.
    std::optional<WindowPlacement> remembered{};
    // Draw into a window no one sees (SDL's off-screen driver, GL through EGL), at 1280x720: a
    // headless run can still save its pictures.
    bool off_screen = false;
    // Exactly this size, centred, when both are set (tests, benchmarks).
    int width = 0, height = 0;
};

class Window final : public Subsystem {
public:
    // Opens a window; nullptr (after saying why, once) when no display or GL context can be had.
    static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options);
    // Exactly this size, centred.
    static std::unique_ptr<Window> open(Engine& engine, const std::string& title, int width = 1280, int height = 720);
    static Window* current();
    ~Window() override;

    SDL_Window* sdl_window() const;
    void* gl_context() const;
    Vec2 window_size() const;    // in screen coordinates (pointer positions use these)
    Vec2 drawable_size() const;  // in pixels (high-DPI)
    void set_fullscreen(bool on);  // F11 toggles it
    bool fullscreen() const;
    bool off_screen() const;
    // Where the window is now, to be remembered for the next start.
    WindowPlacement placement() const;
    // Vsync on (the default) holds the loop at the display's rate, or near 60 Hz where the driver
    // cannot sync; off runs as fast as it can (benchmarks).
    void set_vsync(bool on);
    // Seconds the last present slept to hold 60 frames a second where vsync does not work: time
    // the frame did not need, which a frame-time budget leaves out.
    float paced_seconds() const;

    // Every SDL event is offered to these hooks first (the immediate GUI listens here).
    int add_event_hook(std::function<void(const SDL_Event&)> hook);
    void remove_event_hook(int id);

    // Saves the next presented frame as a PNG; `done` hears whether it worked.
    void request_screenshot(std::string file, std::function<void(bool)> done = {});
    // Keeps a copy of every presented frame so that the last one can be saved when the run ends.
    void keep_last_frame(bool on);
    bool save_last_frame(const std::string& file) const;

    void begin_frame() override;
    void present() override;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (top row first) as a PNG, making the folder if needed, through the checked
// atomic writer; logs the outcome, a failed or short write as an error.
bool write_png(const std::string& file, int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace engine
