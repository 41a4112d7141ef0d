// The level-end contacts and the checkpoints, through the physics world. Each of the store's ten
// vehicles, as its prefab builds it, falls, rests, rides and passes on real colliders, and the level
// sees what its rules ask: how the engine calls a rule (a body hears a trigger volume once per step,
// whatever number of its colliders are inside; every collider pair reports its own collision) is the
// behaviour under test. Every vehicle carries the rules twice, on the bike and on the car package's
// car component: where only the level's reaction would show them, the vehicle rides with one of the
// two switched off.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/kits/car_controller.h"
#include "game/level/checkpoint.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"
#include "support/level_fixture.h"

using engine::LogCapture;
using engine::Vec3;
using game::GameStatus;
using level_testing::Level;
using level_testing::LevelOptions;

namespace {

// What one collider of the course hears: the collisions and trigger entries it takes part in.
class ContactLog final : public engine::Component {
public:
    const char* type_name() const override { return "ContactLog"; }
    struct Hit {
        long long frame;
        float impulse;
    };
    std::vector<Hit> hits;
    std::vector<double> entries;  // times of trigger entries
    void on_collision_enter(const engine::Collision& c) override {
        hits.push_back({engine::Engine::current().frame_count(), glm::length(c.impulse)});
    }
    void on_trigger_enter(engine::Collider&) override { entries.push_back(engine::Engine::current().time()); }
};

// "bike_hammer_grey": "HammerGrey".
std::string vehicle_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param + 5; *c; ++c) {
        if (*c == '_') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(*c)) : *c;
        upper = false;
    }
    return name;
}

// One vehicle in a level built in code, with the course pieces a test adds.
class Ride {
public:
    explicit Ride(const char* prefab) : level(options(prefab)) {}
    static LevelOptions options(const char* prefab) {
        LevelOptions o;
        o.scene = "Level1";
        o.vehicle = prefab;
        return o;
    }

    engine::SceneObject& box(const std::string& name, const std::string& tag, Vec3 at, Vec3 size, bool trigger = false) {
        auto& o = level.e().create_object(name);
        o.set_tag(tag);
        o.transform().set_position(at);
        auto& c = o.add_component<engine::BoxCollider>();
        c.size = size;
        c.is_trigger = trigger;
        return o;
    }
    ContactLog& logged(engine::SceneObject& o) { return o.add_component<ContactLog>(); }
    void ground(float length = 60) { logged(box("Ground", "street", {0, -0.5f, 0}, {20, 1, length})); }

    game::BikeControl& bike() { return level.bike(); }
    game::CarController& car() { return *level.vehicle->get_component<game::CarController>(); }
    engine::AudioSource& impact_sound() {
        return *level.vehicle->transform().find("Sounds/Impact")->object().get_component<engine::AudioSource>();
    }
    // Frames until the level leaves Game_Play, at most `limit`.
    void frames_while_playing(int limit) {
        for (int n = 0; level.gm().current_Status == GameStatus::Game_Play && n < limit; ++n) level.frames(1);
    }
    // Holds the vehicle at `speed` m/s along +z until it is past `until_z`, then lets it go.
    void ride(float speed, float until_z, int frames) {
        auto& body = *level.bike().myRigidbody;
        for (int i = 0; i < frames; ++i) {
            if (body.transform().position().z < until_z) body.set_velocity({0, body.velocity().y, speed});
            level.frames(1);
        }
    }

    Level level;
};

class VehicleContacts : public ::testing::TestWithParam<const char*> {};

