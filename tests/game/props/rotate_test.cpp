/*
 * Drives a prop through its modes of motion (steady turning, swinging up and down, a single glide
 * to a height) and compares its transform with values worked out by hand. No physics is involved:
 * a test picks the mode in obj_status, sets the numbers and runs frames, 60 to the second unless a
 * length is given. The modes share fields, so y is degrees per second when turning but a target
 * height when gliding. The last test sets the same fields from scene JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "game/props/rotate_.h"
#include "support/test_engine.h"

using engine::Vec3;
using game::rotate_;

namespace {

// The order of the members matters: obj is created by e, and r is added to obj.
struct Prop {
    testing_support::TestEngine e;
    engine::SceneObject& obj = e->create_object("Prop");
    rotate_& r = obj.add_component<rotate_>();
};

// The angle in degrees between two rotations. The absolute value is there because q and -q are the
// same rotation, and the cap at 1 keeps rounding from handing acos a value it has no answer for.
// For a quarter turn the dot product is about 0.707, acos gives 45, and doubling gives 90.
float angle_between(const engine::Quat& a, const engine::Quat& b) {
    float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return glm::degrees(2.0f * std::acos(d));
}

}  // namespace

TEST(rotate_, QuarterTurnASecondAboutItsOwnAxisAndNoneAtTimeScaleZero) {
    Prop p;
    // Tilted, so that a turn about the world's y axis would differ from one about its own.
    p.obj.transform().set_rotation(engine::euler(30, 0, 20));
    engine::Quat start = p.obj.transform().rotation();
    p.r.obj_status = rotate_::status::rotate;
    p.r.y = 90;

    p.e.frames(60);
    // Multiplying on the right turns about the prop's own axes; on the left it would be the
    // world's.
    engine::Quat expected = start * engine::euler(0, 90, 0);
    EXPECT_LT(angle_between(p.obj.transform().rotation(), expected), 0.05f);

    engine::Quat before = p.obj.transform().rotation();
    p.e->set_time_scale(0);
    p.e.frames(30);
    EXPECT_EQ(p.r.delta_val, 0.0f);
    EXPECT_LT(angle_between(p.obj.transform().rotation(), before), 1e-4f);

    // Half speed turns half as far.
    p.e->set_time_scale(0.5f);
    // 60 frames at half scale are half a second of game time, so 90 degrees a second gives 45.
    p.e.frames(60);
    EXPECT_LT(angle_between(p.obj.transform().rotation(), before * engine::euler(0, 45, 0)), 0.05f);
}

TEST(rotate_, PingPongsBetweenTwoAndFiveWithAFiveSecondPeriodKeepingXAndZ) {
    Prop p;
    p.obj.transform().set_position({4, 0, -7});
    p.r.obj_status = rotate_::status::move;
    // Despite its name this is the bottom of the travel: the height runs from 2 to 2 + 3 = 5. Up
    // and down is 6 units, which at 1.2 a second takes 5 s, or 250 frames of 0.02 s.
    p.r.center_val = 2;
    p.r.ping_pong_val = 3;
    p.r.speed = 1.2f;

    std::vector<float> heights;  // one a frame at 50 frames a second, over 10 s
    for (int i = 0; i < 500; ++i) {
        p.e.frames(1, 0.02f);
        Vec3 pos = p.obj.transform().position();
        ASSERT_FLOAT_EQ(pos.x, 4);
        ASSERT_FLOAT_EQ(pos.z, -7);
        heights.push_back(pos.y);
    }
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    // A frame moves the prop 1.2 * 0.02 = 0.024, so a sample may miss the turning point by about
    // that much.
    EXPECT_NEAR(*lo, 2.0f, 0.03f);
    EXPECT_NEAR(*hi, 5.0f, 0.03f);
    for (size_t i = 0; i + 250 < heights.size(); ++i) ASSERT_NEAR(heights[i], heights[i + 250], 1e-3f) << i;
    // The height follows the game time, 2.5 s in is the top of the travel.
    EXPECT_NEAR(heights[124], 5.0f, 1e-3f);
}

TEST(rotate_, PingPongFoldsIntoItsRangeAndAFlatTravelStaysPut) {
    // A value past the length runs back down: 4 with length 3 gives 2, and 7 is one past a full
    // cycle of 6, giving 1. Negative values mirror, and a length of zero or less gives 0.
    struct Case {
        double v, length, expected;
    } cases[] = {{0, 3, 0}, {1.5, 3, 1.5}, {3, 3, 3}, {4, 3, 2}, {6, 3, 0}, {7, 3, 1}, {-1, 3, 1}, {2, 0, 0}, {2, -1, 0}};
    for (auto c : cases) EXPECT_NEAR(rotate_::ping_pong(c.v, c.length), c.expected, 1e-9) << c.v << " " << c.length;

    Prop p;
    p.obj.transform().set_position({0, 1, 0});
    p.r.obj_status = rotate_::status::move;
    p.r.center_val = 2;
    p.r.ping_pong_val = 0;
    p.e.frames(10);
    EXPECT_FLOAT_EQ(p.obj.transform().position().y, 2);
}

TEST(rotate_, GlidesToItsHeightOnlyWhileTheFlagIsSet) {
    Prop p;
    p.obj.transform().set_position({1, 0, 2});
    p.r.obj_status = rotate_::status::move_once;
    p.r.y = 6;
    p.r.speed = 1.2f;
    p.r.move_once_ = true;  // cleared when it starts: level logic raises it later

    p.e.frames(120);
    EXPECT_FALSE(p.r.move_once_);
    EXPECT_EQ(p.obj.transform().position(), Vec3(1, 0, 2));

    // Raised after the component has started, so this time it holds.
    p.r.move_once_ = true;
    float last = 0;
    for (int i = 0; i < 600; ++i) {
        p.e.frames(1);
        float h = p.obj.transform().position().y;
        // Checked each frame, so a step backwards or past the target fails even if the final
        // height is right.
        ASSERT_GE(h, last);
        ASSERT_LE(h, 6.0f);
        last = h;
    }
    EXPECT_NEAR(last, 6.0f, 0.01f);
    EXPECT_FLOAT_EQ(p.obj.transform().position().x, 1);
    EXPECT_FLOAT_EQ(p.obj.transform().position().z, 2);

    // Lowering the flag halfway stops the glide where it is.
    p.r.y = 0;
    p.e.frames(20);
    p.r.move_once_ = false;
    float held = p.obj.transform().position().y;
    p.e.frames(20);
    EXPECT_FLOAT_EQ(p.obj.transform().position().y, held);
    // Still above the new target of 0, so it was the flag that stopped it and not arrival.
    EXPECT_GT(held, 0.0f);

    // A rate fast enough to close the gap in one frame lands on the height without passing it.
    p.r.move_once_ = true;
    // 1000 times a sixtieth of a second is about 16.7, far more than the gap needs, so an uncapped
    // step would end below 0.
    p.r.speed = 1000;
    p.e.frames(1);
    EXPECT_FLOAT_EQ(p.obj.transform().position().y, 0);
}

TEST(rotate_, AnUnknownModeMovesNothing) {
    Prop p;
    p.obj.transform().set_position({1, 2, 3});
    p.r.obj_status = static_cast<rotate_::status>(7);
    // Every mode is given something to do, so running any of them by mistake would show in the
    // position or rotation.
    p.r.x = p.r.y = p.r.z = 90;
    p.r.center_val = 10;
    p.r.ping_pong_val = 1;
    p.e.frames(30);
    EXPECT_EQ(p.obj.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(p.obj.transform().rotation(), engine::quat_identity());
}

TEST(rotate_, SceneFilesSetTheModeByNumberOrName) {
    testing_support::TestEngine e;
    auto doc = engine::Json::parse(R"({"objects": [
        {"name": "Lift", "components": [{"type": "rotate_", "obj_status": "move", "center_val": 2, "ping_pong_val": 3}]},
        {"name": "Blade", "components": [{"type": "rotate_", "obj_status": 0, "y": 90}]}]})");
    auto built = engine::SceneLoader(*e).build_json(doc, "props.json");
    e->commit_objects(built);
    auto* lift = e->find("Lift")->get_component<rotate_>();
    EXPECT_EQ(lift->obj_status, rotate_::status::move);
    // The file leaves speed out, so this is the component's default.
    EXPECT_FLOAT_EQ(lift->speed, 1.2f);
    EXPECT_EQ(e->find("Blade")->get_component<rotate_>()->obj_status, rotate_::status::rotate);

    auto bad = engine::Json::parse(R"({"objects": [{"name": "L", "components": [{"type": "rotate_", "obj_status": "spin"}]}]})");
    // An unknown mode name is an error while building, not a silent fall back to some default
    // mode.
    EXPECT_THROW(engine::SceneLoader(*e).build_json(bad, "props.json"), engine::SceneError);
}
