#pragma once
// Command-line options of motocourse.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::string scene = "Menu";
    std::optional<int> vehicle;
    bool headless = false;
    long long frames = 0;  // 0: until the player quits
    std::optional<float> fps;
    std::string input;
    std::string trace;
    std::vector<std::string> watches;
    std::string screenshot;
    std::string host = "desktop";
};

// Parses argv. On a bad or unsupported option, writes why to `error` and returns nullopt; `--help`
// returns nullopt with an empty error after printing the usage.
std::optional<Options> parse_options(int argc, char** argv, std::string* error);
const char* usage();

}  // namespace app
