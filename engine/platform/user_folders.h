#pragma once
// The user's own folders for this program, as the XDG base directory rules place them: settings in
// the config folder ($XDG_CONFIG_HOME/NAME, else ~/.config/NAME), saved progress and records in the
// data folder ($XDG_DATA_HOME/NAME, else ~/.local/share/NAME), pictures the player keeps in the
// pictures folder (XDG_PICTURES_DIR from ~/.config/user-dirs.dirs, else ~/Pictures). NAME is the
// program's name: the executable's file name unless set. Relative XDG variables are ignored, as the
// rules ask. Nothing here creates a folder: whoever writes makes it.

#include <filesystem>
#include <string>

namespace engine::user_folders {

void set_program_name(std::string name);
const std::string& program_name();

std::filesystem::path config();
std::filesystem::path data();
// The pictures folder itself, not a sub-folder of it.
std::filesystem::path pictures();

}  // namespace engine::user_folders
