#pragma once
// The desktop program's settings: one JSON document, settings.json in the user's config folder, with
// a section per concern ("window" for the window's place and size; key mappings and the like add
// their own). It is read once, on first use; each change writes the whole document back with
// write_file_atomic (engine/core/output_file.h), so that a crash or a full disk leaves the old file
// or the new one, never half of it. A file that cannot be read as settings is reported once and kept aside
// (settings.json.broken) when the settings are next saved, never overwritten unseen.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class DesktopConfig {
public:
    // The settings in the user's config folder, read on the first call.
    static DesktopConfig& user();

    explicit DesktopConfig(std::filesystem::path file);

    // The section, or null when there is none.
    const nlohmann::json& section(std::string_view name) const;
    // Replaces the section and writes the document back. False, with the reason logged, when the
    // file could not be written; the section is kept in memory either way.
    bool set_section(std::string_view name, nlohmann::json value);

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    nlohmann::json document_ = nlohmann::json::object();
    bool broken_ = false;  // the file on disk is not ours to overwrite until it is moved aside
};

}  // namespace engine
