#include "physics_fixture.h"

namespace physics_test {

// Two colliders on one static object (a bike's body and its skid plate, a post and its base) both
// follow the object when it moves, and both go down with it.
TEST_F(PhysicsTest, TwoCollidersOnOneObjectBothFollowItsMoves) {
    SceneObject& o = e->create_object("Pair");
    auto& low = o.add_component<BoxCollider>();
    low.center = {0, 0, 0};
    auto& high = o.add_component<BoxCollider>();
    high.center = {0, 3, 0};
    steps(1);
    o.transform().set_position({10, 0, 0});
    steps(1);
    for (float y : {0.0f, 3.0f}) {
        auto hit = world->raycast({10, y, -5}, {0, 0, 1}, 10);
        ASSERT_TRUE(hit) << y;
        EXPECT_NEAR(hit->point.z, -0.5f, 1e-3f) << y;
        EXPECT_FALSE(world->raycast({0, y, -5}, {0, 0, 1}, 10)) << "left behind at " << y;
    }
}

}  // namespace physics_test
