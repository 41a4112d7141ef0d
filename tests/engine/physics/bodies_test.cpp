#include "physics_fixture.h"

namespace physics_test {

TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheGround) {
    ground();
    RigidBody& box = box_body("Box", {0, 3, 0});
    steps(150);
    const Vec3 p = box.transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(box.velocity()), 0.05f);
}

}  // namespace physics_test