// The vehicle stands at the origin facing +z, in an off-course volume from its first step. After
// 4 s it is out of the volume for a second (the volume moves away), then in again.
TEST_P(VehicleContacts, AnOffCourseVolumeAsksFiveSecondsAfterTheVehicleIsInsideAndLeavingStartsOver) {
    Ride r(GetParam());
    r.ground();
    auto& zone = r.box("Off", "ContBounds", {0, 2, 5}, {12, 8, 12}, true);
    auto& entries = r.logged(zone).entries;
    r.level.begin();
    r.level.frames(1);
    ASSERT_FALSE(entries.empty());
    while (r.level.e().time() - entries.front() < 4) r.level.frames(1);
    // One count a step on each carrier, whatever number of the vehicle's colliders are inside.
    EXPECT_NEAR(r.bike().time_, 4, 0.04);
    EXPECT_NEAR(r.car().time_, 4, 0.04);
    zone.transform().set_position({0, 100, 5});
    r.level.frames(60);
    EXPECT_EQ(r.bike().time_, 0);
    EXPECT_EQ(r.car().time_, 0);
    EXPECT_EQ(r.level.gm().current_Status, GameStatus::Game_Play);
    const size_t outside = entries.size();
    zone.transform().set_position({0, 2, 5});
    r.frames_while_playing(600);
    ASSERT_EQ(r.level.gm().current_Status, GameStatus::Game_Revive);
    ASSERT_GT(entries.size(), outside);
    EXPECT_NEAR(r.level.e().time() - entries[outside], 5, 0.04);
}

TEST_P(VehicleContacts, TwoOverlappingOffCourseVolumesCountTwice) {
    Ride r(GetParam());
    r.ground();
    auto& entries = r.logged(r.box("Off1", "ContBounds", {0, 2, 5}, {12, 8, 12}, true)).entries;
    r.box("Off2", "ContBounds", {0, 2, 5}, {12, 8, 12}, true);
    r.level.begin();
    r.frames_while_playing(600);
    ASSERT_EQ(r.level.gm().current_Status, GameStatus::Game_Revive);
    ASSERT_FALSE(entries.empty());
    EXPECT_NEAR(r.level.e().time() - entries.front(), 2.5, 0.04);
}

// Dropped 3 m onto the world's floor: the first touch starts the delay on both carriers and the
// offer opens 40 frames later, once however often the vehicle bounces. The bike's impact sound plays
// on the touch (on every contact but the finish's).
TEST_P(VehicleContacts, AFallOntoTheWorldsFloorAsksForARespawnFortyFramesAfterTheTouch) {
    Ride r(GetParam());
    auto& hits = r.logged(r.box("Floor", "WorldBounds", {0, -3.5f, 0}, {40, 1, 40})).hits;
    LogCapture log;
    r.level.begin();
    EXPECT_FALSE(r.impact_sound().isPlaying());
    while (hits.empty() && r.level.e().frame_count() < 300) r.level.frames(1);
    ASSERT_FALSE(hits.empty()) << "the vehicle never touched the floor";
    const long long touched = hits.front().frame;
    EXPECT_TRUE(r.impact_sound().isPlaying());
    EXPECT_GE(r.bike().running_sequences("reset_delay"), 1);
    EXPECT_GE(r.car().running_sequences("reset_delay"), 1);
    r.frames_while_playing(100);
    EXPECT_EQ(r.level.gm().current_Status, GameStatus::Game_Revive);
    EXPECT_EQ(r.level.e().frame_count() - touched, 40);
    r.level.frames(120);
    EXPECT_EQ(log.count("111"), 1);
}

// Ridden at 80 km/h into the finish, a gate with a wall inside it or the finish as a solid wall,
// with the bike's rules alone and with the car component's alone. The knock throws the rider and the
// bike bounces back through the finish: the level completes and pays once. The car component sums
// the impulse of every impact above its minimum but the finish's.
TEST_P(VehicleContacts, RidingIntoTheFinishCompletesTheLevelOnce) {
    for (bool gate : {true, false})
        for (bool bike_rules : {true, false}) {
            SCOPED_TRACE(std::string(gate ? "gate" : "solid finish") + (bike_rules ? ", bike" : ", car component"));
            Ride r(GetParam());
            if (gate) {
                r.box("LevelFinish", "LevelFinish", {0, 1.5f, 7}, {8, 3, 3}, true);
                r.logged(r.box("Wall", "", {0, 1.5f, 7.5f}, {8, 3, 1}));
            } else {
                r.box("LevelFinish", "LevelFinish", {0, 1.5f, 7.5f}, {8, 3, 1});
            }
            r.ground();
            r.level.begin();
            r.bike().set_enabled(bike_rules);
            r.car().set_enabled(!bike_rules);
            r.level.frames(30);
            LogCapture log;
            r.ride(22, 6.2f, 240);
            EXPECT_EQ(log.count("cg"), 1);
            EXPECT_EQ(r.level.host->count("chaping"), 1);
            EXPECT_EQ(r.level.store().total_cash, 5000);
            EXPECT_EQ(r.level.gm().current_Status, GameStatus::Halt);
            if (bike_rules) continue;
            float damage = 0;
            for (const char* name : {"Ground", "Wall"})
                if (auto* o = r.level.e().find(name))
                    for (auto& hit : o->get_component<ContactLog>()->hits)
                        if (hit.impulse >= r.car().minimumImpactForce) damage += hit.impulse;
            EXPECT_GT(damage, 0);
            EXPECT_NEAR(r.car().damage, damage, 1e-3f * damage);
        }
}

