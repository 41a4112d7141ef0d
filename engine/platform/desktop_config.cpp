/*
 * Reads one JSON object from disk when constructed, then answers lookups from memory and rewrites
 * the whole file at each change. A file that exists but does not parse to an object leaves the
 * document empty and sets a flag, which makes the next save rename that file before it writes.
 */
#include "engine/platform/desktop_config.h"

#include <system_error>

#include "engine/core/data_file.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/registry.h"
#include "engine/platform/user_folders.h"

namespace engine {

namespace {

constexpr JsonLimits kSettingsLimits{.max_bytes = size_t{1} << 20, .max_depth = 32, .max_text = 4096, .max_entries = 4096};

}  // namespace

DesktopConfig& DesktopConfig::user() {
    static DesktopConfig config(user_folders::config() / "settings.json");
    return config;
}

DesktopConfig::DesktopConfig(std::filesystem::path file) : file_(std::move(file)) {
    // A missing file is the normal first run: the document stays an empty object and nothing is
    // marked broken.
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
    // One shared null, so that a missing section can also be returned by reference.
    static const nlohmann::json none;
    auto it = document_.find(name);
    return it == document_.end() ? none : *it;
}

bool DesktopConfig::set_section(std::string_view name, nlohmann::json value) {
    document_[std::string(name)] = std::move(value);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The rename has to come before the write, which would replace the unreadable file. When it
    // fails, broken_ stays set, so the next save tries again.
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
    if (!write_file_atomic(file_, document_.dump(2) + "\n", &error)) {
        log::error("settings not saved: " + error);
        return false;
    }
    return true;
}

}  // namespace engine
