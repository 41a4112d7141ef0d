// The engine's angle conventions and the game's maths helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/math.h"
#include "engine/core/numbers.h"
#include "engine/core/transform.h"
#include "game/common/mathf.h"
#include "support/test_engine.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace {

TEST(Euler, TurnsAboutZThenXThenYAndReadsBackIn0To360) {
    struct Case {
        engine::Vec3 e;
        engine::Vec3 forward;  // where +z goes
    };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}},
        {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}},   // pitch down
        {{0, 0, 90}, {0, 0, 1}},    // roll leaves forward alone
        {{30, 90, 45}, {0.8660254f, -0.5f, 0}},
    };
    for (auto& c : cases) {
        engine::Vec3 f = engine::euler(c.e) * engine::kForward;
        EXPECT_NEAR(glm::distance(f, c.forward), 0, 1e-5) << c.e.x << " " << c.e.y << " " << c.e.z;
    }
    engine::Vec3 back = engine::to_euler(engine::euler(-30, 400, -45));
    EXPECT_NEAR(back.x, 330, 1e-3);
    EXPECT_NEAR(back.y, 40, 1e-3);
    EXPECT_NEAR(back.z, 315, 1e-3);
    // z turns first: roll then yaw moves the right axis to the yawed frame's up-tilted right.
    engine::Quat q = engine::euler(0, 90, 30);
    engine::Quat manual = engine::angle_axis(90, engine::kUp) * engine::angle_axis(30, engine::kForward);
    EXPECT_NEAR(glm::length(q * engine::kRight - manual * engine::kRight), 0, 1e-5);
}

TEST(MathHelpers, MatchTheirDefinitions) {
    using namespace game;
    EXPECT_FLOAT_EQ(Lerp(0, 10, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(0, 10, 2.0f), 10.0f);  // t clamped
    EXPECT_FLOAT_EQ(Lerp(0, 10, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(AngleLerp(350, 10, 0.5f), 360.0f);  // the short way over 0
    EXPECT_FLOAT_EQ(AngleLerp(10, 350, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(AngleLerp(0, 270, 1.0f), -90.0f);
    EXPECT_FLOAT_EQ(Approach(0, 1, 0.07f), 0.07f);
    EXPECT_FLOAT_EQ(Approach(0.95f, 1, 0.07f), 1.0f);
    EXPECT_FLOAT_EQ(Approach(0, -1, 0.1f), -0.1f);
    EXPECT_FLOAT_EQ(Wrap(370, 360), 10);
    EXPECT_FLOAT_EQ(Wrap(-30, 360), 330);
    EXPECT_FLOAT_EQ(Clamp(5, 0, 3), 3);
}

// A parent at (1, 0, 0) turned 90 degrees about y (so +z points along +x) and scaled 2: a child 2 m
// ahead of it in its own units is 4 m along x from it, and a world pose set on the child reads back
// as the matching local one.
TEST(Transform, WorldAndLocalAgreeThroughAParent) {
    testing_support::TestEngine e;
    auto& parent = e->create_object("Parent").transform();
    parent.set_position({1, 0, 0});
    parent.set_euler_angles({0, 90, 0});
    parent.set_local_scale({2, 2, 2});
    auto& child = e->create_object("Child", &parent).transform();
    child.set_local_position({0, 0, 2});
    const engine::Vec3 at = child.position();
    EXPECT_NEAR(at.x, 5, 1e-5);
    EXPECT_NEAR(at.y, 0, 1e-5);
    EXPECT_NEAR(at.z, 0, 1e-5);
    EXPECT_NEAR(child.forward().x, 1, 1e-5);

    child.set_position({1, 3, -4});  // up 3 and 4 m to the parent's right (its -x is world -z)
    EXPECT_NEAR(child.local_position().x, 2, 1e-5);
    EXPECT_NEAR(child.local_position().y, 1.5f, 1e-5);
    EXPECT_NEAR(child.local_position().z, 0, 1e-5);
    const engine::Vec3 back = parent.inverse_transform_point({1, 3, -4});
    EXPECT_NEAR(back.x, 2, 1e-5);
    EXPECT_NEAR(back.y, 1.5f, 1e-5);
}

}  // namespace

TEST(Numbers, ConversionsAndSumsSaturateAtTheEndsOfTheRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        float in;
        int out;
    } casts[] = {{NAN, 0},           {INFINITY, kMax}, {-INFINITY, kMin}, {std::numeric_limits<float>::max(), kMax},     {2147483648.0f, kMax},
                 {2147483520.0f, 2147483520},          {-2147483648.0f, kMin},                {-2.9f, -2}, {2.9f, 2}};
    for (auto& c : casts) EXPECT_EQ(engine::saturating_cast<int>(c.in), c.out) << c.in;
    EXPECT_EQ(engine::saturating_cast<unsigned>(-5.0), 0u);
    EXPECT_EQ(engine::saturating_cast<long long>(1e300), std::numeric_limits<long long>::max());

    EXPECT_EQ(engine::saturating_add<std::int32_t>(2145000000, 15000), 2145015000);
    EXPECT_EQ(engine::saturating_add<std::int32_t>(2147480000, 15000), kMax);
    EXPECT_EQ(engine::saturating_add<std::int32_t>(kMax, kMax), kMax);
    EXPECT_EQ(engine::saturating_add<std::int32_t>(kMin, -1), kMin);
    EXPECT_EQ(engine::saturating_add<std::int32_t>(kMax, -1), kMax - 1);
}