// Ridden along +z through a respawn checkpoint, a reposition checkpoint and a second respawn
// checkpoint: the vehicle's "PlayerCollider" moves its points as it passes, on the bike and on the
// car component alike (the rule is the checkpoint's, whichever vehicle rules are on).
TEST_P(VehicleContacts, PassingCheckpointsMovesTheRespawnAndRepositionPoints) {
    Ride r(GetParam());
    r.ground(120);
    auto checkpoint = [&](const char* name, float z, bool reposition) -> engine::Transform& {
        auto& marker = r.level.e().create_object(std::string(name) + "Marker");
        marker.transform().set_position({0, 1, z + 2});
        auto& cp = r.box(name, "", {0, 1.5f, z}, {8, 3, 1}, true).add_component<game::checkpoint>();
        cp.near_Checkpoint = &marker.transform();
        cp.isReposition = reposition;
        return marker.transform();
    };
    auto& cp1 = checkpoint("CP1", 10, false);
    auto& rp = checkpoint("RP", 20, true);
    auto& cp2 = checkpoint("CP2", 30, false);
    r.level.begin();
    auto& bike = r.bike();
    auto& car = r.car();
    r.ride(10, 15, 200);
    EXPECT_EQ(bike.spawn_point.get(), &cp1);
    EXPECT_EQ(car.spawn_point.get(), &cp1);
    r.ride(10, 40, 400);
    EXPECT_EQ(bike.spawn_point.get(), &cp2);
    EXPECT_EQ(car.spawn_point.get(), &cp2);
    EXPECT_EQ(bike.reposition_point.get(), &rp);
    EXPECT_EQ(car.reposition_point.get(), &rp);
}

INSTANTIATE_TEST_SUITE_P(
    StoreVehicles, VehicleContacts,
    ::testing::Values("bike_red", "bike_yellow", "bike_green", "bike_blue", "bike_hammer_grey", "bike_hammer_green",
                      "bike_golden", "bike_white", "bike_red_new", "bike_blue_new"),
    vehicle_name);

// Only a vehicle's "PlayerCollider" moves a checkpoint's points: a crate falling through one is
// nothing to it.
TEST(Checkpoints, AnythingElsePassingLeavesThePointsAlone) {
    Level level;
    level.begin();
    auto& marker = level.e().create_object("Marker");
    auto& gate = level.e().create_object("CP");
    gate.transform().set_position({5, 1.5f, 0});
    auto& volume = gate.add_component<engine::BoxCollider>();
    volume.size = {3, 3, 3};
    volume.is_trigger = true;
    gate.add_component<game::checkpoint>().near_Checkpoint = &marker.transform();
    auto& crate = level.e().create_object("Crate");
    crate.set_tag("PlayerColliderless");
    crate.transform().set_position({5, 6, 0});
    crate.add_component<engine::RigidBody>().mass = 20;
    crate.add_component<engine::BoxCollider>();
    auto& seen = gate.add_component<ContactLog>().entries;
    LogCapture log;
    level.frames(90);
    ASSERT_FALSE(seen.empty()) << "the crate never passed";
    EXPECT_EQ(level.bike().spawn_point.get(), &level.start->transform());
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

}  // namespace
