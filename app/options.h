#pragma once
// Command-line options of motocourse.

#include <optional>
#include <string>
#include <vector>

namespace app {

// The store sells vehicles 0 to 9.
inline constexpr int kLastVehicle = 9;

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
    std::string data;  // --data: the one data folder to use; empty: look for it
    bool verbose = false;
    std::optional<int> quality;  // --quality: the store's quality, as if chosen in the menu
    bool autopilot = false;   // ride the level's course line with the player's inputs
    std::string check_scene;  // check a level scene against what a level must hold, and stop
    std::string record;       // write the run's replay here at its end
    std::string replay;       // play this replay: its scene, vehicle, frame times and input
    bool no_vsync = false;  // --no-vsync: frames as fast as they can be drawn
    std::string stats;      // --stats FILE: frame times per scene, written when the run ends
};

// Parses argv. On a bad option, writes why to `error` and returns nullopt; `--help` and `--version`
// return nullopt with an empty error after printing what they print.
std::optional<Options> parse_options(int argc, char** argv, std::string* error);
const char* usage();

}  // namespace app
