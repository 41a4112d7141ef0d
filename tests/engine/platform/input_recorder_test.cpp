// The recording of a run's input: what a frame's devices, script or autopilot fed is kept as events
// of the input-script format, and played back it is the same input, frame for frame.

#include "engine/platform/input_recorder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/engine.h"
#include "engine/platform/input_script.h"
#include "support/test_engine.h"

namespace {

using engine::InputRecorder;
using engine::InputScript;
using engine::InputScriptPlayer;

// A script of every kind of input a run can be recorded with.
const char* kEverything = R"({"events": [
    {"frame": 2, "key": "Up", "state": "down"},
    {"frame": 2, "padAxis": "LeftX", "value": -0.35},
    {"frame": 3, "pad": "South", "state": "down"},
    {"frame": 3, "touch": "down", "finger": 4, "at": [0.25, 0.5]},
    {"frame": 4, "touch": "move", "finger": 4, "at": [0.3, 0.5]},
    {"frame": 4, "mouse": [0.5, 0.75], "state": "down"},
    {"frame": 5, "touch": "up", "finger": 4, "at": [0.3, 0.5]},
    {"frame": 5, "mouse": [0.5, 0.75], "state": "up"},
    {"frame": 5, "axis": "Vertical", "value": 0.5},
    {"frame": 6, "key": "Up", "state": "up"},
    {"frame": 6, "pad": "South", "state": "up"},
    {"frame": 6, "focus": "lost"},
    {"frame": 6, "tilt": [0.1, 0.2, -0.9]},
    {"frame": 6, "scroll": -2},
    {"frame": 7, "click": "Canvas/Pause"},
    {"frame": 7, "message": {"object": "Nobody", "method": "Hear", "arg": "1"}}]})";

// Plays `script` for `frames` frames of varying length and gives back their recording.
std::string record(const std::string& script, int frames, float fps = 0) {
    testing_support::TestEngine e;
    auto parsed = InputScript::parse(script, "inline");
    EXPECT_TRUE(parsed);
    // The script player feeds the input and the recorder, added after it, takes it down, both as
    // subsystems of the one engine.
    e->add_subsystem(std::make_unique<InputScriptPlayer>(e.get(), std::move(*parsed)));
    auto& recorder = static_cast<InputRecorder&>(e->add_subsystem(std::make_unique<InputRecorder>(e.get())));
    // With fps left at 0 the recorder stays on varying frame times, and the replay head then
    // carries a list of times instead of one rate.
    if (fps > 0) recorder.set_fixed_fps(fps);
    engine::LogCapture quiet;  // the message has no receiver here
    // Each varying frame has a length of its own, 0.011 s for frame 1 up to 0.018 s for frame 8,
    // so a frame time that was lost or swapped shows up in the comparison.
    for (int f = 1; f <= frames; ++f) e.frames(1, fps > 0 ? 1 / fps : 0.01f + 0.001f * f);
    // The range takes in both its ends, so frames 1 to `frames` are the whole run.
    return recorder.replay("Test", 3, 1, frames);
}

// Drops the replay head, so that events can be compared without the scene, vehicle and timing
// stored beside them.
nlohmann::json events_of(const std::string& replay) { return nlohmann::json::parse(replay)["events"]; }

// A replay is itself a valid input script: the text that comes out of one run goes into `record`
// again, and must come out unchanged.
TEST(InputRecorder, ARecordingPlayedBackIsTheSameInput) {
    const std::string first = record(kEverything, 8);
    const auto events = events_of(first);
    // Each input on its frame, and the touch's finger as a finger of its own however it was numbered.
    EXPECT_EQ(events[0], nlohmann::json::parse(R"({"frame": 2, "key": "Up", "state": "down"})"));
    EXPECT_EQ(events[1]["padAxis"], "LeftX");
    EXPECT_FLOAT_EQ(events[1]["value"].get<float>(), -0.35f);
    // The touch is searched for, not indexed, as its place among the events of its frame is not
    // what is tested. Without this flag the loop would pass when there was no touch at all.
    bool touched = false;
    for (auto& e : events)
        if (e.contains("touch") && e["touch"] == "down") {
            touched = true;
            EXPECT_EQ(e["frame"], 3);
            // The script called this finger 4; as the first finger down it is recorded as 0.
            EXPECT_EQ(e["finger"], 0);
        }
    EXPECT_TRUE(touched);
    // The message is recorded although no object called Nobody exists to hear it, and it stays
    // last, as in the script.
    EXPECT_EQ(events.back()["message"]["method"], "Hear");

    // Played again, the recording records itself, and the frame times come back as they were.
    EXPECT_EQ(record(first, 8), first);
    const std::string file = testing_support::temp_path("recorded.json");
    std::ofstream(file) << first;
    std::string error;
    auto head = engine::read_replay_head(file, &error);
    ASSERT_TRUE(head) << error;
    EXPECT_EQ(head->scene, "Test");
    EXPECT_EQ(head->vehicle, 3);
    EXPECT_EQ(head->frames, 8);
    // A fixed rate and a list of frame times are alternatives: this run varied, so it has no fps.
    EXPECT_FALSE(head->fps);
    ASSERT_EQ(head->frame_times.size(), 8u);
    // Frame 5 is at index 4. The comparison is exact, so a time must survive being written as text
    // and read back without losing a bit; a rounded one would make the played run drift from the
    // recorded one.
    EXPECT_EQ(head->frame_times[4], 0.01f + 0.001f * 5);
}

