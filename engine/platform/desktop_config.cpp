#include "engine/platform/desktop_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/core/data_file.h"
#include "engine/core/log.h"
#include "engine/platform/user_folders.h"

namespace engine {

namespace {

constexpr JsonLimits kSettingsLimits{.max_bytes = size_t{1} << 20, .max_depth = 32, .max_text = 4096, .max_entries = 4096};

// Temporary file in the same folder, flushed to the disk, renamed over `file`.
bool write_atomically(const std::filesystem::path& file, const std::string& bytes, std::string* error) {
    std::string tmp = file.string() + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size() && fsync(fd) == 0;
    if (!ok) *error = std::strerror(errno ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = std::strerror(errno);
    }
    if (ok && std::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        *error = std::strerror(errno);
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

DesktopConfig& DesktopConfig::user() {
    static DesktopConfig config(user_folders::config() / "settings.json");
    return config;
}

DesktopConfig::DesktopConfig(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::string error;
    auto doc = read_json_file(file_, kSettingsLimits, &error);
    if (doc && !doc->is_object()) error = "it does not hold one JSON object";
    if (!error.empty() || !doc) {
        log::warning("settings '" + file_.string() + "' are ignored: " + error);
        broken_ = true;
        return;
    }
    document_ = std::move(*doc);
}

const nlohmann::json& DesktopConfig::section(std::string_view name) const {
    static const nlohmann::json none;
    auto it = document_.find(name);
    return it == document_.end() ? none : *it;
}

bool DesktopConfig::set_section(std::string_view name, nlohmann::json value) {
    document_[std::string(name)] = std::move(value);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (broken_) {
        std::filesystem::rename(file_, file_.string() + ".broken", ec);
        if (ec) {
            log::error("settings '" + file_.string() + "' not saved: the unreadable file could not be moved aside (" +
                       ec.message() + ")");
            return false;
        }
        broken_ = false;
    }
    std::string error;
    if (!write_atomically(file_, document_.dump(2) + "\n", &error)) {
        log::error("settings '" + file_.string() + "' not saved: " + error);
        return false;
    }
    return true;
}

}  // namespace engine
