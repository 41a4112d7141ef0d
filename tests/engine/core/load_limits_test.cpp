// Data files that would exhaust the stack, the memory or the time of a load are refused with an error
// naming the file, the object and the limit; nothing of them enters the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "probe.h"
#include "support/test_engine.h"

namespace {

using engine::JsonLimits;

std::string nest(int depth, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// {"objects": [{"name": "N", "children": [{"name": "N", "children": [ ... inner ... ]}]}]}
std::string children_nest(int depth, const std::string& inner = "") {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

struct JsonCase {
    const char* what;
    std::string text;
    JsonLimits limits;
    const char* error;  // fragment of the error, or nullptr when the text must parse
};

TEST(DataFiles, JsonKeepsWithinItsLimitsOrNamesTheLimit) {
    const JsonLimits small{.max_bytes = 1000, .max_depth = 4, .max_text = 8, .max_entries = 3};
    const JsonCase cases[] = {
        {"within every limit", R"({"a": [1, 2, {"b": "12345678"}]})", small, nullptr},
        {"brackets and quotes inside a text", R"(["[[[[[\"{{{{,,,,"])", JsonLimits{.max_depth = 2}, nullptr},
        {"deep nest", nest(20000, "[", "]"), JsonLimits{}, "nest deeper than 256 levels (at byte 256)"},
        {"one level too deep", nest(5, "[", "]"), small, "nest deeper than 4 levels"},
        {"long text", R"(["123456789"])", small, "a text is longer than 8 bytes (at byte 2)"},
        {"long key", R"({"123456789": 1})", small, "a text is longer than 8 bytes"},
        {"many entries", "[1, 2, 3, 4]", small, "a list or object holds more than 3 entries"},
        {"large", std::string(1001, ' ') + "1", small, "is larger than 1000 bytes"},
        {"broken", R"({"a": )", small, "not valid JSON: parse error at line 1, column 7"},
        {"number past a double", "[1e400]", small, "not valid JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto doc = engine::parse_json_bounded(c.text, c.limits, &error);
        if (!c.error) {
            EXPECT_TRUE(doc) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(doc) << c.what;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(DataFiles, ReadingStopsAtTheBoundEvenWhereTheFileNeverEnds) {
    std::string text, error;
    EXPECT_FALSE(engine::read_file_bounded("/dev/zero", 1 << 20, &text, &error));
    EXPECT_EQ(error, "is larger than 1048576 bytes");
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(engine::read_file_bounded("/nonexistent/file.json", 100, &text, &error));
    EXPECT_EQ(error, "cannot be read");
    EXPECT_FALSE(engine::read_file_bounded(std::filesystem::temp_directory_path(), 100, &text, &error));
    EXPECT_EQ(error, "cannot be read");
}

// A content folder of its own for files made by the test, searched before the shipped ones.
class SceneLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::temp_path("limits_content");
        std::filesystem::create_directories(root_ + "/scenes");
        std::filesystem::create_directories(root_ + "/prefabs");
        e_->set_content_roots({root_, MOTO_TEST_DATA, MOTO_SOURCE_CONTENT});
        e_->create_object("Before");
    }
    void write(const std::string& relative, const std::string& text) { std::ofstream(root_ + "/" + relative) << text; }

    // Loading `scene` fails with an error holding `fragment`, and the running scene is untouched.
    void expect_refused(const std::string& scene, const std::string& fragment) {
        engine::LogCapture log;
        EXPECT_FALSE(e_->load_scene_now(scene)) << scene;
        ASSERT_EQ(log.count_level(engine::LogLevel::Error), 1) << scene;
        EXPECT_NE(log.lines()[0].text.find(fragment), std::string::npos) << log.lines()[0].text;
        EXPECT_EQ(e_->active_scene_name(), "Test");
        EXPECT_EQ(e_->objects().size(), 1u);
    }

    void expect_refused_by(engine::SceneLoader& loader, const std::string& scene, const std::string& fragment) {
        try {
            loader.build_file(root_ + "/scenes/" + scene + ".json");
            ADD_FAILURE() << scene << " accepted";
        } catch (const engine::SceneError& err) {
            EXPECT_NE(std::string(err.what()).find(fragment), std::string::npos) << err.what();
        }
        EXPECT_EQ(e_->objects().size(), 1u);
    }

    testing_support::TestEngine e_;
    std::string root_;
};

TEST_F(SceneLimitsTest, DeepNestsAreErrorsNotStackOverflows) {
    write("scenes/Deep.json", children_nest(20000));
    expect_refused("Deep", "Deep.json: lists and objects nest deeper than 256 levels");

    // Within the file's JSON limits: the deepest object allowed loads, one more level does not.
    write("scenes/Tall.json", children_nest(engine::SceneLimits{}.max_depth));
    EXPECT_TRUE(e_->load_scene_now("Tall"));
    e_->reset_scene("Test");
    e_->create_object("Before");
    write("scenes/Taller.json", children_nest(engine::SceneLimits{}.max_depth + 1));
    std::string path = "N";
    for (int i = 1; i < engine::SceneLimits{}.max_depth; ++i) path += "/N";
    expect_refused("Taller", "Taller.json: object '" + path + "': field 'children': objects nest more than 64 levels deep");

    // The same depth reached through prefabs, each well within the limit on its own.
    write("prefabs/tower.json", children_nest(40));
    write("scenes/Towers.json", children_nest(30, R"({"prefab": "tower"})"));
    expect_refused("Towers", "tower.json: object '" + path.substr(0, 2 * 34 - 1) +
                                 "': field 'children': objects nest more than 64 levels deep (prefabs included)");

    // A nest built in code rather than read skips the JSON limits and still meets the object limit.
    engine::Json doc = engine::Json::parse(children_nest(3));
    engine::Json* deepest = &doc["objects"][0]["children"][0]["children"][0];
    for (int i = 0; i < 20000; ++i) {
        (*deepest)["children"] = engine::Json::array();
        deepest = &(*deepest)["children"].emplace_back(engine::Json{{"name", "N"}});
    }
    engine::SceneLoader loader(*e_);
    EXPECT_THROW(loader.build_json(doc, "code.json"), engine::SceneError);
    EXPECT_EQ(e_->objects().size(), 1u);
}

TEST_F(SceneLimitsTest, WhatALoadMakesAndReadsIsBounded) {
    // Fifteen small prefabs, each holding the next twice, would make 65,535 objects.
    for (int i = 0; i < 15; ++i) {
        std::string next = i == 14 ? R"({"name": "Leaf"})"
                                   : R"({"prefab": "fan)" + std::to_string(i + 1) + R"("})";
        write("prefabs/fan" + std::to_string(i) + ".json",
              R"({"objects": [{"name": "F", "children": [)" + next + ", " + next + "]}]}");
    }
    write("scenes/Fan.json", R"({"objects": [{"prefab": "fan0"}]})");
    expect_refused("Fan", "objects, the limit of one scene (prefabs included)");

    // With smaller limits, so that the test stays quick: components count as well as objects, and
    // a prefab is read once per instance.
    engine::SceneLimits small;
    small.max_components = 100;
    small.max_bytes = 1 << 20;
    engine::SceneLoader loader(*e_, small);
    std::string many = R"({"objects": [)";
    for (int o = 0; o < 3; ++o) {
        many += std::string(o ? "," : "") + R"({"name": "O)" + std::to_string(o) + R"(", "components": [)";
        for (int c = 0; c < 40; ++c) many += std::string(c ? "," : "") + R"({"type": "Probe"})";
        many += "]}";
    }
    write("scenes/Many.json", many + "]}");
    expect_refused_by(loader, "Many", "Many.json: object 'O2': field 'Probe': the load makes more than 100 components");

    write("prefabs/padded.json", R"({"objects": [{"name": "P"}]})" + std::string(100000, ' '));
    std::string padded = R"({"objects": [)";
    for (int i = 0; i < 11; ++i) padded += std::string(i ? "," : "") + R"({"prefab": "padded"})";
    write("scenes/Padded.json", padded + "]}");
    expect_refused_by(loader, "Padded", "padded.json: the load reads more than 1048576 bytes of scene and prefab files");

    write("scenes/LongName.json", R"({"objects": [{"name": ")" + std::string(2000, 'x') + R"("}]})");
    expect_refused("LongName", "LongName.json: field 'name': longer than 1024 bytes");
}

}  // namespace
