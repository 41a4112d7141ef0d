#pragma once
// The trace: one JSON object a line, each with "frame", "time" (unscaled seconds since start) and a
// "kind": "log" (level, text), "scene" (name), "host" (method, args) and "watch" (path, value), and
// kinds the game adds ("checkpoint": object, point).
// The same scene, input and frame rate give the same trace byte for byte.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/output_file.h"
#include "engine/core/json_fwd.h"

namespace engine {

class Engine;

class Trace {
public:
    // Opens `file` for writing; the engine's log lines are traced from now on.
    Trace(Engine& engine, const std::string& file);
    ~Trace();
    // False once the file could not be opened or a line could not be written whole; error() says
    // why. Nothing more is written after a failure: a trace with a gap would mislead.
    bool ok() const { return out_.ok(); }
    const std::string& error() const { return out_.error(); }
    // Closes the file; false when that or any write failed.
    bool close();

    // Checks a watch before any trace is opened: false with `error` set when it is malformed or
    // names a type or field that does not exist.
    static bool check_watch(const std::string& spec, std::string* error);

    // A line of the game's own `kind` with `fields` ("checkpoint": the bike passed one).
    void event(const std::string& kind, const nlohmann::ordered_json& fields);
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
    OutputFile out_;
    int log_listener_ = 0;
    std::vector<Watch> watches_;
};

}  // namespace engine
