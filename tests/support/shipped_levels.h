#pragma once
// The shipped levels, content/scenes/LevelN.json of the source tree, in the order of N: what the
// level rides and the level benches go through.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline std::vector<std::string> shipped_levels() {
    std::vector<std::pair<int, std::string>> found;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MOTO_SOURCE_CONTENT) / "scenes")) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".json" || stem.rfind("Level", 0) != 0) continue;
        const std::string digits = stem.substr(5);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        found.emplace_back(std::stoi(digits), stem);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [n, name] : found) names.push_back(name);
    return names;
}

}  // namespace testing_support
