#pragma once
// A motocourse run steered by its own trace, as a player steers by what the screen shows: each step
// waits until the trace shows its sign, then plays its input event a few frames later. A run at a
// fixed frame rate repeats exactly, so each step's sign is read from a run with the events found so
// far, and a last run plays them all; every run starts from the user's files as they were when the
// run was made. A retune of a menu's animation or a level's layout moves the frames the events land
// on, not the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace testing_support {

// The first frame after `after` at which the watched path took `value`; -1 when there is none.
inline long long watch_after(const std::vector<TraceLine>& t, const std::string& path, const engine::Json& value,
                             long long after) {
    for (auto& l : t)
        if (l.frame > after && l.kind() == "watch" && l.j.value("path", "") == path && l.j["value"] == value)
            return l.frame;
    return -1;
}

// The first frame after `after` at which the scene `name` was loaded; -1 when there is none.
inline long long scene_after(const std::vector<TraceLine>& t, const std::string& name, long long after) {
    for (auto& l : t)
        if (l.frame > after && l.kind() == "scene" && l.j.value("name", "") == name) return l.frame;
    return -1;
}

struct TraceStep {
    std::string sign;  // what the step waits for, as a failure names it
    // The frame at which the sign shows, looking after the previous step's event; -1 while it does not.
    std::function<long long(const std::vector<TraceLine>&, long long after)> when;
    std::string event;  // the input event without its frame: R"("click": "Canvas/Menu/Play")"
    int within = 10 * 60;  // frames after the previous event that the sign may take
    int delay = 1;         // frames from the sign to the event
};

class TraceDrivenRun {
public:
    // `args` are motocourse's options but for --input, --trace and --frames; `events` are input
    // events that keep their frames (each as a whole JSON object).
    TraceDrivenRun(std::string name, std::string args, std::vector<std::pair<long long, std::string>> events = {})
        : name_(std::move(name)), args_(std::move(args)), events_(std::move(events)) {
        namespace fs = std::filesystem;
        fs::remove_all(start_);
        if (fs::exists(home_)) fs::copy(home_, start_, fs::copy_options::recursive);
    }

    // Plays `steps` in order, each once its sign shows, then runs on for `tail` frames; false when a
    // sign never showed or a run failed.
    bool play(const std::vector<TraceStep>& steps, int tail) {
        long long last = 0;
        for (const TraceStep& s : steps) {
            if (!run(last + s.within)) return false;
            const long long at = s.when(trace, last);
            if (at < 0) {
                ADD_FAILURE() << name_ << ": no " << s.sign << " within " << s.within << " frames of frame " << last;
                return false;
            }
            last = at + s.delay;
            events_.emplace_back(last, "{\"frame\": " + std::to_string(last) + ", " + s.event + "}");
            played.push_back(last);
        }
        return run(last + tail);
    }

    std::vector<TraceLine> trace;    // the last run's
    std::string output;              // the last run's terminal output
    std::vector<long long> played;   // the frame each step's event was played on

private:
    bool run(long long frames) {
        namespace fs = std::filesystem;
        fs::remove_all(home_);
        if (fs::exists(start_)) fs::copy(start_, home_, fs::copy_options::recursive);
        std::stable_sort(events_.begin(), events_.end(), [](auto& a, auto& b) { return a.first < b.first; });
        const std::string script = temp_path(name_ + ".json"), trace_file = temp_path(name_ + ".jsonl");
        {
            std::ofstream out(script);
            out << "{\"events\": [";
            for (size_t i = 0; i < events_.size(); ++i) out << (i ? ", " : "") << events_[i].second;
            out << "]}";
        }
        const int status = run_motocourse(args_ + " --frames " + std::to_string(frames) + " --input " + script +
                                              " --trace " + trace_file,
                                          &output);
        trace = read_trace(trace_file);
        EXPECT_EQ(status, 0) << output;
        return status == 0;
    }

    std::string name_, args_;
    std::vector<std::pair<long long, std::string>> events_;
    // The user's files that run_motocourse gives the game, and a copy of them as they were at first.
    const std::string home_ = temp_path("user"), start_ = temp_path(name_ + "-user-at-start");
};

}  // namespace testing_support
