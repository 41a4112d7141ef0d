// Course pieces from a few numbers: the exit stands where the next piece joins, the slab is closed
// and faces outward, the collider is the surface that is drawn, and scene files chain pieces exit to
// entry in any order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/components.h"
#include "game/course/deck_geometry.h"
#include "game/course/deck_shape.h"
#include "support/test_engine.h"

namespace {

using engine::Vec3;
using game::course::DeckParams;

constexpr float kPi = 3.14159265f;

struct ShapeCase {
    const char* what;
    DeckParams params;
    Vec3 exit;
    float heading;
    float volume;  // of the slab: width x thickness x centre-line length, for an unbanked section
};

DeckParams make(std::initializer_list<std::pair<const char*, float>> values, const char* profile = "linear") {
    DeckParams p;
    p.profile = profile;
    for (auto& [k, v] : values) {
        std::string key = k;
        if (key == "length") p.length = v;
        if (key == "rise") p.rise = v;
        if (key == "steps") p.steps = static_cast<int>(v);
        if (key == "turn") p.turn = v;
        if (key == "radius") p.radius = v;
        if (key == "kerb") p.kerb = v;
        if (key == "bank") p.bank = v;
        if (key == "bank_ease") p.bank_ease = v;
        if (key == "width") p.width = v;
    }
    return p;
}

float signed_volume(const game::course::DeckGeometry& g) {
    double v = 0;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const Vec3 a = g.positions[g.indices[i]], b = g.positions[g.indices[i + 1]], c = g.positions[g.indices[i + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Every edge of a closed surface is shared by two triangles, running opposite ways.
int open_edges(const game::course::DeckGeometry& g) {
    auto key = [](Vec3 p) {
        return std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000));
    };
    std::map<std::pair<decltype(key(Vec3())), decltype(key(Vec3()))>, int> edges;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            auto a = key(g.positions[g.indices[i + k]]), b = key(g.positions[g.indices[i + (k + 1) % 3]]);
            edges[{a, b}] += 1;
            edges[{b, a}] -= 1;
        }
    int open = 0;
    for (auto& [e, n] : edges) open += n != 0;
    return open;
}

class DeckShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DeckShapes, EndAtTheirExitAsAClosedOutwardSlab) {
    const ShapeCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(game::course::check_deck(c.params, &error)) << error;
    auto g = game::course::build_deck(c.params);
    EXPECT_NEAR(g.exit_position.x, c.exit.x, 1e-3f) << c.what;
    EXPECT_NEAR(g.exit_position.y, c.exit.y, 1e-3f) << c.what;
    EXPECT_NEAR(g.exit_position.z, c.exit.z, 1e-3f) << c.what;
    EXPECT_NEAR(g.exit_heading, c.heading, 1e-4f) << c.what;
    // A step's side meets its risers in T-junctions; its volume below still shows the slab closed.
    if (c.params.steps == 0) EXPECT_EQ(open_edges(g), 0) << c.what;
    // Positive: every face looks outward. A curve's slab is a bent box: Pappus gives its volume.
    EXPECT_NEAR(signed_volume(g), c.volume, c.volume * 0.01f) << c.what;
    const auto end = game::course::deck_station(c.params, 1);
    EXPECT_NEAR(glm::length(end.position - g.exit_position), 0, 1e-3f) << c.what;
}

const float kQuarter = 20 * kPi / 2;  // centre line of a quarter turn on a 20 m radius

INSTANTIATE_TEST_SUITE_P(
    Course, DeckShapes,
    ::testing::Values(
        ShapeCase{"straight", make({{"length", 20}}), {0, 0, 20}, 0, 8 * 1 * 20},
        ShapeCase{"kerbed straight", make({{"length", 10}, {"kerb", 0.3f}}), {0, 0, 10}, 0, 8 * 10},
        ShapeCase{"ramp", make({{"length", 10}, {"rise", 2.5f}}), {0, 2.5f, 10}, 0, 8 * 10},
        ShapeCase{"kicker", make({{"length", 6}, {"rise", 1.5f}}, "kick"), {0, 1.5f, 6}, 0, 8 * 6},
        ShapeCase{"smooth landing", make({{"length", 15}, {"rise", -2.5f}}, "smooth"), {0, -2.5f, 15}, 0, 8 * 15},
        ShapeCase{"steps up", make({{"length", 12}, {"rise", 0.8f}, {"steps", 4}}), {0, 0.8f, 12}, 0, 8 * 12},
        ShapeCase{"right quarter turn", make({{"turn", 90}, {"radius", 20}}), {20, 0, 20}, 90, 8 * kQuarter},
        ShapeCase{"left eighth turn", make({{"turn", -45}, {"radius", 20}}),
                  {-20 * (1 - std::cos(kPi / 4)), 0, 20 * std::sin(kPi / 4)}, -45, 8 * 20 * kPi / 4},
        ShapeCase{"climbing half turn", make({{"turn", 180}, {"radius", 12}, {"rise", 3}}), {24, 3, 0}, 180,
                  8 * 12 * kPi}));

