// The props test course with the real physics and animation: every prop is there and moves, the bike
// (or a box tagged as the player) on the falling platform goes down with it, the turning blade knocks
// it off its line, and the triggers set off the spikes and the glide.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/props/animated_traps.h"
#include "game/props/rigid_fall.h"
#include "game/props/rotate_.h"
#include "support/test_engine.h"

using engine::RigidBody;
using engine::Vec3;

namespace {

struct Course {
    testing_support::TestEngine e;
    engine::LogCapture log;
    Course() {
        e->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e));
        loaded = e->load_scene_now("PropsTest");
    }
    bool loaded = false;
    engine::SceneObject& find(const std::string& path) {
        auto* o = e->find(path);
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    // A stand-in rider: a box the size of a bike, tagged as the player, driven by setting its speed.
    RigidBody& rider(Vec3 at) {
        auto& o = e->create_object("Rider");
        o.set_tag("Player");
        o.transform().set_position(at);
        auto& box = o.add_component<engine::BoxCollider>();
        box.size = {0.6f, 1.0f, 1.8f};
        auto& rb = o.add_component<RigidBody>();
        rb.set_mass(200);
        rb.set_constraints(engine::RigidbodyConstraints::FreezeRotation);
        return rb;
    }
};

}  // namespace

TEST(PropsTest, HoldsOneOfEachPropAndTheyAllMove) {
    Course c;
    ASSERT_TRUE(c.loaded);
    for (const char* name : {"TurningBlade", "TurningBeam", "BobbingPlatform", "GlidingPlatform", "FallingPlatform",
                             "ArmTrap", "StakeTrap", "CrusherTrap", "HammerTrap", "BladeTrap", "SpikeTrap", "Sun",
                             "MainCamera", "Overlay", "PlatformReset"})
        EXPECT_NE(c.e->find(name), nullptr) << name;

    auto pose = [&](const char* path) {
        auto& t = c.find(path).transform();
        return std::make_pair(t.position(), t.rotation());
    };
    const char* moving[] = {"TurningBlade/Blade", "TurningBeam/Beam", "BobbingPlatform", "ArmTrap/Arm", "ArmTrap/Trunk",
                            "StakeTrap/StakeA", "StakeTrap/StakeB", "CrusherTrap/Block", "HammerTrap/Hammer",
                            "BladeTrap/Blade"};
    c.e.frames(2);
    std::vector<std::pair<Vec3, engine::Quat>> before;
    for (auto* p : moving) before.push_back(pose(p));
    c.e.frames(100);
    for (size_t i = 0; i < std::size(moving); ++i) {
        auto [p, q] = pose(moving[i]);
        bool moved = glm::length(p - before[i].first) > 0.05f || std::abs(glm::dot(q, before[i].second)) < 0.9999f;
        EXPECT_TRUE(moved) << moving[i] << " " << p.x << "," << p.y << "," << p.z;
    }
    // Nothing sets the glide off or drops the platform without a rider, and nothing complained.
    EXPECT_NEAR(c.find("GlidingPlatform/Platform").transform().position().y, 0.2f, 1e-4f);
    EXPECT_NEAR(c.find("FallingPlatform/Platform").transform().position().y, -0.2f, 1e-4f);
    EXPECT_EQ(c.log.count_level(engine::LogLevel::Error), 0);
    EXPECT_EQ(c.log.count_level(engine::LogLevel::Warning), 0);
    EXPECT_EQ(c.log.count("coll"), 0);
}

TEST(PropsTest, ARiderOnTheFallingPlatformGoesDownWithItAndAResetBringsItBack) {
    Course c;
    ASSERT_TRUE(c.loaded);
    auto& rb = c.rider({0, 0.6f, 4});
    auto& platform = c.find("FallingPlatform/Platform");
    float lowest_rider = 10;
    for (int i = 0; i < 240; ++i) {
        Vec3 v = rb.velocity();
        if (rb.transform().position().z < 12) rb.set_velocity({0, v.y, 5});
        c.e.frames(1);
        lowest_rider = std::min(lowest_rider, rb.transform().position().y);
    }
    EXPECT_GT(c.log.count("coll"), 0);
    EXPECT_LT(platform.transform().position().y, -5.0f);
    EXPECT_LT(lowest_rider, -5.0f);

    c.e->destroy_immediate(rb.object());
    auto* reset = game::reset_rigid_positions::instance.get();
    ASSERT_NE(reset, nullptr);
    reset->reset_position();
    c.e.frames(30);
    EXPECT_NEAR(platform.transform().position().y, -0.2f, 1e-4f);
    EXPECT_NEAR(platform.transform().position().z, 12.0f, 1e-4f);
}

