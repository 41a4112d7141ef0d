// The level contract: a small level that holds everything, and the same level missing one thing at
// a time, each fault named by file, object and field. (Every shipped level is checked and ridden in
// tests/game/levels.)
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/course/level_contract.h"
#include "support/test_engine.h"

namespace {

using engine::Json;

// The least a level can be: plain objects where the real one has the HUD and the bikes.
Json small_level() {
    // Both lists are filled in one pass so that each entry of Game_Manager's all_vehicles names a
    // bike that exists. Ten is the number the contract accepts: with the last entry gone, the
    // "nine vehicles" case below expects a fault.
    Json vehicles = Json::array(), names = Json::array();
    for (int i = 0; i < 10; ++i) {
        const std::string n = "Bike" + std::to_string(i);
        names.push_back(n);
        // The fault cases reach into this by position: components[0] is BikeControl and
        // children[0] is the tagged PlayerCollider, so reordering either list makes those cases
        // break something else. The camera paths start with the bike's own name, as in
        // "Bike3/View0", and have to match the View children listed further down.
        vehicles.push_back({{"name", n}, {"tag", "Player"}, {"active", false},
                            {"components", {{{"type", "BikeControl"}},
                                            {{"type", "CarController"}},
                                            {{"type", "VehicleCameraConfig"},
                                             {"all_cameras", {n + "/View0", n + "/View1", n + "/View2", n + "/View3"}}}}},
                            {"children", {{{"name", "PlayerCollider"}, {"tag", "PlayerCollider"},
                                           {"components", {{{"type", "BoxCollider"}, {"is_trigger", true}}}}},
                                          {{"name", "View0"}, {"components", {{{"type", "Camera"}}}}},
                                          {{"name", "View1"}, {"components", {{{"type", "Camera"}}}}},
                                          {{"name", "View2"}, {"components", {{{"type", "Camera"}}}}},
                                          {{"name", "View3"}, {"components", {{{"type", "Camera"}}}}}}}});
    }
    // The course runs along z. The deck is 100 long around z = 40, so it spans -10 to 90 with its
    // top at y = 10, and holds the start (0), the checkpoint (40) and the finish (85). The floor,
    // 200 long around the same z, spans -60 to 140 at y = -2. Cut to 60 it covers only 10 to 70,
    // and raised to y = 12 it is above the deck: those are the two floor cases. Game_Manager's
    // dialogs, labels and buttons are given as paths from a top-level object, so renaming anything
    // under Canvas means changing its path too.
    Json objects = {
        {{"name", "Game_Manager"},
         {"components",
          {{{"type", "Game_Manager"}, {"menuLevelName", "Menu"}, {"gamePlayDialogue", "Canvas/HUD"},
            {"pauseDialogue", "Canvas/Pause"}, {"completeDialogue", "Canvas/Complete"},
            {"failedDialogue", "Canvas/Failed"}, {"watchVideo_Button", "Canvas/Failed"},
            {"button_bg_image", "Canvas/HUD"}, {"control_switch_Button", "Canvas/HUD/Switch"},
            {"control_switch_sprites", {"sprites/control_buttons.png", "sprites/control_tilt.png", "sprites/control_wheel.png"}},
            {"all_vehicles", names}, {"loading_text", "Canvas/Failed/Loading"},
            {"loading_text_repo", "Canvas/HUD/timer_text"}}}}},
        {{"name", "Sound"}, {"components", {{{"type", "PlaySound"}}}}},
        {{"name", "Canvas"},
         {"components", {{{"type", "Canvas"}}}},
         {"children",
          {{{"name", "HUD"}, {"children", {{{"name", "Switch"}, {"components", {{{"type", "Image"}}}}},
                                           {{"name", "timer_text"}, {"components", {{{"type", "Text"}}}}}}}},
           {{"name", "Pause"}},
           {{"name", "Complete"}},
           {{"name", "Failed"}, {"children", {{{"name", "Loading"}, {"components", {{{"type", "Text"}}}}}}}}}}},
        {{"name", "StartCheckPoint"}, {"transform", {{"position", {0, 10.7, 0}}}}},
        {{"name", "Deck"}, {"tag", "street"}, {"transform", {{"position", {0, 9.5, 40}}}},
         {"components", {{{"type", "BoxCollider"}, {"size", {8, 1, 100}}}}}},
        {{"name", "CheckPoint1"}, {"transform", {{"position", {0, 12, 40}}}},
         {"components", {{{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {8, 4, 1}}},
                         {{"type", "checkpoint"}, {"near_Checkpoint", "CheckPoint1/Marker"}}}},
         {"children", {{{"name", "Marker"}}}}},
        {{"name", "Finish"}, {"tag", "LevelFinish"}, {"transform", {{"position", {0, 11, 85}}}},
         {"components", {{{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {8, 4, 1}}}}}},
        {{"name", "WorldBounds"}, {"tag", "WorldBounds"}, {"transform", {{"position", {0, -2, 40}}}},
         {"components", {{{"type", "BoxCollider"}, {"size", {100, 1, 200}}}}}},
        {{"name", "LevelClock"}, {"components", {{{"type", "Timer"}, {"minutes", 1}}}}}};
    // The bikes join the list last, although Game_Manager, at its head, already refers to them by
    // name.
    for (auto& v : vehicles) objects.push_back(v);
    return {{"objects", objects}};
}

// Returns a reference into the document, so a case edits the level in place; the reference must
// not be kept across an erase from the list. Only top-level objects are searched, and children are
// reached by index from there.
Json& object(Json& doc, const std::string& name) {
    for (auto& o : doc["objects"])
        if (o["name"] == name) return o;
    // A misspelt name stops the test here instead of letting a case run on an unchanged level.
    throw std::runtime_error("no " + name);
}

// Unlike object(), a name that is not found leaves the document as it was; the case then fails
// because no fault is reported.
void erase(Json& doc, const std::string& name) {
    auto& list = doc["objects"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]["name"] == name) {
            list.erase(i);
            // Leaving at once matters: the erase moves the later entries down one place, and names
            // are unique in this level.
            return;
        }
}

