#pragma once
// Where the game's data is: scenes, prefabs, clips and sprites, the generated sounds and the font, in
// one folder. `--data DIR` names it outright; otherwise the first of these that holds a scenes
// folder: content/ beside the executable's folder (a build tree), ../share/motocourse from the
// executable (an installed tree, wherever its prefix was moved), and the data folder of the prefix
// the game was built for.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct DataFolder {
    std::optional<std::filesystem::path> found;
    std::vector<std::filesystem::path> looked;  // every place tried, in order
};

DataFolder find_data_folder(const std::string& override_dir);

// "no game data (a folder with scenes/) in A, B or C", for the message that stops the game.
std::string describe_missing(const DataFolder& data);

}  // namespace app
