// A body put somewhere through its transform stays there: a move asked for before the teleport
// does not drag it back.

#include "physics_fixture.h"

namespace physics_test {

TEST_F(PhysicsTest, ATeleportVoidsAMoveAskedForBeforeIt) {
    ground();
    SceneObject& o = e->create_object("Box");
    o.transform().set_position({0, 0.5f, 0});
    o.add_component<BoxCollider>();
    auto& rb = o.add_component<RigidBody>();
    steps(5);
    rb.move_rotation(euler(0, 120, 0));  // built on the old pose
    o.transform().set_position_and_rotation({3, 0.5f, 4}, euler(0, 0, 0));
    steps(1);
    EXPECT_LT(glm::length(o.transform().position() - Vec3(3, 0.5f, 4)), 0.05f);
    EXPECT_GT(std::abs(glm::dot(o.transform().rotation(), quat_identity())), 0.999f);
    // A move asked for after the teleport still happens.
    rb.move_rotation(euler(0, 90, 0));
    steps(1);
    EXPECT_GT(std::abs(glm::dot(o.transform().rotation(), euler(0, 90, 0))), 0.999f);
}

}  // namespace physics_test
