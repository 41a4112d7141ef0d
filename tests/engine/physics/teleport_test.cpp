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

// A placement: made kinematic and teleported far away, held, then let go. No step reads the speed of
// the jump (moved through its transform alone, a kinematic body sweeps there at some 2000 m/s), and
// a crate beside the new place is not hit by it.
TEST_F(PhysicsTest, ATeleportedKinematicBodyCarriesNoSpeedFromTheJump) {
    ground({100, 1, 100});
    RigidBody& crate = box_body("Crate", {41.2f, 0.5f, 0});
    SceneObject& o = e->create_object("Bike");
    o.transform().set_position({0, 0.5f, 0});
    o.add_component<BoxCollider>();
    auto& rb = o.add_component<RigidBody>();
    rb.mass = 200;
    steps(10);
    rb.set_velocity({10, 0, 0});
    steps(1);
    rb.set_kinematic(true);
    rb.teleport({40, 0.5f, 0}, euler(0, 90, 0));
    EXPECT_LT(glm::length(rb.velocity()), 1e-3f) << "before the step";
    // The body's pose reads where it was put, also before the step: a turn built on it (the bike's
    // roll correction during the hold) does not swing the held body back towards the old pose.
    EXPECT_LT(glm::length(rb.position() - Vec3(40, 0.5f, 0)), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(rb.rotation(), euler(0, 90, 0))), 0.9999f);
    rb.move_rotation(rb.rotation());
    for (int i = 0; i < 8; ++i) {
        steps(1);
        EXPECT_LT(glm::length(rb.velocity()), 1e-3f) << "step " << i;
        EXPECT_LT(glm::length(rb.angular_velocity()), 1e-3f) << "step " << i;
    }
    EXPECT_LT(glm::length(o.transform().position() - Vec3(40, 0.5f, 0)), 1e-3f);
    EXPECT_GT(std::abs(glm::dot(o.transform().rotation(), euler(0, 90, 0))), 0.9999f);
    rb.set_kinematic(false);
    steps(5);
    EXPECT_LT(glm::length(rb.velocity()), 0.5f);
    EXPECT_LT(glm::length(crate.velocity()), 1e-3f);
    EXPECT_NEAR(crate.transform().position().x, 41.2f, 1e-3f);
}

}  // namespace physics_test
