// Scene files, prefabs, loading by name, persistent objects and refused files.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "probe.h"
#include "support/test_engine.h"

namespace {

using core_test::Probe;

TEST(Scenes, LoadFieldsReferencesAndPrefabOverrides) {
    testing_support::TestEngine e;
    ASSERT_TRUE(e->load_scene_now("CoreScene"));
    EXPECT_EQ(e->active_scene_name(), "CoreScene");
    auto* root = e->find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    auto* p = root->get_component<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, 7);
    EXPECT_EQ(p->label, "root");
    EXPECT_EQ(p->other.get(), e->find_by_path("Root/Child"));
    EXPECT_NEAR(root->transform().position().x, 1, 1e-5);
    EXPECT_NEAR(root->transform().euler_angles().y, 90, 1e-3);
    // The inactive child sits one metre along the parent's forward, which points along +x.
    auto child = e->find_by_path("Root/Child")->transform().position();
    EXPECT_NEAR(child.x, 2, 1e-5);
    EXPECT_NEAR(child.z, 3, 1e-5);

    auto* pair = e->find("PairA");
    ASSERT_NE(pair, nullptr);
    auto* outer = pair->get_component<Probe>();
    auto* inner = e->find("PairA/Inner")->get_component<Probe>();
    EXPECT_EQ(outer->other.get(), e->find("PairA/Inner"));  // the prefab's own path, after the rename
    EXPECT_EQ(inner->value, 42);
    EXPECT_EQ(inner->other.get(), root);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"awake", "on_enable"}));
}

TEST(Scenes, LoadHappensAtTheEndOfTheFrameAndPersistentObjectsSurvive) {
    testing_support::TestEngine e;
    ASSERT_TRUE(e->load_scene_now("CoreScene"));
    auto* keeper = e->find("Keeper")->get_component<Probe>();
    engine::Ref<Probe> root_probe(e->find("Root")->get_component<Probe>());
    e->load_scene("Second");
    EXPECT_EQ(e->active_scene_name(), "CoreScene");
    EXPECT_TRUE(root_probe.valid());
    e.frames(1);
    EXPECT_EQ(e->active_scene_name(), "Second");
    EXPECT_FALSE(root_probe.valid());
    EXPECT_EQ(e->find("Root"), nullptr);
    EXPECT_NE(e->find("Second"), nullptr);
    ASSERT_EQ(e->find("Keeper"), &keeper->object());
    EXPECT_EQ(keeper->calls.back(), "update");  // not disabled or re-awoken by the load
}

// A scene on a base: the base's objects first, names shared both ways, the scene's overrides over the
// base's own values and over the base's prefab overrides, and "at" after every override.
TEST(Scenes, ASceneOnABaseSharesItsNamesAndOverridesByPath) {
    testing_support::TestEngine e;
    ASSERT_TRUE(e->load_scene_now("OnBase"));
    std::vector<std::string> roots;
    for (auto& o : e->objects())
        if (!o->transform().parent()) roots.push_back(o->name());
    EXPECT_EQ(roots, (std::vector<std::string>{"Manager", "Rider", "Hud", "Start"}));

    auto* manager = e->find("Manager")->get_component<Probe>();
    auto* start = e->find("Start");
    EXPECT_EQ(manager->value, 3);
    EXPECT_EQ(manager->label, "base");
    EXPECT_EQ(manager->other.get(), start);  // the base names what the scene adds
    EXPECT_EQ(start->get_component<Probe>()->other.get(), &manager->object());
    auto* inner = e->find_by_path("Rider/Inner")->get_component<Probe>();
    EXPECT_EQ(inner->value, 11);
    EXPECT_EQ(inner->other.get(), e->find_by_path("Hud/Clock"));
    EXPECT_EQ(e->find_by_path("Rider")->get_component<Probe>()->other.get(), &inner->object());
    auto* clock = e->find_by_path("Hud/Clock");
    EXPECT_FALSE(clock->active_self());
    EXPECT_EQ(clock->tag(), "Clock");

    // Two metres ahead of the start, which faces +x.
    auto rider = e->find("Rider")->transform().position();
    EXPECT_NEAR(rider.x, 3, 1e-5);
    EXPECT_NEAR(rider.y, 2, 1e-5);
    EXPECT_NEAR(rider.z, 3, 1e-5);
    EXPECT_NEAR(e->find("Rider")->transform().euler_angles().y, 90, 1e-3);

    // A scene of overrides only, on a scene on a base: the last file has the last word.
    ASSERT_TRUE(e->load_scene_now("OnOnBase"));
    EXPECT_EQ(e->find("Manager")->get_component<Probe>()->label, "top");
    EXPECT_EQ(e->find("Manager")->get_component<Probe>()->value, 3);
    EXPECT_NEAR(e->find("Rider")->transform().position().x, 7, 1e-5);
}

struct BadScene {
    const char* json;
    const char* message;  // a fragment the error must hold
};

class RefusedScenes : public ::testing::TestWithParam<BadScene> {};

