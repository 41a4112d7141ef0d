// The settings' CONTROLS page in the built game: a rebound key and controller button and the manual
// gearbox are kept in the user's settings file, and the next run rides with them; a button given to
// one control leaves the one that had it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace {

using testing_support::run_motocourse;
using testing_support::temp_path;

std::string script(const std::string& name, const std::string& events) {
    const std::string path = temp_path(name);
    std::ofstream(path) << R"({"events": [)" << events << "]}";
    return path;
}

TEST(ControlsSettings, ARemappedControlAndTheManualGearboxAreKeptAndRiddenWithNextTime) {
    const std::string settings = temp_path("user") + "/config/motocourse/settings.json";
    std::filesystem::remove(settings);
    std::string out;
    // Gear up goes to G and the controller's north button, which the camera had until then.
    const std::string remap_trace = temp_path("remap.jsonl");
    ASSERT_EQ(run_motocourse("--headless --fps 60 --frames 140 --trace " + remap_trace +
                                 " --watch Canvas/Settings/Controls/Box/Note:Text.text --input " +
                                 script("remap.json", R"(
        {"frame": 70, "click": "Canvas/Menu/Settings"},
        {"frame": 90, "click": "Canvas/Settings/Box/Controls"},
        {"frame": 100, "click": "Canvas/Settings/Controls/Box/Gearbox"},
        {"frame": 110, "click": "Canvas/Settings/Controls/Box/GearUp"},
        {"frame": 115, "key": "G", "state": "down"}, {"frame": 116, "key": "G", "state": "up"},
        {"frame": 120, "click": "Canvas/Settings/Controls/Box/GearUp"},
        {"frame": 125, "pad": "North", "state": "down"}, {"frame": 126, "pad": "North", "state": "up"},
        {"frame": 130, "click": "Canvas/Settings/Controls/Box/Boost"},
        {"frame": 135, "key": "Escape", "state": "down"})"),
                             &out),
              0)
        << out;
    std::ifstream in(settings);
    ASSERT_TRUE(in) << settings;
    const auto kept = nlohmann::json::parse(in);
    EXPECT_EQ(kept["play"]["gearbox"], "manual");
    EXPECT_EQ(kept["controls"]["GearUp"], (nlohmann::json{{"keys", {"G"}}, {"pad", {"North"}}}));
    EXPECT_FALSE(kept["controls"].contains("Boost")) << "Escape leaves a control as it was";
    EXPECT_EQ(kept["controls"]["Camera"], (nlohmann::json{{"keys", {"C"}}, {"pad", nlohmann::json::array()}}));
    std::vector<std::string> notes;
    for (auto& l : testing_support::read_trace(remap_trace))
        if (l.kind() == "watch" && l.j["value"].is_string()) notes.push_back(l.j["value"].get<std::string>());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "North moved from Camera to Gear up"), notes.end())
        << testing_support::read_file(remap_trace);

    // The next run: the bike starts in neutral; PageUp no longer shifts, G and North do (a second
    // apart: a shift up takes that long).
    const std::string trace = temp_path("manual.jsonl");
    ASSERT_EQ(run_motocourse("--headless --fps 60 --frames 150 --scene Level1 --trace " + trace +
                                 " --watch RedBike:BikeControl.currentGear --watch RedBike:BikeControl.NeutralGear" +
                                 " --input " + script("manual.json", R"(
        {"frame": 40, "key": "PageUp", "state": "down"}, {"frame": 41, "key": "PageUp", "state": "up"},
        {"frame": 60, "key": "G", "state": "down"}, {"frame": 61, "key": "G", "state": "up"},
        {"frame": 130, "pad": "North", "state": "down"}, {"frame": 131, "pad": "North", "state": "up"})"),
                             &out),
              0)
        << out;
    std::vector<std::string> changes;
    for (auto& l : testing_support::read_trace(trace))
        if (l.kind() == "watch") {
            const std::string path = l.j.value("path", "");
            changes.push_back(std::to_string(l.frame) + " " + path.substr(path.rfind('.') + 1) + "=" + l.j["value"].dump());
        }
    const std::vector<std::string> expected{"1 currentGear=0", "1 NeutralGear=true", "60 currentGear=1",
                                            "60 NeutralGear=false", "130 currentGear=2"};
    EXPECT_EQ(changes, expected);
}

}  // namespace
