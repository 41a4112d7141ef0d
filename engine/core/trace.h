#pragma once
// The trace: one JSON object a line, each with "frame", "time" (unscaled seconds since start) and a
// "kind": "log" (level, text), "scene" (name), "host" (method, args) and "watch" (path, value).
// The same scene, input and frame rate give the same trace byte for byte.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

class Engine;

class Trace {
public:
    // Opens `file` for writing; the engine's log lines are traced from now on.
    Trace(Engine& engine, const std::string& file);
    ~Trace();
    bool ok() const { return static_cast<bool>(out_); }

    void scene(const std::string& name);
    void host(const std::string& method, const std::vector<std::string>& args);
    void log(const char* level, const std::string& text);

    // A field to watch: "OBJECT_PATH:Component.field". False (with a logged error) when malformed.
    bool add_watch(const std::string& spec);
    // Writes every watched field whose value changed since the last call.
    void poll_watches();

private:
    struct Watch {
        std::string spec, object, type, field;
        std::string last;
        bool seen = false;
    };
    void write(nlohmann::ordered_json line);

    Engine& engine_;
    std::ofstream out_;
    int log_listener_ = 0;
    std::vector<Watch> watches_;
};

}  // namespace engine