TEST_P(RefusedScenes, NameTheFileObjectAndFieldAndLeaveTheSceneAlone) {
    testing_support::TestEngine e;
    engine::LogCapture log;
    auto& before = e->create_object("Before");
    auto doc = engine::Json::parse(GetParam().json);
    engine::SceneLoader loader(e.get());
    try {
        loader.build_json(doc, "bad.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& err) {
        EXPECT_NE(std::string(err.what()).find(GetParam().message), std::string::npos) << err.what();
    }
    e.frames(1);
    EXPECT_EQ(e->find("Before"), &before);
    EXPECT_EQ(e->objects().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Core, RefusedScenes,
    ::testing::Values(
        BadScene{R"({"things": []})", "bad.json: missing the list \"objects\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "bad.json: object 'A': field 'Nope': unknown component type"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "valu": 1}]}]})",
                 "object 'A': field 'Probe.valu': unknown field"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "value": "seven"}]}]})",
                 "object 'A': field 'Probe.value': expected a whole number"},
        BadScene{R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "other": "Ghost"}]}]}]})",
                 "object 'A/B': field 'Probe.other': no object 'Ghost'"},
        BadScene{R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})",
                 "object 'A': field 'transform.position': expected [x, y, z]"},
        BadScene{R"({"objects": [{"tag": "x"}]})", "every object needs a name"},
        BadScene{R"({"objects": [{"prefab": "../scenes/CoreScene"}]})", "is not a plain prefab name"},
        BadScene{R"({"objects": [{"prefab": "loop"}]})", "prefabs nest too deep"},
        // Numbers past their field's type: 1e39 would become infinity in a float.
        BadScene{R"({"objects": [{"name": "A", "transform": {"position": [1e39, 0, 0]}}]})",
                 "object 'A': field 'transform.position': expected a finite number within about +-3.4e38, not 1e+39"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "value": 2147483648}]}]})",
                 "field 'Probe.value': expected a whole number from -2147483648 to 2147483647, not 2147483648"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "value": -18446744073709551615}]}]})",
                 "field 'Probe.value': expected a whole number"},
        BadScene{R"({"objects": [], "overides": {}})", "bad.json: field 'overides': unknown file property"},
        BadScene{R"({"base": "Nowhere"})", "bad.json: field 'base': base scene 'Nowhere' not found"},
        BadScene{R"({"base": "SelfBase"})", "scenes build on each other too deep"},
        BadScene{R"({"objects": [{"prefab": "on_base"}]})", "a prefab builds on another by placing it"},
        BadScene{R"({"objects": [], "overrides": {"A": {}}})", "only a scene on a base overrides objects by path"},
        BadScene{R"({"base": "BaseParts", "objects": [{"name": "Start"}], "overrides": {"Hud/Ghost": {}}})",
                 "bad.json: field 'overrides': no object 'Hud/Ghost'"},
        BadScene{R"({"base": "BaseParts", "objects": [{"name": "Start"}],
                     "overrides": {"Manager": {"Probe": {"vale": 1}}}})",
                 "bad.json: object 'Manager': field 'Probe.vale': unknown field"},
        // The base refers to "Start", which this scene does not add: the base's file is named.
        BadScene{R"({"base": "BaseParts"})", "BaseParts.json: object 'Manager': field 'Probe.other': no object 'Start'"},
        BadScene{R"({"objects": [{"name": "A", "transform": {"at": "B"}}]})",
                 "bad.json: object 'A': field 'transform.at': no object 'B'"}));

TEST(Scenes, BadNamesAndFilesAreRefusedAndTheSceneGoesOn) {
    testing_support::TestEngine e("Current");
    engine::LogCapture log;
    const char* names[] = {"", "../tests/data/scenes/CoreScene", "scenes/CoreScene", "Missing", "NotJson", "a\\b"};
    for (const char* n : names) {
        log.clear();
        e->load_scene(n);
        e.frames(1);
        EXPECT_EQ(e->active_scene_name(), "Current") << n;
        EXPECT_EQ(log.count_level(engine::LogLevel::Error), 1) << n;
    }
    e->load_scene("NotJson");
    e.frames(1);
    EXPECT_TRUE(log.contains("NotJson.json: not valid JSON"));
}

// The one who asked hears why a load failed, so that it can tell the player and go somewhere: a
// missing scene at once, a broken file at the end of the frame; a load that works says nothing.
TEST(Scenes, AFailedLoadIsReportedToTheOneWhoAskedForIt) {
    testing_support::TestEngine e("Current");
    engine::LogCapture log;
    std::vector<std::string> heard;
    auto ask = [&](const char* name) {
        e->load_scene(name, [&, name](const std::string& reason) { heard.push_back(std::string(name) + ": " + reason); });
    };
    ask("Missing");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "Missing: scene 'Missing' not found");
    ask("NotJson");
    EXPECT_EQ(heard.size(), 1u) << "a broken file is found out when it is loaded";
    e.frames(1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[1].find("NotJson.json: not valid JSON"), std::string::npos) << heard[1];
    EXPECT_EQ(e->active_scene_name(), "Current");
    ask("Second");
    e.frames(1);
    EXPECT_EQ(e->active_scene_name(), "Second");
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
