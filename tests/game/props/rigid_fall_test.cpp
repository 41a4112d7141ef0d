/*
 * Runs drop-away platforms in a real physics world and checks when they fall, when they hold and
 * how they are put back. Each test builds its own world, places a platform and crates, then
 * advances frame by frame with one physics step per frame, so a number of steps is also a number
 * of contact reports. Results are read from transforms, from the body's gravity and constraints,
 * and from the captured "coll" lines. A drop switches the body from frozen and weightless to free
 * and heavy, and a reset switches it back.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/props/rigid_fall.h"
#include "support/test_engine.h"

using engine::BoxCollider;
using engine::RigidBody;
using engine::RigidbodyConstraints;
using engine::Vec3;
using game::reset_rigid_positions;
using game::rigid_fall;

namespace {

// The constructor adds the physics world, so it is in place before a test creates its first
// collider or body.
struct World {
    testing_support::TestEngine e;
    World() { e->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e)); }

    // A platform at rest as the scene sets one up: weightless, frozen, its resting place in rigid_fall.
    rigid_fall& platform(const std::string& name, Vec3 at) {
        auto& o = e->create_object(name);
        o.transform().set_position(at);
        // Half of the 0.5 thickness lies above the centre, so a platform placed at y 2 has its top
        // at 2.25. The starting heights of the crates are chosen against that.
        o.add_component<BoxCollider>().size = {4, 0.5f, 4};
        auto& rb = o.add_component<RigidBody>();
        rb.set_mass(50);
        rb.set_use_gravity(false);
        rb.set_constraints(RigidbodyConstraints::FreezeAll);
        auto& f = o.add_component<rigid_fall>();
        // reset_transform puts these back as the local position. The platforms here have no
        // parent, so local and world positions agree.
        f.x = at.x, f.y = at.y, f.z = at.z;
        return f;
    }
    RigidBody& crate(const std::string& name, const std::string& tag, Vec3 at) {
        auto& o = e->create_object(name);
        o.set_tag(tag);
        o.transform().set_position(at);
        o.add_component<BoxCollider>();
        auto& rb = o.add_component<RigidBody>();
        rb.set_mass(5);
        return rb;
    }
    // Frames of one physics step each.
    void steps(int n) { e.frames(n, engine::Time::kFixedDeltaTime); }
};

}  // namespace

TEST(rigid_fall, EveryContactLogsCollButOnlyThePlayerDropsThePlatform) {
    World w;
    auto& p = w.platform("Platform", {0, 2, 0});
    w.crate("Crate", "Untagged", {0, 3, 0});
    engine::LogCapture log;
    w.steps(100);  // the crate lands and rests on the platform
    // Half of the 100 steps is a loose bound that leaves room for the time the crate spends
    // falling.
    EXPECT_GT(log.count("coll"), 50);
    // Equal counts mean that nothing except "coll" was logged.
    EXPECT_EQ(log.count("coll"), static_cast<int>(log.lines().size()));
    EXPECT_NEAR(p.transform().position().y, 2.0f, 1e-4f);

    log.clear();
    w.steps(10);
    EXPECT_EQ(log.count("coll"), 10);  // one a step while it rests there

    // Set to the side of the resting crate, so that the rider itself meets the platform instead of
    // landing on the crate.
    w.crate("Rider", "Player", {1, 3.5f, 1});
    w.steps(100);
    EXPECT_LT(p.transform().position().y, 0.0f);
    auto* rb = p.get_component<RigidBody>();
    // Both settings have to change for a drop: gravity cannot move a frozen body, and a freed one
    // without weight would just hang there.
    EXPECT_TRUE(rb->use_gravity);
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::None);
}

// A bike stands on its wheels, whose casts are not colliders: standing on the platform still counts.
TEST(rigid_fall, APlayerOnWheelsDropsThePlatform) {
    World w;
    auto& p = w.platform("Platform", {0, 2, 0});
    auto& bike = w.e->create_object("Cart");
    bike.set_tag("Player");
    bike.transform().set_position({0, 3.0f, 0});
    auto& body = bike.add_component<BoxCollider>();
    // The box's underside is 0.3 - 0.15 = 0.15 above the cart's origin, while the wheels reach 0.3
    // and more below it. An upright cart therefore touches the platform with its wheels alone.
    body.size = {0.5f, 0.3f, 1.6f};
    body.center = {0, 0.3f, 0};
    bike.add_component<RigidBody>().set_mass(150);
    for (float z : {-0.7f, 0.7f}) {
        // The wheels are untagged children, so the drop depends on their contact being credited to
        // the cart, which carries the tag and the body.
        auto& wheel = w.e->create_object(z < 0 ? "Back" : "Front", &bike.transform());
        wheel.transform().set_local_position({0, 0, z});
        auto& wc = wheel.add_component<engine::WheelCollider>();
        wc.radius = 0.3f;
        wc.suspensionDistance = 0.2f;
        // Braked, so the cart stays where it lands instead of rolling off.
        wc.brakeTorque = 1000;
    }
    engine::LogCapture log;
    w.steps(40);
    EXPECT_GT(log.count("coll"), 0);
    EXPECT_LT(p.transform().position().y, 1.0f);
    EXPECT_LT(bike.transform().position().y, 2.5f);  // and the cart went down with it
}

TEST(rigid_fall, AResetPlatformIsBackAtRestAndFallsAgain) {
    World w;
    auto& p = w.platform("Platform", {3, 2, -1});
    auto& rider = w.crate("Rider", "Player", {3, 3, -1});
    w.steps(80);
    // Without a real fall first, the checks after the reset would also pass for a platform that
    // never moved.
    ASSERT_LT(p.transform().position().y, 1.0f);

    // Out of the way, then reset.
    rider.object().transform().set_position({30, 10, 30});
    rider.set_velocity({0, 0, 0});
    // The rider has to be gone by now, since its touch would set the platform falling again.
    p.reset_transform();
    w.steps(1);
    auto* rb = p.get_component<RigidBody>();
    EXPECT_EQ(p.transform().local_position(), Vec3(3, 2, -1));
    EXPECT_EQ(p.transform().local_rotation(), engine::quat_identity());
    EXPECT_FALSE(rb->use_gravity);
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeAll);
    // One step shows that the platform came back, these show that it stays.
    w.steps(50);
    EXPECT_NEAR(p.transform().position().y, 2.0f, 1e-4f);
    EXPECT_EQ(p.transform().rotation(), engine::quat_identity());

    rider.object().transform().set_position({3, 3, -1});
    w.steps(80);
    EXPECT_LT(p.transform().position().y, 1.0f);
}

// With a delay the platform holds for that long after the player first touches it, touched or not
// since, and a reset in between cancels the drop.
TEST(rigid_fall, WithADelayItDropsThatLongAfterTheFirstTouch) {
    World w;
    auto& p = w.platform("Platform", {0, 2, 0});
    p.delay = 0.5f;
    // The crate's centre starts 0.51 above the platform's top at 2.25, so contact comes almost at
    // once and the delay runs from about the first step.
    auto& rider = w.crate("Rider", "Player", {0, 2.76f, 0});
    auto* rb = p.get_component<RigidBody>();
    const int half_second = static_cast<int>(0.5f / engine::Time::kFixedDeltaTime);
    // The exact step of the first touch is not fixed, so the test looks five steps before the half
    // second and five after it.
    w.steps(half_second - 5);
    EXPECT_FALSE(rb->use_gravity);
    EXPECT_NEAR(p.transform().position().y, 2.0f, 1e-4f);
    w.steps(10);
    EXPECT_TRUE(rb->use_gravity);
    w.steps(40);
    EXPECT_LT(p.transform().position().y, 1.5f);

    p.reset_transform();
    rider.object().transform().set_position({0, 2.76f, 0});
    rider.set_velocity({0, 0, 0});
    w.steps(10);
    p.reset_transform();  // while the second drop is pending
    rider.object().transform().set_position({30, 10, 30});
    // Twice the delay, so a drop that had survived the reset would have happened by now.
    w.steps(2 * half_second);
    EXPECT_FALSE(rb->use_gravity);
    EXPECT_NEAR(p.transform().position().y, 2.0f, 1e-4f);
}

TEST(reset_rigid_positions, ResetsEveryListedPlatformAndSkipsWhatIsNotOne) {
    World w;
    auto& a = w.platform("A", {0, 2, 0});
    auto& b = w.platform("B", {10, 2, 0});
    auto& plain = w.e->create_object("Plain");
    plain.transform().set_position({5, 5, 5});
    auto& gone = w.e->create_object("Gone");
    auto& holder = w.e->create_object("Resetter");
    auto& r = holder.add_component<reset_rigid_positions>();
    // Two platforms with three entries to skip between them: an empty one, an object without
    // rigid_fall, and one destroyed before the reset. B comes last, so it is reached only if none
    // of those ends the loop.
    r.fall_objs = {&a.object(), {}, &plain, &gone, &b.object()};
    w.steps(1);
    EXPECT_EQ(reset_rigid_positions::instance.get(), &r);

    w.e->destroy_immediate(gone);
    // Called directly, so no player is needed to start the fall.
    a.fall_obj();
    b.fall_obj();
    w.steps(60);
    ASSERT_LT(a.transform().position().y, 0.0f);
    ASSERT_LT(b.transform().position().y, 0.0f);
    engine::LogCapture log;
    r.reset_position();
    // Read with no step in between: the reset moves the platforms at once.
    EXPECT_EQ(a.transform().position(), Vec3(0, 2, 0));
    EXPECT_EQ(b.transform().position(), Vec3(10, 2, 0));
    EXPECT_EQ(plain.transform().position(), Vec3(5, 5, 5));
    EXPECT_TRUE(log.lines().empty());

    // The most recently started one is the instance, and it reads empty once it is gone.
    auto& later = w.e->create_object("Later").add_component<reset_rigid_positions>();
    w.steps(1);
    EXPECT_EQ(reset_rigid_positions::instance.get(), &later);
    w.e->destroy_immediate(later.object());
    // The earlier resetter still exists, but the instance does not fall back to it.
    EXPECT_EQ(reset_rigid_positions::instance.get(), nullptr);
}

TEST(rigid_fall, WithoutARigidBodyItOnlyLogsColl) {
    World w;
    auto& o = w.e->create_object("Ledge");
    o.transform().set_position({0, 2, 0});
    o.add_component<BoxCollider>().size = {4, 0.5f, 4};
    auto& f = o.add_component<rigid_fall>();
    w.crate("Rider", "Player", {0, 3, 0});
    engine::LogCapture log;
    w.steps(60);
    EXPECT_GT(log.count("coll"), 10);
    EXPECT_EQ(log.count("coll"), static_cast<int>(log.lines().size()));
    // Called directly on an object that has no body to freeze or release. Each must return
    // quietly, which the repeated count below confirms.
    f.reset_transform();
    f.fall_obj();
    f.freez_rig();
    EXPECT_EQ(log.count("coll"), static_cast<int>(log.lines().size()));
}
