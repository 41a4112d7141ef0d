// The house layout of scene and prefab files: numbers as a person writes them, flat values on one
// line or filled like a paragraph, objects one to a line, and every shipped file already so.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/registry.h"

#include "support/test_engine.h"
#include "tools/content_format.h"

namespace {

using content_format::Json;

struct NumberCase {
    const char* in;
    const char* out;
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, AreWrittenAsTheShortestTextOfTheSameFloat) {
    EXPECT_EQ(content_format::number(Json::parse(GetParam().in)), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(ContentFormat, Numbers,
                         ::testing::Values(NumberCase{"9.450000000000001", "9.45"}, NumberCase{"120.0", "120"},
                                           NumberCase{"0.30000001192092896", "0.3"}, NumberCase{"-4.85", "-4.85"},
                                           NumberCase{"-0.0", "0"}, NumberCase{"7", "7"}, NumberCase{"-12", "-12"},
                                           NumberCase{"0.00001", "1e-05"}, NumberCase{"2500000000.0", "2.5e+09"},
                                           NumberCase{"35000.0", "35000"}));

TEST(ContentFormat, LaysOutObjectsOneToALineAndFillsFlatValues) {
    const auto doc = Json::parse(R"({"about": "x", "objects": [
        {"name": "Marker", "transform": {"position": [0, -1.3, 0]}},
        {"name": "Deck", "tag": "street", "components": [{"type": "BoxCollider"},
            {"type": "AudioSource", "clip": "sounds/engine_idle.wav", "loop": true, "playOnAwake": true,
             "minDistance": 5.0, "volume": 1, "names": ["Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"]}],
         "children": [{"name": "Empty", "children": []}]}]})");
    const char* expected = R"({
  "about": "x",
  "objects": [
    {"name": "Marker", "transform": {"position": [0, -1.3, 0]}},
    {
      "name": "Deck",
      "tag": "street",
      "components": [
        {"type": "BoxCollider"},
        {"type": "AudioSource", "clip": "sounds/engine_idle.wav", "loop": true, "playOnAwake": true, "minDistance": 5,
         "volume": 1, "names": ["Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"]}
      ],
      "children": [
        {"name": "Empty", "children": []}
      ]
    }
  ]
}
)";
    const std::string tidy = content_format::format(doc);
    EXPECT_EQ(tidy, expected);
    EXPECT_EQ(content_format::format(Json::parse(tidy)), tidy);
}

// Files are written by hand and may be tidied by the tool; either way they stay in one layout, so
// that a change to a level is a change of a few lines.
TEST(ContentFormat, EveryShippedSceneAndPrefabIsInTheHouseLayout) {
    int files = 0;
    for (const char* folder : {"scenes", "prefabs"}) {
        for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MOTO_SOURCE_CONTENT) / folder)) {
            if (entry.path().extension() != ".json") continue;
            ++files;
            const std::string text = testing_support::read_file(entry.path().string());
            EXPECT_EQ(content_format::format(Json::parse(text)), text)
                << entry.path() << " is not in the house layout: run build/<preset>/tools/content_format on it";
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
