/*
 * Keeps process-wide application state in file-local variables and hands web addresses to the
 * desktop browser. Quitting is only a request: the flag stays up until clear_quit(), so the
 * running loop has to poll it. The headless flag starts true, and open_url() then logs the address
 * without launching anything.
 */
#include "engine/platform/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

namespace {
bool g_quit = false;
int g_sleep_timeout = 0;
bool g_headless = true;
Vec2 g_screen = Application::kDefaultScreen;
}  // namespace

void Application::quit() {
    log::info("application quit requested");
    g_quit = true;
}
bool Application::quit_requested() { return g_quit; }
void Application::clear_quit() { g_quit = false; }

void Application::open_url(const std::string& url) {
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n\"'`") != std::string::npos) {
        log::error("refusing to open '" + url + "': only plain http(s) addresses are opened");
        return;
    }
    log::info("open url " + url);
    if (g_headless) return;
    // Spawned without a shell, so the address is one argument whatever it holds.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        log::warning("no desktop browser to open " + url);
        return;
    }
    int status = 0;
    // WNOHANG returns at once, so the caller never waits for the browser.
    waitpid(pid, &status, WNOHANG);
}

void Application::set_sleep_timeout(int timeout) { g_sleep_timeout = timeout; }
int Application::sleep_timeout() { return g_sleep_timeout; }
bool Application::headless() { return g_headless; }
void Application::set_headless(bool headless) { g_headless = headless; }
Vec2 Application::screen_size() { return g_screen; }
void Application::set_screen_size(Vec2 size) {
    // A size the layout cannot divide by keeps the last good one.
    if (size.x >= 1 && size.y >= 1 && size.x < 1e5f && size.y < 1e5f) g_screen = size;
}

}  // namespace engine
