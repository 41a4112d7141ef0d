/*
 * Runs rigid bodies and colliders in small worlds and compares the outcome with figures worked out
 * by hand. The tests build bodies with the fixture's helpers, change them through transforms,
 * setters or plain fields, and then call steps(), where one step is a frame of 0.02 s. The
 * ground's top is at y = 0, so a unit box at rest on it has its centre at 0.5. Ray and sphere
 * queries are asked straight after building, with no step between.
 */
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

namespace physics_test {

TEST_F(PhysicsTest, KinematicBodyHoldsItsPoseUntilTheFlagClears) {
    ground();
    RigidBody& held = box_body("Held", {0, 3, 0});
    held.set_kinematic(true);
    // A dynamic box dropped onto it does not push it.
    box_body("Falling", {0, 5, 0});
    steps(100);
    EXPECT_NEAR(held.transform().position().y, 3.0f, 1e-5f);
    // The held box's top is at 3.5, so the unit box lying on it has its centre at 4.
    EXPECT_NEAR(e->find("Falling")->transform().position().y, 4.0f, 0.05f);
    // Moved only by its transform.
    held.transform().set_position({5, 3, 0});
    steps(1);
    EXPECT_NEAR(held.transform().position().x, 5.0f, 1e-5f);
    held.set_kinematic(false);
    steps(100);
    EXPECT_NEAR(held.transform().position().y, 0.5f, 0.05f);
}

// There is no ground here, so a body that gravity could move would leave y = 3. The second box
// keeps gravity on and is held by its constraint alone.
TEST_F(PhysicsTest, BodyWithoutGravityFloatsAndFrozenAxesStayFrozen) {
    RigidBody& floating = box_body("Floating", {0, 3, 0});
    floating.set_use_gravity(false);
    RigidBody& frozen = box_body("Frozen", {5, 3, 0});
    frozen.set_constraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    steps(50);
    EXPECT_NEAR(floating.transform().position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(frozen.transform().position().y, 3.0f, 1e-5f);
    // A push at the corner moves it sideways but turns it about no axis.
    frozen.add_force_at_position({100, 100, 0}, {5.5f, 3.5f, 0.5f}, ForceMode::Impulse);
    steps(20);
    EXPECT_GT(frozen.transform().position().x, 6.0f);
    EXPECT_NEAR(frozen.transform().position().y, 3.0f, 1e-5f);
    // The push acts at (0.5, 0.5, 0.5) from the centre, which would twist the box by (-50, 50, 0)
    // if its rotation were free. The upward 100 is lost to the frozen y in the same way.
    EXPECT_LT(glm::length(frozen.angular_velocity()), 1e-5f);
}

TEST_F(PhysicsTest, FrozenRollIsAboutTheBodysOwnForwardAxis) {
    RigidBody& b = box_body("Bike", {0, 3, 0}, {0.5f, 1, 2});
    b.set_use_gravity(false);
    b.set_constraints(RigidbodyConstraints::FreezeRotationZ);
    // Turned a quarter about y, its forward axis is world x: a twist about world x is refused,
    // a twist about world z (its pitch now) is not.
    b.transform().set_rotation(euler(0, 90, 0));
    steps(1);
    b.add_torque({50, 0, 50}, ForceMode::Impulse);
    steps(10);
    // The angular velocity is in world axes and the constraint in the body's own, so it is turned
    // back before the check. After the quarter turn local x points along world -z, so the allowed
    // twist comes out negative, hence the absolute value.
    const Vec3 w_local = glm::inverse(b.transform().rotation()) * b.angular_velocity();
    EXPECT_NEAR(w_local.z, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(w_local.x), 0.1f);
}

TEST_F(PhysicsTest, DragSlowsAsDefined) {
    RigidBody& b = box_body("Sliding", {0, 3, 0});
    b.set_use_gravity(false);
    b.set_drag(2.0f);
    b.set_velocity({10, 0, 0});
    steps(10);
    // Each step divides the speed by 1 + drag * 0.02: with drag 2 that is 1.04, and ten steps take
    // 10 m/s down to about 6.76.
    EXPECT_NEAR(b.velocity().x, 10.0f * std::pow(1.0f / (1 + 2.0f * 0.02f), 10.0f), 1e-3f);
    b.set_angular_drag(1.0f);
    b.set_angular_velocity({0, 5, 0});
    steps(10);
    EXPECT_NEAR(b.angular_velocity().y, 5.0f * std::pow(1.0f / (1 + 1.0f * 0.02f), 10.0f), 1e-3f);
}

TEST_F(PhysicsTest, CentreOfMassDecidesWhichWayABodyTips) {
    ground();
    // Two tall boards standing on the ground, each with its centre of mass past its edge.
    RigidBody& left = box_body("Left", {-3, 1.0f, 0}, {0.2f, 2, 1});
    RigidBody& right = box_body("Right", {3, 1.0f, 0}, {0.2f, 2, 1});
    // Offsets are from the box's centre. Half the width is 0.1, so a centre of mass 0.3 out hangs
    // 0.2 past the edge and gravity pulls the board over to that side.
    left.set_center_of_mass({-0.3f, 0.5f, 0});
    right.set_center_of_mass({0.3f, 0.5f, 0});
    steps(150);
    EXPECT_LT(left.transform().position().x, -3.3f);
    EXPECT_GT(right.transform().position().x, 3.3f);
    // The same board with its centre of mass low and inside stays up.
    RigidBody& stable = box_body("Stable", {0, 1.0f, 0}, {0.2f, 2, 1});
    stable.set_center_of_mass({0, -0.5f, 0});
    steps(100);
    EXPECT_NEAR(stable.transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(stable.transform().up().y, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, ForcesInNewtonsAccelerateByMass) {
    RigidBody& b = box_body("Pushed", {0, 3, 0}, {1, 1, 1}, 4);
    b.set_use_gravity(false);
    // A force counts for one step only, so it is given anew each time. 50 steps of 0.02 s at 2
    // m/s² make 2 m/s.
    for (int i = 0; i < 50; ++i) {
        b.add_force({8, 0, 0});  // 2 m/s² on 4 kg
        steps(1);
    }
    EXPECT_NEAR(b.velocity().x, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsADynamicBody) {
    ground();
    RigidBody& b = box_body("Box", {0, 0.5f, 0});
    steps(20);
    b.transform().set_position({10, 4, 0});
    steps(1);
    EXPECT_NEAR(b.transform().position().x, 10.0f, 1e-4f);
    // One step after the jump the box has hardly begun to fall; had it kept its old pose it would
    // be near 0.5.
    EXPECT_GT(b.transform().position().y, 3.9f);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(b.transform().position().x, 10.0f, 1e-3f);
}

TEST_F(PhysicsTest, MoveRotationTurnsTheBodyOnTheNextStep) {
    RigidBody& b = box_body("Box", {0, 3, 0});
    b.set_use_gravity(false);
    b.move_rotation(euler(0, 0, 30));
    steps(1);
    EXPECT_NEAR(b.transform().euler_angles().z, 30.0f, 1e-3f);
    EXPECT_NEAR(b.transform().position().y, 3.0f, 1e-5f);
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyAndScaleApplies) {
    ground();
    SceneObject& root = e->create_object("Dumbbell");
    root.transform().set_position({0, 3, 0});
    // The root has the body but no collider of its own; the spheres below it give the shape. With
    // radius 0.5 and their centres level with the root, they hold it at 0.5.
    root.add_component<RigidBody>().mass = 2;
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& end = e->create_object("End", &root.transform());
        end.transform().set_local_position({x, 0, 0});
        end.transform().set_local_scale({2, 2, 2});
        end.add_component<SphereCollider>().radius = 0.25f;  // 0.5 once scaled
    }
    steps(150);
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root.transform().position().x, 0.0f, 0.02f);
}

TEST_F(PhysicsTest, RampSlopesUpTowardsPlusZ) {
    SceneObject& ramp = e->create_object("Ramp");
    ramp.transform().set_local_scale({4, 2, 8});
    ramp.add_component<MeshCollider>().primitive = "ramp";
    for (float z : {-3.0f, 0.0f, 3.0f}) {
        auto hit = world->raycast({0, 5, z}, {0, -1, 0}, 10);
        ASSERT_TRUE(hit);
        // Scaled by (4, 2, 8), the ramp rises from y = -1 at z = -4 to 1 at z = 4, so z = -3, 0
        // and 3 give -0.75, 0 and 0.75.
        EXPECT_NEAR(hit->point.y, -1.0f + (z + 4) / 8 * 2, 1e-3f);
        EXPECT_EQ(hit->collider, ramp.get_component<MeshCollider>());
    }
    // A box slides down it towards -z.
    RigidBody& box = box_body("Box", {0, 0.9f, 0}, {0.5f, 0.5f, 0.5f});
    // The slope is atan(2 / 8), about 14.04 degrees, so this lays the box parallel to the surface.
    box.object().transform().set_rotation(euler(-14.04f, 0, 0));
    ramp.get_component<MeshCollider>()->friction = 0.0f;
    steps(60);
    EXPECT_LT(box.transform().position().z, -0.2f);
}

TEST_F(PhysicsTest, QueriesSkipTheGivenBodyAndTriggers) {
    ground();
    RigidBody& b = box_body("Box", {0, 2, 0});
    SceneObject& t = e->create_object("Volume");
    t.transform().set_position({0, 4, 0});
    auto& tc = t.add_component<BoxCollider>();
    tc.is_trigger = true;
    auto hit = world->raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody, &b);
    // From y = 10 down to the box's top at 2.5. The trigger at y = 4 is nearer but is passed over
    // unless the last argument is true, as below.
    EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
    hit = world->raycast({0, 10, 0}, {0, -1, 0}, 20, &b);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Ground");
    hit = world->raycast({0, 10, 0}, {0, -1, 0}, 20, nullptr, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &tc);
    auto sweep = world->spherecast({0, 10, 0}, 0.5f, {0, -1, 0}, 20, &b);
    ASSERT_TRUE(sweep);
    // The distance is how far the sphere's centre travels: it stops 0.5 above the ground, with the
    // box and the trigger both left out.
    EXPECT_NEAR(sweep->distance, 9.5f, 0.02f);
    EXPECT_FALSE(world->raycast({0, 10, 0}, {0, 1, 0}, 20));
}

TEST_F(PhysicsTest, DisabledColliderStopsCollidingAndComesBack) {
    ground();
    RigidBody& b = box_body("Box", {0, 0.5f, 0});
    steps(10);
    e->find("Ground")->get_component<BoxCollider>()->set_enabled(false);
    steps(20);
    EXPECT_LT(b.transform().position().y, 0.0f);
    // The box has sunk below the ground's top and is still falling, so it is lifted out and
    // stopped before the collider returns; otherwise it would start inside or under the plate.
    b.transform().set_position({0, 2, 0});
    b.set_velocity({0, 0, 0});
    e->find("Ground")->get_component<BoxCollider>()->set_enabled(true);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, BadValuesAreRefusedAndLogged) {
    ground();
    RigidBody& b = box_body("Box", {0, 0.5f, 0});
    LogCapture log;
    b.set_mass(-1);
    b.mass = -3;  // written directly, found at the step
    b.add_force({NAN, 0, 0});
    b.set_velocity({0, INFINITY, 0});
    b.set_drag(-2);
    SceneObject& flat = e->create_object("Flat");
    flat.add_component<BoxCollider>().size = {1, 0, 1};
    SceneObject& s = e->create_object("NoRadius");
    s.add_component<SphereCollider>().radius = -1;
    steps(50);
    EXPECT_TRUE(log.contains(LogLevel::Error, "mass -1"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "mass -3"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "force is not a finite value"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "velocity is not a finite value"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "drag -2"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "'Flat'"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "'NoRadius'"));
    // The -3 written into the field has been replaced by the good value 1.
    EXPECT_FLOAT_EQ(b.mass, 1.0f);
    const Vec3 p = b.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, ABadValueThatComesEveryStepIsReportedOnce) {
    RigidBody& b = box_body("Box", {0, 0.5f, 0});
    LogCapture log;
    for (int i = 0; i < 100; ++i) {
        // Three bad values a pass make 300 in all, yet each kind is logged on its first appearance
        // alone.
        b.set_center_of_mass({NAN, 0, 0});
        b.add_force({INFINITY, 0, 0});
        b.mass = -INFINITY;
        steps(1);
    }
    EXPECT_EQ(log.count_level(LogLevel::Error), 3) << "one each for the centre of mass, the force and the mass";
    b.set_center_of_mass({0, 0, 0});
    b.set_center_of_mass({0, NAN, 0});
    // The setter itself logs this one: no step has run since the bad value was given.
    EXPECT_EQ(log.count_level(LogLevel::Error), 4);  // again after a good value came between
    const Vec3 p = b.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(PhysicsTest, StaticCollidersFollowTheirTransformsAndFields) {
    // A platform without a body, moved by its transform, lifts the box sleeping on it.
    SceneObject& platform = e->create_object("Platform");
    platform.transform().set_position({0, -0.5f, 0});
    auto& plate = platform.add_component<BoxCollider>();
    plate.size = {4, 1, 4};
    RigidBody& box = box_body("Box", {0, 0.5f, 0});
    steps(200);
    for (int i = 0; i < 50; ++i) {
        platform.transform().set_position({0, -0.5f + i * 0.02f, 0});
        steps(1);
    }
    steps(10);  // a teleported static shape pushes out of what it overlaps over a few steps
    // The last move, i = 49, leaves the platform at 0.48 with its top at 0.98, and the box's
    // centre is 0.5 above that.
    EXPECT_NEAR(box.transform().position().y, 1.48f, 0.03f);
    // A field written directly reaches the shape within a few steps.
    plate.size = {4, 3, 4};
    steps(40);
    // Three high around the same centre, the plate now reaches 0.48 + 1.5 = 1.98, so the box is
    // lifted to 2.48.
    EXPECT_NEAR(box.transform().position().y, 2.48f, 0.05f);
}

}  // namespace physics_test
