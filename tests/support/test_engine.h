#pragma once
// A fresh engine for one test: content from the source and build trees, stderr quiet.

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace testing_support {

class TestEngine {
public:
    explicit TestEngine(std::string scene = "Test");
    engine::Engine& operator*() { return *engine_; }
    engine::Engine* operator->() { return engine_.get(); }
    engine::Engine& get() { return *engine_; }
    // Frames at 60 per second by default.
    void frames(int n, float dt = 1.0f / 60.0f) { engine_->run_frames(n, dt); }

private:
    std::unique_ptr<engine::Engine> engine_;
};

// Runs the motocourse executable with `args`; returns its exit code. Output goes to `output`.
// `shell_prefix` runs in the same shell first (limits, traps).
int run_motocourse(const std::string& args, std::string* output = nullptr, const std::string& shell_prefix = "");

std::string read_file(const std::string& path);
std::string temp_path(const std::string& name);

// Points this process's settings, data and pictures folders at a folder of the test's own, so that
// a game started in it reads none of the user's settings or records and writes nothing of theirs.
// The same folder run_motocourse gives the program. Returns it.
std::string use_private_user_folders();

}  // namespace testing_support