TEST(PropsTest, TheTurningBladeKnocksARiderOffItsLine) {
    Course c;
    ASSERT_TRUE(c.loaded);
    // Parked beside the blade's post, inside its sweep.
    auto& rb = c.rider({10, 0.6f, 3.5f});
    c.e.frames(30);
    Vec3 parked = rb.transform().position();
    float pushed = 0;
    for (int i = 0; i < 240; ++i) {
        c.e.frames(1);
        Vec3 d = rb.transform().position() - parked;
        pushed = std::max(pushed, std::hypot(d.x, d.z));
    }
    EXPECT_GT(pushed, 1.5f);
}

TEST(PropsTest, TheSpikesRiseWhenTheRiderEntersTheTrapAndTheGlideStartsAtItsTrigger) {
    Course c;
    ASSERT_TRUE(c.loaded);
    auto* spikes = c.e->find_with_tag("spikes");
    ASSERT_NE(spikes, nullptr);
    auto* anim = spikes->get_component<engine::Animation>();
    ASSERT_NE(anim, nullptr);
    c.e.frames(5);
    EXPECT_FALSE(anim->IsPlaying("spikes"));
    auto& rb = c.rider({-22, 0.6f, 22});  // rolls into the approach trigger at z 24.5 .. 26.5
    for (int i = 0; i < 60 && !anim->IsPlaying("spikes"); ++i) {
        rb.set_velocity({0, rb.velocity().y, 4});
        c.e.frames(1);
    }
    EXPECT_TRUE(anim->IsPlaying("spikes"));

    auto& glide = c.find("GlidingPlatform/Platform");
    rb.object().transform().set_position({22, 0.6f, 18.5f});
    rb.set_velocity({0, 0, 0});
    for (int i = 0; i < 60 && !glide.get_component<game::rotate_>()->move_once_; ++i) {
        rb.set_velocity({0, rb.velocity().y, 4});
        c.e.frames(1);
    }
    EXPECT_TRUE(glide.get_component<game::rotate_>()->move_once_);
    rb.object().transform().set_position({40, 0.6f, 40});
    c.e.frames(300);
    EXPECT_GT(glide.transform().position().y, 2.5f);
}

// The bike itself, ridden with the throttle, rather than a stand-in.
namespace {
engine::SceneObject& ride_bike(Course& c, Vec3 from) {
    auto& bike = c.find("Bike");
    bike.transform().set_position(from);
    c.e.frames(30);  // settle on the wheels
    return bike;
}
}  // namespace

TEST(PropsTest, TheBikeRiddenOntoTheFallingPlatformDropsWithIt) {
    Course c;
    ASSERT_TRUE(c.loaded);
    auto& bike = ride_bike(c, {0, 0.7f, 0});
    auto& platform = c.find("FallingPlatform/Platform").transform();
    c.e->input().set_axis_override("Vertical", 1);
    float platform_when_bike_low = 0;
    for (int i = 0; i < 300; ++i) {
        c.e.frames(1);
        if (bike.transform().position().y < -3 && platform_when_bike_low == 0)
            platform_when_bike_low = platform.position().y;
    }
    EXPECT_GT(c.log.count("coll"), 0);
    EXPECT_LT(platform.position().y, -5.0f);
    EXPECT_LT(bike.transform().position().y, -5.0f);
    EXPECT_LT(platform_when_bike_low, -2.0f) << "the platform went first, the bike with it";
}

TEST(PropsTest, TheTurningBladeKnocksTheBikeOffItsLine) {
    // Ridden past the blade's post inside its sweep; with the blade held still the bike only stops at it.
    for (bool turning : {true, false}) {
        Course c;
        ASSERT_TRUE(c.loaded);
        if (!turning) c.find("TurningBlade/Blade").get_component<game::rotate_>()->set_enabled(false);
        auto& bike = ride_bike(c, {12, 0.7f, -4});
        // A little throttle lowers the rear wheel's speed ceiling: the bike rolls up at about 5 m/s.
        c.e->input().set_axis_override("Vertical", 0.03f);
        float off_line = 0;
        for (int i = 0; i < 240; ++i) {
            c.e.frames(1);
            off_line = std::max(off_line, std::abs(bike.transform().position().x - 12));
        }
        if (turning)
            EXPECT_GT(off_line, 3.0f);
        else
            EXPECT_LT(off_line, 0.5f);
    }
}
