// Pieces behave where a course puts them: moving platforms count from their placed height, and a
// falling bridge the bike fell from is whole again once the bike is put back.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_object.h"
#include "game/props/rigid_fall.h"
#include "game/props/rotate_.h"
#include "support/level_fixture.h"

namespace {

TEST(Pieces, MovingPlatformsCountTheirHeightsFromWhereTheyArePlaced) {
    level_testing::Level level;
    auto& e = level.e();
    auto* bob = e.instantiate("bobbing_platform", {3, 8, 0}, engine::quat_identity());
    auto* glide = e.instantiate("gliding_platform", {-3, 8, 0}, engine::quat_identity());
    ASSERT_TRUE(bob && glide);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 6 * 60; ++i) {  // longer than one bob of 5 s
        level.frames(1);
        const float y = bob->transform().position().y;
        low = std::min(low, y);
        high = std::max(high, y);
        if (i == 10) e.find_by_path("GlidingPlatform/Platform")->get_component<game::rotate_>()->move_once_ = true;
    }
    EXPECT_NEAR(low, 8, 0.05f);
    EXPECT_NEAR(high, 10, 0.05f);
    EXPECT_NEAR(e.find_by_path("GlidingPlatform/Platform")->transform().position().y, 8 + 0.2f + 2.8f, 0.05f);
}

TEST(Pieces, AFallenBridgeIsWholeAgainAfterARespawn) {
    level_testing::Level level;
    auto* bridge = level.e().instantiate("falling_bridge", {0, 0, 30}, engine::quat_identity());
    ASSERT_NE(bridge, nullptr);
    level.begin();
    auto& plank = level.object("FallingBridge/Plank3");
    const engine::Vec3 rest = plank.transform().position();
    plank.get_component<game::rigid_fall>()->fall_obj();
    level.frames(60);
    ASSERT_LT(plank.transform().position().y, rest.y - 2);

    level.gm().respawn_vehicle();
    level.frames(2);
    level.frames(30);  // the offer stays up: nothing is put back yet
    EXPECT_LT(plank.transform().position().y, rest.y - 2);
    level.gm().Revive_chance();
    level.frames(2);
    EXPECT_NEAR(plank.transform().position().y, rest.y, 1e-3f);
    EXPECT_NEAR(plank.transform().position().z, rest.z, 1e-3f);
}

}  // namespace
