// The executable end to end: options, scene loading, traces.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_engine.h"

namespace {

using testing_support::read_file;
using testing_support::run_motocourse;
using testing_support::temp_path;

TEST(Motocourse, DemoSceneRunsSequencesAndDelayedCallsAndTracesThemRepeatably) {
    std::string input = temp_path("demo_input.json");
    {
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

TEST(Motocourse, RefusesBadOptionsAndScenes) {
    std::string out;
    EXPECT_EQ(run_motocourse("--frames 0", &out), 2);
    EXPECT_NE(out.find("--frames needs a positive whole number"), std::string::npos);
    EXPECT_EQ(run_motocourse("--bogus", &out), 2);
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
    const Case cases[] = {
        {"--version", 0, "motocourse 0."},
        {"--vehicle 10 --headless --frames 1", 2, "--vehicle needs a store vehicle number from 0 to 9"},
        {"--vehicle -1 --headless --frames 1", 2, "--vehicle needs a store vehicle number from 0 to 9"},
        {"--vehicle 9 --headless --scene Demo --frames 1", 0, ""},
        {"--data /nonexistent/data --headless --frames 1", 2, "no game data (a folder with scenes/) in /nonexistent/data"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run_motocourse(c.args, &out), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
}

}  // namespace