TEST(InputRecorder, ASceneReplayStartsAtTheScenesFirstFrameWithWhatWasHeld) {
    testing_support::TestEngine e;
    auto script = InputScript::parse(R"({"events": [
        {"frame": 2, "key": "Up", "state": "down"},
        {"frame": 6, "key": "Left", "state": "down"}]})", "inline");
    e->add_subsystem(std::make_unique<InputScriptPlayer>(e.get(), std::move(*script)));
    auto& recorder = static_cast<InputRecorder&>(e->add_subsystem(std::make_unique<InputRecorder>(e.get())));
    recorder.set_fixed_fps(60);
    e.frames(3);
    // Three frames have run by now, so the loaded scene's first frame is number 4.
    ASSERT_TRUE(e->load_scene_now("PhysicsCourse"));
    e.frames(4);
    ASSERT_EQ(recorder.scene_first_frame(), 4);
    // Frames 4 to 7 are renumbered from 1. Up went down on frame 2, before the scene, but is still
    // held, so it is pressed on frame 1; Left, pressed on frame 6, moves to 6 - 4 + 1 = 3.
    const std::string replay = recorder.replay("Test", 0, recorder.scene_first_frame(), 7);
    EXPECT_EQ(events_of(replay), nlohmann::json::parse(R"([
        {"frame": 1, "key": "Up", "state": "down"},
        {"frame": 3, "key": "Left", "state": "down"}])"));
    const auto head = nlohmann::json::parse(replay)["replay"];
    // Both ends count: 7 - 4 + 1 = 4.
    EXPECT_EQ(head["frames"], 4);
    EXPECT_EQ(head["fps"], 60);
    EXPECT_FALSE(head.contains("frame_times"));
}

TEST(InputRecorder, AFileThatCannotStartARunIsRefused) {
    // In order: no replay head, a version other than 1, a scene name that climbs out of its
    // folder, a negative vehicle, no timing at all, a rate of zero, and two frame times for a
    // single frame, one of them negative.
    const std::string bad[] = {
        R"({"events": []})",
        R"({"replay": {"version": 2, "scene": "Level1", "vehicle": 0, "frames": 1, "fps": 60}, "events": []})",
        R"({"replay": {"version": 1, "scene": "../Level1", "vehicle": 0, "frames": 1, "fps": 60}, "events": []})",
        R"({"replay": {"version": 1, "scene": "Level1", "vehicle": -1, "frames": 1, "fps": 60}, "events": []})",
        R"({"replay": {"version": 1, "scene": "Level1", "vehicle": 0, "frames": 1}, "events": []})",
        R"({"replay": {"version": 1, "scene": "Level1", "vehicle": 0, "frames": 1, "fps": 0}, "events": []})",
        R"({"replay": {"version": 1, "scene": "Level1", "vehicle": 0, "frames": 1, "frame_times": [0.1, -1]}, "events": []})",
    };
    const std::string file = testing_support::temp_path("bad_replay.json");
    for (const std::string& text : bad) {
        // The stream is a temporary, so the file is closed and complete before it is read on the
        // next lines; opening it again for the next text empties it.
        std::ofstream(file) << text;
        // Declared inside the loop, so a message left by an earlier text cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(engine::read_replay_head(file, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