// Bank does not change where a piece ends, and a banked slab keeps its volume.
TEST(Course, ABankedTurnRaisesItsOuterEdgeAndEasesTheBankAtItsEnds) {
    auto p = make({{"turn", 90}, {"radius", 25}, {"bank", 20}, {"bank_ease", 0.25f}});
    auto mid = game::course::deck_station(p, 0.5f);
    auto entry = game::course::deck_station(p, 0);
    // A right turn: its outer edge is the left one, which stands up.
    const Vec3 left = mid.position - mid.right * 4.0f, right = mid.position + mid.right * 4.0f;
    EXPECT_NEAR(left.y - right.y, 8 * std::sin(20 * kPi / 180), 1e-3f);
    EXPECT_NEAR(entry.right.y, 0, 1e-5f);  // flat where it joins
    auto g = game::course::build_deck(p);
    EXPECT_EQ(open_edges(g), 0);
    EXPECT_NEAR(signed_volume(g), 8 * 25 * kPi / 2, 8 * 25 * kPi / 2 * 0.01f);
}

// Walls stand on the deck inside its edges, so a wall adds its own box section to the slab.
TEST(Course, WallsStandAlongTheEdgesOfACurve) {
    auto p = make({{"turn", 90}, {"radius", 20}});
    p.walls = "both";
    p.wall_height = 1.2f;
    auto g = game::course::build_deck(p);
    EXPECT_NEAR(signed_volume(g), (8 * 1 + 2 * 0.3f * 1.2f) * kQuarter, 8 * kQuarter * 0.01f);
    float highest = -1;
    for (auto& v : g.positions) highest = std::max(highest, v.y);
    EXPECT_NEAR(highest, 1.2f, 1e-4f);
}

TEST(Course, NumbersThatMakeNoDeckAreNamed) {
    const std::pair<DeckParams, const char*> bad[] = {
        {make({{"length", 0}}), "length must be above 0"},
        {make({{"turn", 90}, {"radius", 3}}), "radius must be more than half the width"},
        {make({{"kerb", 4}}), "kerb must be"},
        {make({{"bank", 75}}), "bank must be less than 60"},
        {make({{"length", 10}}, "wavy"), "profile must be"},
        {make({{"length", NAN}}), "finite"},
        {[] { auto p = make({{"length", 10}}); p.walls = "middle"; return p; }(), "walls must be"},
    };
    for (auto& [p, message] : bad) {
        std::string error;
        EXPECT_FALSE(game::course::check_deck(p, &error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

engine::SceneObject* load(testing_support::TestEngine& e, const char* json) {
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(e.get()));
    engine::SceneLoader loader(e.get());
    e->commit_objects(loader.build_json(engine::Json::parse(json), "course.json"));
    return nullptr;
}

// Written last to first: each piece is placed after the one it stands at, whatever the file order.
TEST(Course, PiecesChainExitToEntryAndRideOnTheSurfaceTheyDraw) {
    testing_support::TestEngine e;
    load(e, R"({"objects": [
        {"name": "C", "transform": {"at": "B/Exit"}, "children": [{"name": "Exit"}],
         "components": [{"type": "MeshCollider"}, {"type": "MeshRenderer"}, {"type": "DeckShape", "length": 10, "rise": 2}]},
        {"name": "B", "transform": {"at": "A/Exit"}, "children": [{"name": "Exit"}],
         "components": [{"type": "MeshCollider"}, {"type": "MeshRenderer"}, {"type": "DeckShape", "turn": -90, "radius": 15}]},
        {"name": "A", "transform": {"position": [5, 1, 0], "rotation": [0, 90, 0]}, "children": [{"name": "Exit"}],
         "components": [{"type": "MeshCollider"}, {"type": "MeshRenderer"}, {"type": "DeckShape", "length": 20}]}
    ]})");
    // A runs 20 m along +x; B turns left, to heading +z, on a 15 m radius; C climbs 2 m along +z.
    auto* c = e->find("C");
    ASSERT_NE(c, nullptr);
    const Vec3 entry = c->transform().position();
    EXPECT_NEAR(entry.x, 5 + 20 + 15, 1e-3f);
    EXPECT_NEAR(entry.y, 1, 1e-3f);
    EXPECT_NEAR(entry.z, 15, 1e-3f);
    EXPECT_NEAR(c->transform().euler_angles().y, 0, 1e-2f);
    const Vec3 end = e->find_by_path("C/Exit")->transform().position();
    EXPECT_NEAR(end.y, 3, 1e-3f);
    EXPECT_NEAR(end.z, 25, 1e-3f);

    e.frames(2);
    auto* world = e->subsystem<engine::PhysicsWorld>();
    for (const char* name : {"A", "B", "C"}) {
        auto* piece = e->find(name)->get_component<game::DeckShape>();
        ASSERT_NE(piece->object().get_component<engine::MeshRenderer>()->mesh_data(), nullptr);
        for (float t : {0.1f, 0.5f, 0.9f}) {
            auto s = piece->world_station(t);
            for (float across : {-3.5f, 0.0f, 3.5f}) {
                const Vec3 above = s.position + s.right * across + Vec3(0, 5, 0);
                auto hit = world->raycast(above, {0, -1, 0}, 10);
                ASSERT_TRUE(hit) << name << " t " << t;
                EXPECT_NEAR(hit->point.y, (s.position + s.right * across).y, 0.01f) << name << " t " << t;
            }
        }
    }
}

TEST(Course, ABadPieceRefusesTheFileNamingItsObject) {
    testing_support::TestEngine e;
    engine::SceneLoader loader(e.get());
    try {
        loader.build_json(engine::Json::parse(R"({"objects": [{"name": "Bend", "components": [
            {"type": "DeckShape", "turn": 90, "radius": 2}]}]})"),
                          "course.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& err) {
        EXPECT_NE(std::string(err.what()).find("course.json: object 'Bend': field 'DeckShape': radius must be"),
                  std::string::npos)
            << err.what();
    }
    EXPECT_TRUE(e->objects().empty());
}

}  // namespace
