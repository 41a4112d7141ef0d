/*
 * Lists the content directory's scene names made of "Level" and a number, sorted by that number.
 */
#pragma once
// The shipped levels, content/scenes/LevelN.json, in the order of N: what the level benches run.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

inline std::vector<std::string> shipped_levels() {
    std::vector<std::string> levels;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MOTO_SOURCE_CONTENT) / "scenes")) {
        const std::string name = entry.path().stem().string();
        // The size check refuses a bare "Level", which would leave std::stoi below no digits and
        // make it throw.
        if (name.rfind("Level", 0) == 0 && name.size() > 5 &&
            std::all_of(name.begin() + 5, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            levels.push_back(name);
    }
    // Compared as numbers, since as text "Level10" would come before "Level2".
    std::sort(levels.begin(), levels.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(5)) < std::stoi(b.substr(5));
    });
    return levels;
}

}  // namespace bench_support
