/*
 * Sets up engines in the test process and runs the game as a separate process through the shell.
 * Both ways of isolating user files build on temp_path, so within one process they resolve to the
 * same "user" folder and share what is written there.
 */
#include "support/test_engine.h"

#include "engine/audio/audio_source.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testing_support {

TestEngine::TestEngine(std::string scene) : engine_(std::make_unique<engine::Engine>()) {
    // The variable's presence alone turns the log on, even with an empty value.
    engine::log::set_stderr_enabled(std::getenv("MOTO_TEST_LOG") != nullptr);
    engine_->set_content_roots({MOTO_TEST_DATA, MOTO_SOURCE_CONTENT, MOTO_GENERATED_CONTENT});
    engine_->reset_scene(std::move(scene));
    // The listener volume lives for the process; an earlier test may have muted it.
    engine::AudioListener::set_volume(1.0f);
}

int run_motocourse(const std::string& args, std::string* output, const std::string& shell_prefix) {
    // The game keeps its window's place in the user's settings and its screenshots in the user's
    // pictures: runs under test keep theirs apart.
    const std::string home = temp_path("user");
    // Exported rather than set for one command, so the variables also reach whatever shell_prefix
    // starts.
    std::string cmd = "export ALSOFT_DRIVERS=null XDG_CONFIG_HOME=\"" + home + "/config\" XDG_DATA_HOME=\"" + home +
                      "/data\" XDG_PICTURES_DIR=\"" + home + "/pictures\"; " + shell_prefix + " \"" + MOTO_EXE + "\" " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Output is drained to its end first, since a child blocked on a full pipe would never exit.
    int status = pclose(p);
    if (output) *output = out;
    // -1 also covers a shell ended by a signal; a shell that outlives the game reports signal 11
    // as 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string use_private_user_folders() {
    const std::string home = temp_path("user");
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home + "/pictures").c_str(), 1);
    return home;
}

// The process id keeps concurrent test programs apart: process 4321 gets
// "motocourse-test-4321/user" for "user". Only the directory is created, not the named entry.
std::string temp_path(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("motocourse-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace testing_support