// One way to spoil the level and the single fault expected from it. The cases fill the members by
// position, so a new member in the middle shifts every row.
struct FaultCase {
    const char* what;
    // Works on a copy made for this case alone.
    std::function<void(Json&)> change;
    std::string scene = "Level4";
    // Both are compared whole. An empty string expects the fault to leave that part empty, as when
    // no sound manager exists and there is no object to name.
    const char* object;  // the fault names these
    const char* field;
    const char* message;  // a fragment of it
};

TEST(LevelContract, ASmallLevelHoldingEverythingPasses) {
    testing_support::TestEngine e;
    auto faults = game::check_level_json(e.get(), small_level(), "Level4", "small.json");
    for (auto& f : faults) ADD_FAILURE() << f.text();
    // The check must leave no objects behind in the engine it was given; the next test relies on
    // this to run all its cases in one engine.
    EXPECT_TRUE(e->objects().empty());
}

TEST(LevelContract, EachMissingPieceIsNamedByFileObjectAndField) {
    const FaultCase cases[] = {
        {"not a level's name", [](Json&) {}, "Bonus", "", "name", "named Level1 to Level12"},
        {"no controller", [](Json& d) { erase(d, "Game_Manager"); }, "Level4", "Game_Manager", "Game_Manager",
         "no object 'Game_Manager'"},
        {"no pause dialog",
         [](Json& d) { object(d, "Game_Manager")["components"][0].erase("pauseDialogue"); }, "Level4", "Game_Manager",
         "Game_Manager.pauseDialogue", "not set"},
        {"two steering icons",
         [](Json& d) { object(d, "Game_Manager")["components"][0]["control_switch_sprites"].erase(2); }, "Level4",
         "Game_Manager", "Game_Manager.control_switch_sprites", "three"},
        {"nine vehicles", [](Json& d) { object(d, "Game_Manager")["components"][0]["all_vehicles"].erase(9); },
         "Level4", "Game_Manager", "Game_Manager.all_vehicles", "holds 9 vehicles"},
        {"an empty slot", [](Json& d) { object(d, "Game_Manager")["components"][0]["all_vehicles"][3] = nullptr; },
         "Level4", "Game_Manager", "Game_Manager.all_vehicles[3]", "empty"},
        {"a vehicle not tagged", [](Json& d) { object(d, "Bike2")["tag"] = "Untagged"; }, "Level4", "Bike2", "tag",
         "tagged \"Player\""},
        {"a vehicle without the bike", [](Json& d) { object(d, "Bike5")["components"].erase(0); }, "Level4", "Bike5",
         "BikeControl", "no bike"},
        {"a vehicle without its trigger", [](Json& d) { object(d, "Bike7")["children"][0]["tag"] = "Untagged"; },
         "Level4", "Bike7", "PlayerCollider", "PlayerCollider"},
        {"no start", [](Json& d) { erase(d, "StartCheckPoint"); }, "Level4", "StartCheckPoint", "", "nowhere to start"},
        {"no sound manager", [](Json& d) { erase(d, "Sound"); }, "Level4", "", "PlaySound", "no sound manager"},
        {"no finish", [](Json& d) { erase(d, "Finish"); }, "Level4", "", "LevelFinish", "cannot be finished"},
        {"no floor", [](Json& d) { erase(d, "WorldBounds"); }, "Level4", "WorldBounds", "", "never end"},
        {"a floor too short", [](Json& d) { object(d, "WorldBounds")["components"][0]["size"] = {100, 1, 60}; },
         "Level4", "WorldBounds", "WorldBounds", "does not lie under 'Deck'"},
        {"a floor above the deck", [](Json& d) { object(d, "WorldBounds")["transform"]["position"] = {0, 12, 40}; },
         "Level4", "WorldBounds", "WorldBounds", "does not lie under 'Deck'"},
        {"a checkpoint without its marker",
         [](Json& d) { object(d, "CheckPoint1")["components"][1].erase("near_Checkpoint"); }, "Level4", "CheckPoint1",
         "checkpoint.near_Checkpoint", "no marker"},
        {"a solid checkpoint", [](Json& d) { object(d, "CheckPoint1")["components"][0]["is_trigger"] = false; },
         "Level4", "CheckPoint1", "BoxCollider.is_trigger", "must be a trigger"},
        {"a clock without its label",
         [](Json& d) { object(d, "Canvas")["children"][0]["children"][1]["name"] = "clock_label";
                       // The label is renamed and Game_Manager's reference follows it. Without
                       // this second step the level would not load, and the fault would be about
                       // the reference instead of the clock.
                       object(d, "Game_Manager")["components"][0]["loading_text_repo"] = "Canvas/HUD/clock_label"; },
         "Level4", "LevelClock", "Timer", "timer_text"},
        {"a reference to nothing", [](Json& d) { object(d, "Game_Manager")["components"][0]["pauseDialogue"] = "Canvas/Paws"; },
         "Level4", "", "", "does not load: small.json: object 'Game_Manager': field 'Game_Manager.pauseDialogue': no object 'Canvas/Paws'"},
    };
    testing_support::TestEngine e;
    for (auto& c : cases) {
        // A fresh level each time, so that no change carries over into the next case.
        Json doc = small_level();
        c.change(doc);
        auto faults = game::check_level_json(e.get(), doc, c.scene, "small.json");
        // Exactly one fault: a change that also upsets a second rule fails here. It is an
        // assertion because the lines below read faults[0], so the first case to miss ends the
        // test.
        ASSERT_EQ(faults.size(), 1u) << c.what << ": " << (faults.empty() ? "" : faults[0].text());
        EXPECT_EQ(faults[0].file, "small.json") << c.what;
        EXPECT_EQ(faults[0].object, c.object) << c.what;
        EXPECT_EQ(faults[0].field, c.field) << c.what;
        EXPECT_NE(faults[0].message.find(c.message), std::string::npos) << c.what << ": " << faults[0].text();
        EXPECT_TRUE(e->objects().empty()) << c.what;
    }
}

