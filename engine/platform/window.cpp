/*
 * Opens the game's SDL window with its OpenGL context, feeds SDL events into the engine's Input
 * and shows finished frames. open() builds everything in Window::Impl and undoes its steps when a
 * later one fails, so a caller gets either a working window or nullptr. Each frame, begin_frame()
 * drains the event queue through the hooks and then Impl::handle(), and present() saves wanted
 * pictures before it swaps the buffers. The small mapping functions at the top translate SDL's
 * codes into the engine's own, and codes without a counterpart are dropped. One window can be open
 * at a time, tracked by g_current.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

// Points at the open window without owning it: open() sets it once everything has succeeded, and
// the destructor clears it so that another window can be opened.
Window* g_current = nullptr;

// Scancodes name physical key positions, so the mapping does not change with the keyboard layout.
// The letter, digit and function key ranges are mapped by offset, which needs the matching Key
// values to be consecutive and in the same order: SDL_SCANCODE_C is two after SDL_SCANCODE_A and
// becomes Key::A + 2.
std::optional<Key> key_from_scancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        // SDL places 0 after 9, not before 1, so it falls outside the digit range above and needs
        // its own case.
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // Android's back button
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Apostrophe;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_GRAVE: return Key::Backquote;
        // A key without a counterpart gives nullopt, and handle() then leaves Input untouched.
        default: return std::nullopt;
    }
}

// The face buttons are named by where they sit, not by their letter: SDL's A is the bottom one and
// becomes South. Buttons not listed give nullopt and are ignored by handle().
std::optional<PadButton> pad_button_of(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return std::nullopt;
    }
}

// Only picks the axis; scaling the value and turning the sticks' y direction round happen in
// handle().
std::optional<PadAxis> pad_axis_of(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

// Pixels of the current GL read buffer, top row first.
std::vector<unsigned char> read_pixels(int w, int h) {
    // Widening w first makes the whole product size_t, so a large frame cannot overflow int.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    // Rows are to be written without padding, because the row arithmetic below counts exactly w *
    // 4 bytes for each.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> tmp(row);
    // GL returns the bottom row first, so rows are swapped in pairs from the outside in. With h =
    // 5, rows 0 and 4 and rows 1 and 3 change places, and the middle row stays where it is.
    for (int y = 0; y < h / 2; ++y) {
        unsigned char* a = rgba.data() + row * y;
        unsigned char* b = rgba.data() + row * (h - 1 - y);
        std::copy_n(a, row, tmp.data());
        std::copy_n(b, row, a);
        std::copy_n(tmp.data(), row, b);
    }
    // The frame is opaque whatever the alpha the last draw left behind.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

}  // namespace

bool write_png(const std::string& file, int w, int h, const std::vector<unsigned char>& rgba) {
    std::error_code ec;
    auto parent = std::filesystem::path(file).parent_path();
    // A bare file name has no parent and needs no folder. The error code keeps a failure from
    // throwing; it is not examined here.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Encoded in memory and written through the checked writer: stb's own file writing does not
    // report a failed or short write.
    std::string png;
    // Converts to the plain function pointer stb expects because it captures nothing; the target
    // string travels through the context pointer instead. Appending keeps the result right in
    // however many pieces stb delivers it.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The tests run from left to right: the sizes are known to be positive before they are
    // multiplied, and the buffer is known to hold w * h * 4 bytes before stb reads from it. A 2x2
    // picture needs at least 16 bytes. The last argument is the length of a row in bytes.
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4 ||
        !stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4)) {
        log::error("screenshot '" + file + "' could not be encoded");
        return false;
    }
    std::string error;
    if (!write_file_atomic(file, png, &error)) {
        log::error("screenshot: " + error);
        return false;
    }
    log::info("screenshot saved to " + file);
    return true;
}

// The window's whole state, kept out of the header so that its users need not include SDL. The SDL
// handles in it are raw pointers, released by ~Window() and not by this struct.
struct Window::Impl {
    Engine* engine = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> hooks;
    // Hook ids count up from 1 and are not reused, so 0 is free for a caller to mean no hook.
    int next_hook = 1;
    std::vector<SDL_GameController*> controllers;
    struct Pending {
        std::string file;
        std::function<void(bool)> done;
    };
    // Requests wait here until the next present(), which serves them all from one read of the
    // frame.
    std::vector<Pending> screenshots;
    bool keep_last = false;
    std::vector<unsigned char> last_frame;
    int last_w = 0, last_h = 0;
    bool vsync = true;
    // True only while vsync is switched on and the driver accepted it; present() does its own
    // pacing when vsync is wanted but this is false.
    bool vsync_works = false;
    bool off_screen = false;
    WindowPlacement windowed;  // the last place and size while not fullscreen
    // The earliest time the next paced frame may be shown. It starts at the clock's epoch, so the
    // first frame does not wait.
    std::chrono::steady_clock::time_point next_present{};
    float paced = 0;

    // Records that the sensor subsystem was started, which can be so even when no accelerometer
    // was found; the destructor needs it to shut down just what was started.
    bool sensors = false;
    SDL_Sensor* accelerometer = nullptr;
    // Stays -1 until a sensor is opened, and handle() compares it with the sensor each update
    // comes from.
    SDL_SensorID accelerometer_id = -1;

    void handle(const SDL_Event& ev, Window& self);
    // Takes a device index, which shifts as devices come and go. Handles are therefore compared by
    // instance id, which stays with a device for as long as it is connected.
    void open_controller(int index) {
        if (!SDL_IsGameController(index)) return;
        // A pad already open announces itself again when the window opens; one handle is enough.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        for (auto* c : controllers)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
        if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
            controllers.push_back(c);
            const char* name = SDL_GameControllerName(c);
            log::info(std::string("game controller connected: ") + (name ? name : "unnamed"));
        }
    }
    // The device's own accelerometer, where it has one (tablets, phones): it steers in tilt mode.
    void open_accelerometer() {
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
        sensors = true;
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
            if ((accelerometer = SDL_SensorOpen(i))) {
                accelerometer_id = SDL_SensorGetInstanceID(accelerometer);
                log::info("accelerometer found: tilt steering reads it");
                return;
            }
        }
    }
};

WindowPlacement fit_window(const ScreenArea& usable, const std::optional<WindowPlacement>& remembered) {
    // At least 1 in each direction, so that the sizes and clamps below stay valid for an empty
    // area.
    const int uw = std::max(usable.width, 1), uh = std::max(usable.height, 1);
    WindowPlacement p;
    if (remembered && remembered->width > 0 && remembered->height > 0) {
        p = *remembered;
        // The size is cut before the position is clamped, as this keeps the upper limit from
        // falling below the lower one. On a 1920 wide area, a 1600 wide window remembered at x =
        // 500 moves to x = 320, its right edge on the area's edge.
        p.width = std::min(p.width, uw);
        p.height = std::min(p.height, uh);
        p.x = std::clamp(p.x, usable.x, usable.x + uw - p.width);
        p.y = std::clamp(p.y, usable.y, usable.y + uh - p.height);
        return p;
    }
    // On 1920x1080 the limits are 1536 and 864, and the window gets 1536x864 at (192, 108). On an
    // upright 1080x1920 area the limits are 864 and 1536, so the width decides and the window
    // becomes 864x486.
    const int max_w = uw * 4 / 5, max_h = uh * 4 / 5;
    p.width = std::max(1, std::min(max_w, max_h * 16 / 9));
    p.height = std::max(1, std::min(max_h, p.width * 9 / 16));
    p.x = usable.x + (uw - p.width) / 2;
    p.y = usable.y + (uh - p.height) / 2;
    return p;
}

namespace {

// The usable area of the display that holds the middle of `p`, or of the first display.
ScreenArea usable_area(const std::optional<WindowPlacement>& p) {
    int display = 0;
    if (p) {
        // The middle decides which display counts, so a window that overhangs a neighbouring
        // display stays with the one that holds its centre. If no display holds it, as after a
        // monitor was unplugged, the first one is used.
        SDL_Point middle{p->x + p->width / 2, p->y + p->height / 2};
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&middle, &r)) display = i;
        }
    }
    // The starting values remain as a last resort when SDL can give neither the usable area nor
    // the full bounds.
    SDL_Rect r{0, 0, 1280, 720};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) SDL_GetDisplayBounds(display, &r);
    return {r.x, r.y, r.w, r.h};
}

}  // namespace

// Forwards to the general form with no remembered place, so a positive width and height are used
// exactly as given.
std::unique_ptr<Window> Window::open(Engine& engine, const std::string& title, int width, int height) {
    return open(engine, WindowOptions{.title = title, .width = width, .height = height});
}

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options) {
    const std::string& title = options.title;
    auto fail = [](const std::string& why) {
        log::warning("window: " + why);
        return std::unique_ptr<Window>();
    };
    if (g_current) return fail("a window is already open");
    // The game's own loop decides when to quit; SDL should not install signal handlers over ours.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keeps SDL from inventing mouse events for touches and touches for the mouse; otherwise one
    // press would reach Input twice, under two pointer ids.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL picks its driver while the video subsystem starts, so the hint has to be set before
    // that. It is reset straight afterwards, also on failure, so that a later start is not pushed
    // off screen as well.
    if (options.off_screen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (options.off_screen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!video) return fail(std::string("no video device (") + SDL_GetError() + ")");
    // SDL falls back to drawing off screen when there is no display; nobody would see that window.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // A driver named in SDL_VIDEODRIVER counts as a deliberate choice and is let through, as is a
    // request for an off-screen window.
    if ((driver == "offscreen" || driver == "dummy") && !options.off_screen && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("no display to open a window on (DISPLAY=") + (display ? display : "") + ")");
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    WindowPlacement place;
    // Three ways to a place: a fixed 1280x720 off screen, an exact size centred on the first
    // display, or a fit to the display that prefers the remembered place. Centring 1280 on a 1920
    // wide area that starts at 0 gives x = 320.
    if (options.off_screen) {
        place = {0, 0, 1280, 720, false};
    } else if (options.width > 0 && options.height > 0) {
        const ScreenArea usable = usable_area(std::nullopt);
        place = {usable.x + (usable.width - options.width) / 2, usable.y + (usable.height - options.height) / 2,
                 options.width, options.height, false};
    } else {
        place = fit_window(usable_area(options.remembered), options.remembered);
    }
    auto impl = std::make_unique<Impl>();
    impl->engine = &engine;
    impl->off_screen = options.off_screen;
    impl->windowed = place;
    // This record is about the windowed state only; placement() fills in the flag from the live
    // window.
    impl->windowed.fullscreen = false;
    impl->window = SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        // The message is built before the clean-up, since further SDL calls may replace the error
        // text.
        std::string why = std::string("cannot create a window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO);
        return fail(why);
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    // Creating the context also makes it current, which epoxy needs to read its version. That
    // version is major * 10 + minor, so 33 stands for 3.3.
    if (!impl->context || epoxy_gl_version() < 33) {
        std::string why = impl->context ? "OpenGL 3.3 is not available" : std::string("no OpenGL context (") + SDL_GetError() + ")";
        if (impl->context) SDL_GL_DeleteContext(impl->context);
        SDL_DestroyWindow(impl->window);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO);
        return fail(why);
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // The swap interval belongs to the current context, so this has to follow the call that makes
    // it current.
    impl->vsync_works = SDL_GL_SetSwapInterval(1) == 0;
    // Pads that are already plugged in are opened here; later ones arrive as events in handle().
    for (int i = 0; i < SDL_NumJoysticks(); ++i) impl->open_controller(i);
    impl->open_accelerometer();
    // The window is created at its windowed place first and only then switched, so that leaving
    // fullscreen has a place and size to return to. A failed switch leaves it windowed and is only
    // logged.
    if (place.fullscreen && SDL_SetWindowFullscreen(impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::warning(std::string("window: fullscreen could not be switched (") + SDL_GetError() + ")");

    log::info(std::string("window: ") + std::to_string(place.width) + "x" + std::to_string(place.height) +
              (options.off_screen ? " off screen" : "") + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    g_current = w.get();
    return w;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Devices are closed before the subsystems they belong to, and the context goes before its window.
// The subsystems started in open() are shut down last.
Window::~Window() {
    if (g_current == this) g_current = nullptr;
    for (auto* c : impl_->controllers) SDL_GameControllerClose(c);
    if (impl_->accelerometer) SDL_SensorClose(impl_->accelerometer);
    if (impl_->sensors) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO);
}

Window* Window::current() { return g_current; }
SDL_Window* Window::sdl_window() const { return impl_->window; }
void* Window::gl_context() const { return impl_->context; }

Vec2 Window::window_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::warning(std::string("window: fullscreen could not be switched (") + SDL_GetError() + ")");
}

// The desktop fullscreen flag shares a bit with SDL's plain fullscreen flag, so testing for
// non-zero recognises both kinds.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

bool Window::off_screen() const { return impl_->off_screen; }

// Combines the last windowed rectangle with the present mode, so a window closed in fullscreen is
// remembered with the size it would go back to.
WindowPlacement Window::placement() const {
    WindowPlacement p = impl_->windowed;
    p.fullscreen = fullscreen();
    return p;
}

float Window::paced_seconds() const { return impl_->paced; }

void Window::set_vsync(bool on) {
    impl_->vsync = on;
    // The trailing "&& on" matters: switching vsync off successfully must not count as vsync
    // working.
    impl_->vsync_works = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
}

int Window::add_event_hook(std::function<void(const SDL_Event&)> hook) {
    int id = impl_->next_hook++;
    impl_->hooks.emplace_back(id, std::move(hook));
    return id;
}

void Window::remove_event_hook(int id) {
    // An unknown id, or one already removed, matches nothing and is harmless.
    std::erase_if(impl_->hooks, [id](auto& h) { return h.first == id; });
}

void Window::request_screenshot(std::string file, std::function<void(bool)> done) {
    impl_->screenshots.push_back({std::move(file), std::move(done)});
}

void Window::keep_last_frame(bool on) {
    impl_->keep_last = on;
    // Dropping the kept picture makes save_last_frame() report that there is no frame instead of
    // writing a stale one.
    if (!on) impl_->last_frame.clear();
}

bool Window::save_last_frame(const std::string& file) const {
    if (impl_->last_frame.empty()) {
        log::error("screenshot '" + file + "': no frame has been drawn");
        return false;
    }
    return write_png(file, impl_->last_w, impl_->last_h, impl_->last_frame);
}

void Window::Impl::handle(const SDL_Event& ev, Window& self) {
    Input& in = engine->input();
    switch (ev.type) {
        case SDL_QUIT: Application::quit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = ev.type == SDL_KEYDOWN;
            // Key repeats are skipped, or holding F11 would flip the mode again and again. The key
            // still goes on to Input like the others.
            if (down && !ev.key.repeat && ev.key.keysym.scancode == SDL_SCANCODE_F11) self.set_fullscreen(!self.fullscreen());
            if (auto k = key_from_scancode(ev.key.keysym.scancode)) in.set_key(*k, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            // The mouse is pointer -1, and only its left button presses. Events that SDL made up
            // from a touch are left out, because the finger cases handle the touch itself.
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                in.pointer_down(-1, {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                in.pointer_up(-1, {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID)
                in.pointer_move(-1, {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            Vec2 size = self.window_size();
            // SDL gives finger positions as fractions of the window, while pointers use screen
            // coordinates. In a 1280x720 window, (0.5, 0.25) becomes (640, 180).
            Vec2 pos{ev.tfinger.x * size.x, ev.tfinger.y * size.y};
            // Finger ids are small per touch device; keep them clear of the mouse's -1.
            int id = static_cast<int>(ev.tfinger.fingerId & 0x3fffffff);
            if (ev.type == SDL_FINGERDOWN) in.pointer_down(id, pos);
            else if (ev.type == SDL_FINGERUP) in.pointer_up(id, pos);
            else in.pointer_move(id, pos);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // The precise value keeps fractions of a notch from touchpads and smooth wheels. A
            // system with reversed scrolling marks its events as flipped, and the sign is turned
            // back here.
            float notches = ev.wheel.preciseY;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (ev.wheel.which != SDL_TOUCH_MOUSEID) in.add_scroll(notches);
            break;
        }
        // In this event "which" is a device index, as open_controller() expects; in the removal
        // event below it is an instance id.
        case SDL_CONTROLLERDEVICEADDED: open_controller(ev.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // The handle is closed inside the test that removes it from the list, so no closed pad
            // stays behind for the destructor to close again. A device that was not opened here
            // matches nothing.
            std::erase_if(controllers, [&](SDL_GameController* c) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != ev.cdevice.which) return false;
                SDL_GameControllerClose(c);
                log::info("game controller disconnected");
                // What the pad held lets go; another pad still connected speaks again when moved.
                in.release_pad();
                return true;
            });
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (auto a = pad_axis_of(ev.caxis.axis)) {
                // The raw range is uneven, from -32768 to 32767, so full negative travel would
                // come out slightly beyond -1 and is clamped. A stick pushed fully up reads about
                // -1 here and becomes about 1 after the change of sign; triggers keep theirs.
                float v = std::max(-1.0f, ev.caxis.value / 32767.0f);
                // SDL's sticks point down for positive y; ours point up.
                if (*a == PadAxis::LeftY || *a == PadAxis::RightY) v = -v;
                in.set_pad_axis(*a, v);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = pad_button_of(ev.cbutton.button)) in.set_pad_button(*b, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_SENSORUPDATE:
            // A device lying on its back reads about 9.81 on z, which reaches Input as about -1.
            if (ev.sensor.which == accelerometer_id) {
                // SDL measures m/s² with gravity reading upwards; the game's tilt is in g, along gravity.
                in.set_acceleration(Vec3{-ev.sensor.data[0], -ev.sensor.data[1], -ev.sensor.data[2]} / SDL_STANDARD_GRAVITY,
                                    true);
            }
            break;
        case SDL_WINDOWEVENT:
            // Keys held while the window lost focus would never see their release.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                in.release_all();
                in.lose_focus();
            }
            // Fullscreen and maximised sizes are not the ones to come back to.
            if ((ev.window.event == SDL_WINDOWEVENT_MOVED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) == 0) {
                // Kept up to date with every move and resize, because the windowed rectangle can
                // no longer be asked for once the window is fullscreen.
                SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
                SDL_GetWindowSize(window, &windowed.width, &windowed.height);
            }
            break;
        default: break;
    }
}

void Window::begin_frame() {
    SDL_Event ev;
    // Empties the queue, so the events that have arrived are in Input before the frame goes on.
    while (SDL_PollEvent(&ev)) {
        // Hooks run before handle() for each event and return nothing, so they can watch an event
        // but not hold it back.
        for (size_t i = 0; i < impl_->hooks.size(); ++i) impl_->hooks[i].second(ev);
        impl_->handle(ev, *this);
    }
}

void Window::present() {
    Vec2 size = drawable_size();
    int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    // Reading pixels back makes the processor wait for the graphics card, so it is done only when
    // someone wants the picture.
    if (!impl_->screenshots.empty() || impl_->keep_last) {
        // Drawing may have left another framebuffer bound. The window's back buffer is read before
        // the swap, since its contents are undefined afterwards.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        auto pixels = read_pixels(w, h);
        // The list is emptied before the callbacks run, so a callback that asks for another
        // screenshot gets the next frame and does not disturb this loop.
        for (auto& s : std::exchange(impl_->screenshots, {})) {
            bool ok = write_png(s.file, w, h, pixels);
            if (s.done) s.done(ok);
        }
        if (impl_->keep_last) {
            // The pixels are moved, not copied, which is why this comes after the requested files
            // are written.
            impl_->last_frame = std::move(pixels);
            impl_->last_w = w;
            impl_->last_h = h;
        }
    }
    SDL_GL_SwapWindow(impl_->window);
    // Without vsync the loop would spin as fast as it can; hold it near 60 frames a second.
    impl_->paced = 0;
    if (impl_->vsync && !impl_->vsync_works) {
        using clock = std::chrono::steady_clock;
        auto now = clock::now();
        if (impl_->next_present > now) {
            // The planned wait, not a measured one. If the frame is ready at 10 ms and due at 16.7
            // ms, paced becomes about 0.0067 seconds.
            impl_->paced = std::chrono::duration<float>(impl_->next_present - now).count();
            std::this_thread::sleep_until(impl_->next_present);
        }
        // A frame in time keeps the rhythm: due at 16.7 ms, the next is due at 33.3 ms. A late one
        // restarts from now: done at 20 ms, the next is due at 36.7 ms, so lost time is not made
        // up with a burst of fast frames.
        impl_->next_present = std::max(now, impl_->next_present) + std::chrono::microseconds(16667);
    }
}

}  // namespace engine
