// The executable end to end: options, scene loading, traces.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/registry.h"

#include "support/test_engine.h"

namespace {

using testing_support::read_file;
using testing_support::run_motocourse;
using testing_support::temp_path;

// The same arguments run twice with a different trace path each time, and the two files must be
// equal byte for byte, so a trace may hold nothing that varies between runs, such as real time or
// its own file name. The fixed --fps 60 makes the times exact: frame 120 is 120 / 60 = 2.0 s, as
// the pulse line below expects.
TEST(Motocourse, DemoSceneRunsSequencesAndDelayedCallsAndTracesThemRepeatably) {
    std::string input = temp_path("demo_input.json");
    {
        // The stream is a temporary that closes at the end of the statement, so the script is
        // complete on disk before the program opens it.
        std::ofstream(input) << R"({"events": [{"frame": 5, "key": "K", "state": "down"}]})";
    }
    std::string a = temp_path("demo_a.jsonl"), b = temp_path("demo_b.jsonl");
    const std::string args = "--headless --scene Demo --frames 200 --fps 60 --input " + input +
                             " --watch Beacon:DemoBeacon.pulses --trace ";
    ASSERT_EQ(run_motocourse(args + a), 0);
    ASSERT_EQ(run_motocourse(args + b), 0);
    std::string trace = read_file(a);
    EXPECT_EQ(trace, read_file(b));
    EXPECT_NE(trace.find(R"({"frame":0,"time":0.0,"kind":"scene","name":"Demo"})"), std::string::npos) << trace;
    EXPECT_NE(trace.find(R"("kind":"watch","path":"Beacon:DemoBeacon.pulses","value":2)"), std::string::npos);
    EXPECT_NE(trace.find(R"("text":"demo: delayed call after 0.500000 s")"), std::string::npos);
    EXPECT_NE(trace.find(R"({"frame":120,"time":2.0,"kind":"log","level":"info","text":"demo: pulse 2"})"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("demo: sequence done"), std::string::npos);
}

// The exit status tells the kinds of refusal apart: 2 for options, or an input file they name,
// that cannot be used, and 1 for a scene that cannot be loaded.
TEST(Motocourse, RefusesBadOptionsAndScenes) {
    std::string out;
    EXPECT_EQ(run_motocourse("--frames 0", &out), 2);
    EXPECT_NE(out.find("--frames needs a positive whole number"), std::string::npos);
    EXPECT_EQ(run_motocourse("--bogus", &out), 2);
    // The message must speak of the name itself, not say "not found" as for Nowhere below: a name
    // with path parts is refused for its form.
    EXPECT_EQ(run_motocourse("--headless --scene ../etc/passwd --frames 1", &out), 1);
    EXPECT_NE(out.find("is not a plain name"), std::string::npos);
    EXPECT_EQ(run_motocourse("--headless --scene Nowhere --frames 1", &out), 1);
    EXPECT_NE(out.find("scene 'Nowhere' not found"), std::string::npos);
    EXPECT_EQ(run_motocourse("--headless --scene Demo --trace /tmp/x.jsonl --watch nocolon", &out), 2);
    std::string bad_input = temp_path("bad_input.json");
    std::ofstream(bad_input) << "{";
    EXPECT_EQ(run_motocourse("--headless --scene Demo --input " + bad_input, &out), 2);
    EXPECT_NE(out.find("not valid JSON"), std::string::npos);
}

TEST(Motocourse, EachCommandLineCaseHasItsMessageAndStatus) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const std::string no_head = temp_path("no_head.json");
    // Valid JSON and a valid input script, so the --replay case below can fail for one reason, the
    // absent "replay" member. It is written before the table because the table builds its
    // arguments from the path.
    std::ofstream(no_head) << R"({"events": []})";
    // The numeric cases sit on the edges of their ranges: vehicles -1 and 10 are refused and 9
    // runs, quality 6 is refused and 0 runs. The /dev/full case gives 1 rather than 2, since that
    // device opens normally and fails at the write, when the command line has already been
    // accepted.
    const Case cases[] = {
        {"--version", 0, "motocourse 0."},
        {"--vehicle 10 --headless --frames 1", 2, "--vehicle needs a store vehicle number from 0 to 9"},
        {"--vehicle -1 --headless --frames 1", 2, "--vehicle needs a store vehicle number from 0 to 9"},
        {"--vehicle 9 --headless --scene Demo --frames 1", 0, ""},
        {"--quality 6 --headless --frames 1", 2, "--quality needs a graphics quality from 0 to 5"},
        {"--quality 0 --headless --scene Demo --frames 1", 0, ""},
        {"--stats /tmp/same.jsonl --trace /tmp/same.jsonl --headless --frames 1", 2, "--trace"},
        {"--data /nonexistent/data --headless --frames 1", 2, "no game data (a folder with scenes/) in /nonexistent/data"},
        {"--replay r.json --scene Level1", 2, "--replay plays its own scene, vehicle, frame times and input"},
        {"--replay " + no_head + " --headless --frames 1", 2, "cannot be played: it is an input script with no \"replay\""},
        {"--headless --scene Demo --frames 5 --record /dev/full", 1, "the replay was not written"},
    };
    // The checks are EXPECTs that print the arguments and the output, so one failing case names
    // itself and the rest still run.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run_motocourse(c.args, &out), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
}

// Frame times per scene: every frame of the run in the scene it ran in, with the figures a reader
// compares, and the run's peak memory.
TEST(MotocourseOutputs, StatsReportEachScenesFrameTimes) {
    const std::string stats = temp_path("stats.json");
    ASSERT_EQ(run_motocourse("--headless --scene Demo --frames 30 --fps 60 --stats " + stats), 0);
    const auto report = nlohmann::json::parse(read_file(stats));
    // An ASSERT, because the next line indexes the first scene and must not run on an empty list.
    ASSERT_EQ(report["scenes"].size(), 1u) << report.dump();
    const auto& demo = report["scenes"][0];
    EXPECT_EQ(demo["scene"], "Demo");
    EXPECT_EQ(demo["frames"], 30);
    // Measured times differ between machines, so the test checks their order and not their values.
    // The mean is compared with the worst frame but not with p50, because a few slow frames can
    // put it on either side of the median.
    const double p50 = demo["p50_ms"], p99 = demo["p99_ms"], worst = demo["worst_ms"], mean = demo["mean_ms"];
    EXPECT_GT(p50, 0);
    EXPECT_LE(p50, p99);
    EXPECT_LE(p99, worst);
    EXPECT_LE(mean, worst);
    EXPECT_GT(demo["peak_rss_mb"].get<double>(), 1);
}

// Opening an output truncates it, so every refusal here has to come before the trace is opened.
// Reading the files back afterwards proves that order, which the status and message alone would
// not.
TEST(MotocourseOutputs, AFileNamedAsInputAndOutputOrABadWatchTruncatesNothing) {
    std::string input = temp_path("both.json");
    const std::string script = R"({"events": [{"frame": 1, "key": "K", "state": "down"}]})";
    std::ofstream(input) << script;
    // A link left by an earlier run would make create_symlink throw. The link has another path but
    // leads to the same file, so comparing the two names as text would not catch it.
    std::filesystem::remove(input + ".link");
    std::filesystem::create_symlink(input, input + ".link");
    std::string out;
    for (const std::string& trace : {input, input + ".link"}) {
        EXPECT_EQ(run_motocourse("--headless --scene Demo --frames 5 --input " + input + " --trace " + trace, &out), 2);
        EXPECT_NE(out.find("--input and --trace name the same file"), std::string::npos) << out;
        EXPECT_EQ(read_file(input), script);
    }

    std::string trace = temp_path("kept.jsonl");
    std::ofstream(trace) << "the last run's trace\n";
    // The object and component are ones the scene has and the field is not, so the watch must be
    // checked against the loaded scene while the old trace is still untouched.
    EXPECT_EQ(run_motocourse("--headless --scene Demo --trace " + trace + " --watch Beacon:DemoBeacon.nothing", &out), 2);
    EXPECT_NE(out.find("DemoBeacon has no field 'nothing'"), std::string::npos) << out;
    EXPECT_EQ(read_file(trace), "the last run's trace\n");

    // A headless run draws its picture off screen, and a picture that cannot be written fails the run.
    EXPECT_EQ(run_motocourse("--headless --scene Demo --frames 5 --screenshot /dev/full", &out, "ASAN_OPTIONS=detect_leaks=0"), 1);
    EXPECT_NE(out.find("screenshot: cannot write '/dev/full': No space left on device"), std::string::npos) << out;
}

TEST(MotocourseOutputs, ATraceThatCannotBeWrittenEndsTheRunWithAMessage) {
    std::string out;
    EXPECT_EQ(run_motocourse("--headless --scene Demo --frames 5 --trace /dev/full", &out), 1);
    EXPECT_NE(out.find("motocourse: the trace failed: cannot write '/dev/full': No space left on device"),
              std::string::npos)
        << out;

    // A disk that fills during the run: the file may grow to 8 KiB, the whole trace would be ~25 KiB.
    std::string trace = temp_path("filled.jsonl");
    // A POSIX shell counts ulimit -f in 512-byte blocks: 16 x 512 = 8192 bytes. Going over the
    // limit raises SIGXFSZ, which kills a process by default; the empty trap makes the shell and
    // the program it starts ignore it, so the write fails with "File too large" and the program
    // can report it.
    EXPECT_EQ(run_motocourse("--headless --scene BikeTest --frames 300 --fps 60 --input " MOTO_TEST_DATA
                             "/input/bike_throttle_brake.json --watch Bike:BikeControl.speed --trace " + trace,
                             &out, "trap '' XFSZ; ulimit -f 16;"),
              1);
    EXPECT_NE(out.find("the trace failed: cannot write '" + trace + "': File too large"), std::string::npos) << out;
    std::string text = read_file(trace);
    // back() on an empty string is undefined, so an empty trace has to end the test here.
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 8192u);
    EXPECT_EQ(text.back(), '\n');  // whole lines only
    std::istringstream lines(text);
    // With exceptions turned off, parse returns a discarded value for a broken line, so the
    // failure can print the line instead of aborting the loop.
    for (std::string line; std::getline(lines, line);) EXPECT_FALSE(engine::Json::parse(line, nullptr, false).is_discarded()) << line;
}

}  // namespace
