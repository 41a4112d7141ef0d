/*
 * Works out where this user's settings, saved data and pictures belong, from environment variables
 * with fallbacks under the home folder. config() and data() append program_name() to their base
 * folder, while pictures() also consults user-dirs.dirs. The name lives in one shared slot, so
 * set_program_name() must run before a path is asked for if it is to affect that path.
 */
#include "engine/platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace engine::user_folders {

namespace {

std::string& name_slot() {
    static std::string name;
    return name;
}

std::filesystem::path home() {
    if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg(const char* variable, const std::filesystem::path& fallback) {
    const char* v = std::getenv(variable);
    if (v && *v == '/') return v;
    return fallback;
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: a quoted path, absolute or from $HOME.
std::filesystem::path pictures_from_user_dirs(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        // Drops the key and the closing quote, so XDG_PICTURES_DIR="$HOME/Pics" gives $HOME/Pics;
        // substr(5) then removes $HOME and leaves /Pics to follow the home folder.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) return home().string() + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

}  // namespace

void set_program_name(std::string name) { name_slot() = std::move(name); }

const std::string& program_name() {
    std::string& name = name_slot();
    // An empty name is worked out from the executable's link and kept for later calls; where the
    // link cannot be read it becomes "engine".
    if (name.empty()) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        name = ec || exe.filename().empty() ? std::string("engine") : exe.filename().string();
    }
    return name;
}

std::filesystem::path config() { return xdg("XDG_CONFIG_HOME", home() / ".config") / program_name(); }

std::filesystem::path data() { return xdg("XDG_DATA_HOME", home() / ".local" / "share") / program_name(); }

std::filesystem::path pictures() {
    if (const char* v = std::getenv("XDG_PICTURES_DIR"); v && *v == '/') return v;
    auto dirs = pictures_from_user_dirs(xdg("XDG_CONFIG_HOME", home() / ".config") / "user-dirs.dirs");
    return dirs.empty() ? home() / "Pictures" : dirs;
}

}  // namespace engine::user_folders
