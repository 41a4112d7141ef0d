#include "app/subsystems.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "app/startup.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/application.h"
#include "engine/platform/desktop_config.h"
#include "engine/platform/desktop_host.h"
#include "engine/platform/host.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/host_overlay.h"
#include "engine/ui/ui_system.h"
#include "game/host/desktop_contract.h"

namespace app {

namespace {

constexpr const char* kTitle = "Moto Course";

std::optional<engine::WindowPlacement> remembered_window() {
    const auto& w = engine::DesktopConfig::user().section("window");
    if (!w.is_object()) return std::nullopt;
    try {
        engine::WindowPlacement p{w.at("x").get<int>(), w.at("y").get<int>(), w.at("width").get<int>(),
                                  w.at("height").get<int>(), w.value("fullscreen", false)};
        if (p.width > 0 && p.height > 0) return p;
    } catch (const nlohmann::json::exception&) {
    }
    engine::log::warning("settings: the remembered window is not a place and a size; the window fits the display");
    return std::nullopt;
}

// The game's own font comes with its data; the system's copy stands in for a data folder without one.
engine::UiFonts fonts_in(const std::filesystem::path& data) {
    engine::UiFonts fonts;
    std::error_code ec;
    if (std::filesystem::exists(data / "fonts" / "DejaVuSans.ttf", ec)) fonts.regular = data / "fonts" / "DejaVuSans.ttf";
    if (std::filesystem::exists(data / "fonts" / "DejaVuSans-Bold.ttf", ec)) fonts.bold = data / "fonts" / "DejaVuSans-Bold.ttf";
    if (std::filesystem::exists(data / "fonts" / "wqy-microhei.ttc", ec)) fonts.fallback = data / "fonts" / "wqy-microhei.ttc";
    return fonts;
}

}  // namespace

bool install_subsystems(engine::Engine& engine, Options& options, const std::filesystem::path& data,
                        const Platform& platform) {
    if (platform.input) engine.add_subsystem(platform.input(engine));
    std::unique_ptr<engine::Window> window;
    if (!options.headless && !platform.windowless) {
        window = engine::Window::open(engine, engine::WindowOptions{.title = kTitle, .remembered = remembered_window()});
        if (!window && options.frames == 0) {
            const char* display = std::getenv("DISPLAY");
            platform.tell(std::string("no display to open a window on (DISPLAY=") + (display ? display : "") +
                "): nothing would show; give --headless to play without a window");
            return false;
        }
        if (!window) {
            engine::log::warning("no display: running headless");
            options.headless = true;
        }
    }
    // A headless run draws off screen only when it has a picture to save.
    if (!window && !options.screenshot.empty()) {
        window = engine::Window::open(engine, engine::WindowOptions{.title = kTitle, .off_screen = true});
        if (!window) {
            platform.tell("--screenshot " + options.screenshot + ": no display and no off-screen renderer, so there is no picture to save");
            return false;
        }
    }
    engine::Application::set_headless(options.headless || platform.windowless);
    // The window first: it pumps the devices before anything reads input, and shows the frame last.
    if (window) {
        engine::Window& w = *window;
        if (!options.screenshot.empty()) w.keep_last_frame(true);
        if (options.no_vsync) w.set_vsync(false);
        engine.add_subsystem(std::move(window));
        auto& renderer = static_cast<engine::Renderer&>(engine.add_subsystem(std::make_unique<engine::Renderer>(w)));
        // A run at a fixed frame time is made to be repeated, and its pictures with it.
        renderer.set_dynamic_resolution(!options.fps);
    }
    // The world of bodies and contacts runs headless as well: the game plays the same without a window.
    engine.add_subsystem(std::make_unique<engine::PhysicsWorld>(engine));
    // Widgets take input and run their handlers headless too; they draw once a window is up.
    engine.add_subsystem(std::make_unique<engine::UiSystem>(engine, fonts_in(data)));
    // Headless runs have no audio device; sources keep their state and play nothing.
    engine.add_subsystem(options.headless ? engine::AudioSystem::without_device() : engine::AudioSystem::with_device());
    // The host last: it reads whether the run ended up headless when it shows an ad.
    if (platform.host) {
        engine.add_subsystem(platform.host(engine));
    } else if (options.host == "none") {
        engine.add_subsystem(std::make_unique<engine::NoneHost>());
    } else {
        engine.add_subsystem(std::make_unique<engine::DesktopHost>(engine, game::desktop_contract()));
        engine.add_subsystem(std::make_unique<engine::HostOverlay>(engine));
    }
    return true;
}

void remember_window(engine::Engine& engine) {
    const engine::Window* window = engine.subsystem<engine::Window>();
    if (!window || window->off_screen()) return;
    const engine::WindowPlacement p = window->placement();
    engine::DesktopConfig::user().set_section(
        "window", {{"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}, {"fullscreen", p.fullscreen}});
}

}  // namespace app
