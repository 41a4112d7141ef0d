#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context through libepoxy. A subsystem: it pumps
// SDL events into Input at the start of each frame and shows the frame in `present` (after every
// other subsystem has drawn; a pending screenshot is read just before the swap).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class Engine;

class Window final : public Subsystem {
public:
    // Opens a window; nullptr (after saying why, once) when no display or GL context can be had.
    static std::unique_ptr<Window> open(Engine& engine, const std::string& title, int width = 1280, int height = 720);
    static Window* current();
    ~Window() override;

    SDL_Window* sdl_window() const;
    void* gl_context() const;
    Vec2 window_size() const;    // in screen coordinates (pointer positions use these)
    Vec2 drawable_size() const;  // in pixels (high-DPI)
    void set_fullscreen(bool on);  // F11 toggles it
    bool fullscreen() const;
    // Vsync on (the default) holds the loop at the display's rate, or near 60 Hz where the driver
    // cannot sync; off runs as fast as it can (benchmarks).
    void set_vsync(bool on);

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
