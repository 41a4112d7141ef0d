#pragma once
// Reading a run's trace (one JSON object a line) in end-to-end tests.

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace testing_support {

struct TraceLine {
    long long frame;
    engine::Json j;
    std::string kind() const { return j.value("kind", ""); }
};

inline std::vector<TraceLine> read_trace(const std::string& path) {
    std::vector<TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto j = engine::Json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back({j.value("frame", 0LL), j});
    }
    return out;
}

// The frames at which a watched path took `value`.
inline std::vector<long long> watch_frames(const std::vector<TraceLine>& t, const std::string& path,
                                           const engine::Json& value) {
    std::vector<long long> frames;
    for (auto& l : t)
        if (l.kind() == "watch" && l.j.value("path", "") == path && l.j["value"] == value) frames.push_back(l.frame);
    return frames;
}

// The frames at which the host method was called.
inline std::vector<long long> host_frames(const std::vector<TraceLine>& t, const std::string& method) {
    std::vector<long long> frames;
    for (auto& l : t)
        if (l.kind() == "host" && l.j.value("method", "") == method) frames.push_back(l.frame);
    return frames;
}

// The frame of the first log line with exactly this text; -1 when there is none.
inline long long first_log(const std::vector<TraceLine>& t, const std::string& text) {
    for (auto& l : t)
        if (l.kind() == "log" && l.j.value("text", "") == text) return l.frame;
    return -1;
}

}  // namespace testing_support
