// Pieces behave where a course puts them: moving platforms count from their placed height, and a
// falling bridge the bike fell from is whole again, and a lift down again, once the bike is put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// What a ride changed and a respawn must put back: a dropped plank of a falling bridge, and a lift
// that glided up (a bike that fell from it would otherwise come back to a lift out of reach).
struct PutBack {
    const char* prefab;
    const char* moved;  // the child the ride moves
    void (*move)(engine::SceneObject&);
};

TEST(Pieces, WhatTheBikeMovedIsPutBackAfterARespawn) {
    const PutBack cases[] = {
        {"falling_bridge", "FallingBridge/Plank3",
         [](engine::SceneObject& o) { o.get_component<game::rigid_fall>()->fall_obj(); }},
        {"gliding_platform", "GlidingPlatform/Platform",
         [](engine::SceneObject& o) { o.get_component<game::rotate_>()->move_once_ = true; }},
    };
    for (const PutBack& c : cases) {
        SCOPED_TRACE(c.prefab);
        level_testing::Level level;
        ASSERT_NE(level.e().instantiate(c.prefab, {0, 0, 30}, engine::quat_identity()), nullptr);
        level.begin();
        auto& moved = level.object(c.moved);
        const engine::Vec3 rest = moved.transform().position();
        c.move(moved);
        level.frames(60);
        ASSERT_GT(std::abs(moved.transform().position().y - rest.y), 1);

        level.gm().respawn_vehicle();
        level.frames(2);
        level.frames(30);  // the offer stays up: nothing is put back yet
        EXPECT_GT(std::abs(moved.transform().position().y - rest.y), 1);
        level.gm().Revive_chance();
        level.frames(2);
        EXPECT_NEAR(moved.transform().position().y, rest.y, 1e-3f);
        EXPECT_NEAR(moved.transform().position().z, rest.z, 1e-3f);
        level.frames(60);  // and it stays where it rests until the bike comes again
        EXPECT_NEAR(moved.transform().position().y, rest.y, 1e-3f);
    }
}

}  // namespace
