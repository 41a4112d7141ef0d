/*
 * Lists the folders that may hold the game's data in order of preference, then takes the first
 * that passes holds_data. Each folder tried is kept in the result, so that describe_missing can
 * name them all when none fits.
 */
#include "app/data_folder.h"

#include <algorithm>
#include <system_error>

namespace app {

namespace {

bool holds_data(const std::filesystem::path& dir) {
    // With an error code a missing or unreadable path counts as no data instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(dir / "scenes", ec);
}

std::filesystem::path executable_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

DataFolder find_data_folder(const std::string& override_dir) {
    DataFolder data;
    std::vector<std::filesystem::path> candidates;
    // A folder named outright is the sole candidate: if it holds no data, nothing else is tried.
    if (!override_dir.empty()) {
        candidates.push_back(std::filesystem::absolute(override_dir));
    } else {
        if (auto bin = executable_folder(); !bin.empty()) {
            // Normalising turns /a/bin/../content into /a/content, so equal folders compare equal
            // below and are listed once.
            candidates.push_back((bin / ".." / "content").lexically_normal());
            candidates.push_back((bin / MOTO_DATA_FROM_BIN).lexically_normal());
        }
        candidates.push_back(MOTO_INSTALLED_DATA);
    }
    for (auto& dir : candidates) {
        if (std::find(data.looked.begin(), data.looked.end(), dir) != data.looked.end()) continue;
        data.looked.push_back(dir);
        if (holds_data(dir)) {
            data.found = dir;
            break;
        }
    }
    return data;
}

std::string describe_missing(const DataFolder& data) {
    std::string text = "no game data (a folder with scenes/) in ";
    for (size_t i = 0; i < data.looked.size(); ++i) {
        // Three folders read "A, B or C", two read "A or B".
        if (i > 0) text += i + 1 == data.looked.size() ? " or " : ", ";
        text += data.looked[i].string();
    }
    return text;
}

}  // namespace app