// The level the authoring guide walks through holds what a level needs, under a level's name.
TEST(LevelContract, TheGuidesWorkedExampleIsALevel) {
    testing_support::TestEngine e;
    const std::string file = std::string(MOTO_TEST_DATA) + "/scenes/ExampleLevel.json";
    // Malformed JSON throws here and fails the test before any check is made.
    auto doc = Json::parse(testing_support::read_file(file));
    // The name is passed separately from the file, because a scene called ExampleLevel would be
    // refused: only Level1 to Level12 are level names.
    for (auto& f : game::check_level_json(e.get(), doc, "Level2", file)) ADD_FAILURE() << f.text();
}

// The same check for authors, with its answer in the exit status.
TEST(LevelContract, TheCheckSceneOptionAnswersInItsExitStatus) {
    std::string out;
    EXPECT_EQ(testing_support::run_motocourse("--check-scene Level1", &out), 0) << out;
    EXPECT_NE(out.find("Level1: holds everything a level needs"), std::string::npos) << out;
    // Menu is a scene of the game but no level. The message is checked along with the status, so
    // that a run failing for another reason does not pass for a refusal.
    EXPECT_EQ(testing_support::run_motocourse("--check-scene Menu", &out), 1) << out;
    EXPECT_NE(out.find("Menu.json: object 'StartCheckPoint': no object 'StartCheckPoint'"), std::string::npos) << out;
}

}  // namespace
