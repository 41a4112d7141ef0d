// motocourse itself rides BikeTest from an input script: throttle for ten seconds, then full brake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/test_engine.h"

namespace {

// Runs motocourse as a headless process over 1100 frames at 60 fps and judges the ride from the
// trace it writes, one JSON object a line. The loop folds the watched speed and gear into peaks
// and a final speed, and counts logged errors, before the checks run.
TEST(HeadlessRide, ThrottleThenBrakeOnBikeTest) {
    const std::string trace = testing_support::temp_path("bike_ride_trace.jsonl");
    std::string out;
    int code = testing_support::run_motocourse(
        "--headless --fps 60 --frames 1100 --scene BikeTest --input " MOTO_TEST_DATA "/input/bike_throttle_brake.json"
        " --trace " + trace + " --watch Bike:BikeControl.speed --watch Bike:BikeControl.currentGear",
        &out);
    ASSERT_EQ(code, 0) << out;
    std::istringstream lines(testing_support::read_file(trace));
    std::string line;
    float top = 0, last_speed = -1;
    int top_gear = 0, errors = 0;
    // Stays -1 if 60 is never passed, which the check for more than 0 then catches.
    long long frame_past_60 = -1;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j["kind"] == "log" && j["level"] == "error") ++errors;
        if (j["kind"] != "watch") continue;
        if (j["path"] == "Bike:BikeControl.speed") {
            float v = j["value"].get<float>();
            // 630 frames are 10.5 seconds, so the peaks leave out the later braking; the final
            // speed is taken outside this limit.
            if (j["frame"].get<long long>() <= 630) {
                top = std::max(top, v);
                if (v > 60 && frame_past_60 < 0) frame_past_60 = j["frame"].get<long long>();
            }
            last_speed = v;
        } else if (j["path"] == "Bike:BikeControl.currentGear" && j["frame"].get<long long>() <= 630) {
            top_gear = std::max(top_gear, j["value"].get<int>());
        }
    }
    EXPECT_EQ(errors, 0) << out;
    EXPECT_GT(top, 60);
    EXPECT_GT(frame_past_60, 0);
    EXPECT_LE(frame_past_60, 630);
    EXPECT_GE(top_gear, 3);
    EXPECT_GE(last_speed, 0);
    EXPECT_LT(last_speed, 1) << "stopped by the brakes";
}

}  // namespace
