#include "physics_fixture.h"

namespace physics_test {

namespace {
std::vector<std::string> without_stays(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.find(" stay ") == std::string::npos) out.push_back(l);
    return out;
}
}  // namespace

TEST_F(PhysicsTest, CollisionEnterStayExitArriveOnceEachInOrderOnBothSides) {
    SceneObject& g = ground();
    auto& on_ground = g.add_component<Recorder>();
    RigidBody& box = box_body("Box", {0, 1.0f, 0});
    auto& on_box = box.object().add_component<Recorder>();
    steps(60);
    ASSERT_FALSE(on_box.log.empty());
    EXPECT_EQ(on_box.log.front(), "collision enter Ground street");
    EXPECT_EQ(on_box.count("collision enter Ground street"), 1);
    EXPECT_GT(on_box.count("collision stay Ground street"), 30);
    EXPECT_EQ(on_ground.log.front(), "collision enter Box Untagged");
    // Seen from the box the normal points from the ground up to it, and the points lie on the ground.
    const Collision& c = on_box.collisions.back();
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.02f);
    EXPECT_EQ(c.other_collider, g.get_component<BoxCollider>());
    EXPECT_EQ(c.this_collider, box.object().get_component<BoxCollider>());
    EXPECT_NEAR(on_ground.collisions.back().contacts[0].normal.y, -1.0f, 1e-3f);

    // One stay per step while touching.
    const int before = on_box.count("collision stay Ground street");
    steps(5);
    EXPECT_EQ(on_box.count("collision stay Ground street"), before + 5);

    box.transform().set_position({0, 5, 0});
    steps(1);
    EXPECT_EQ(on_box.log.back(), "collision exit Ground street");
    EXPECT_EQ(on_ground.log.back(), "collision exit Box Untagged");
    EXPECT_EQ(without_stays(on_box.log),
              (std::vector<std::string>{"collision enter Ground street", "collision exit Ground street"}));
}

TEST_F(PhysicsTest, TriggersReportEnterStayExitAndTwoOverlappingVolumesGiveTwoStays) {
    for (const char* name : {"VolumeA", "VolumeB"}) {
        SceneObject& v = e->create_object(name);
        v.set_tag("ContBounds");
        v.transform().set_position({name[6] == 'A' ? 0.0f : 0.5f, 0, 0});
        auto& bc = v.add_component<BoxCollider>();
        bc.size = {2, 2, 2};
        bc.is_trigger = true;
    }
    auto& on_a = e->find("VolumeA")->add_component<Recorder>();
    RigidBody& body = box_body("Player", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    body.set_use_gravity(false);
    body.set_velocity({5, 0, 0});
    auto& on_body = body.object().add_component<Recorder>();
    // Through both volumes at 5 m/s: no push, same speed on the way out.
    steps(80);
    EXPECT_NEAR(body.velocity().x, 5.0f, 1e-4f);
    EXPECT_EQ(without_stays(on_body.log),
              (std::vector<std::string>{"trigger enter VolumeA", "trigger enter VolumeB", "trigger exit VolumeA",
                                        "trigger exit VolumeB"}));
    EXPECT_EQ(without_stays(on_a.log), (std::vector<std::string>{"trigger enter Player", "trigger exit Player"}));
    EXPECT_GT(on_a.count("trigger stay Player"), 5);

    // Parked inside both: two stays each step.
    body.set_velocity({0, 0, 0});
    body.transform().set_position({0.25f, 0, 0});
    steps(2);
    on_body.log.clear();
    steps(3);
    EXPECT_EQ(on_body.count("trigger stay VolumeA"), 3);
    EXPECT_EQ(on_body.count("trigger stay VolumeB"), 3);
    EXPECT_EQ(on_body.log.size(), 6u);
}

// A body of several colliders (a bike: frame, skid plate, rider sensor) hears a volume once per step,
// however many of its colliders are inside; the volume hears each collider, so it can tell them by
// their tags.
TEST_F(PhysicsTest, ABodyOfSeveralCollidersHearsEachVolumeOncePerStep) {
    auto volume = [&](const char* name, float x) -> Recorder& {
        SceneObject& v = e->create_object(name);
        v.set_tag("ContBounds");
        v.transform().set_position({x, 0, 0});
        auto& bc = v.add_component<BoxCollider>();
        bc.size = {4, 4, 4};
        bc.is_trigger = true;
        return v.add_component<Recorder>();
    };
    Recorder& on_a = volume("VolumeA", 0);
    SceneObject& root = e->create_object("Bike");
    root.add_component<BoxCollider>().size = {0.5f, 0.5f, 1.5f};
    auto& rb = root.add_component<RigidBody>();
    rb.set_use_gravity(false);
    SceneObject* parts[2];
    for (int i = 0; i < 2; ++i) {
        parts[i] = &e->create_object(i == 0 ? "Plate" : "Sensor", &root.transform());
        parts[i]->transform().set_local_position({0, -0.5f, i == 0 ? 0.5f : -0.5f});
        auto& c = parts[i]->add_component<BoxCollider>();
        c.size = {0.3f, 0.2f, 0.3f};
        c.is_trigger = i == 1;
        if (i == 1) parts[i]->set_tag("PlayerCollider");
    }
    auto& on_bike = root.add_component<Recorder>();
    auto& on_sensor = parts[1]->add_component<Recorder>();
    steps(3);
    EXPECT_EQ(without_stays(on_bike.log), (std::vector<std::string>{"trigger enter VolumeA"}));
    on_bike.log.clear();
    steps(10);
    EXPECT_EQ(on_bike.count("trigger stay VolumeA"), 10);
    EXPECT_EQ(on_bike.log.size(), 10u);
    // The volume and the sensor's own object still hear the sensor as itself.
    EXPECT_EQ(on_a.count("trigger enter Sensor"), 1);
    EXPECT_EQ(on_sensor.count("trigger enter VolumeA"), 1);
    EXPECT_EQ(on_sensor.count("trigger stay VolumeA"), 12);

    // One collider leaving (switched off) while the others are inside is not the body leaving; one
    // switched on inside is not the body entering.
    parts[0]->get_component<BoxCollider>()->set_enabled(false);
    steps(2);
    parts[0]->get_component<BoxCollider>()->set_enabled(true);
    steps(2);
    EXPECT_EQ(without_stays(on_bike.log), std::vector<std::string>{});
    EXPECT_EQ(on_bike.count("trigger stay VolumeA"), 14);

    // A second volume over the first: two stays a step.
    volume("VolumeB", 1);
    steps(2);
    on_bike.log.clear();
    steps(5);
    EXPECT_EQ(on_bike.count("trigger stay VolumeA"), 5);
    EXPECT_EQ(on_bike.count("trigger stay VolumeB"), 5);
    EXPECT_EQ(on_bike.log.size(), 10u);

    // Out of both: one exit each.
    root.transform().set_position({20, 0, 0});
    steps(2);
    EXPECT_EQ(without_stays(on_bike.log), (std::vector<std::string>{"trigger exit VolumeA", "trigger exit VolumeB"}));
}

TEST_F(PhysicsTest, KinematicBodiesReportTriggersAgainstStaticColliders) {
    SceneObject& wall = e->create_object("Wall");
    wall.set_tag("WorldBounds");
    wall.transform().set_position({5, 0, 0});
    wall.add_component<BoxCollider>();
    auto& on_wall = wall.add_component<Recorder>();
    // A kinematic platform carrying a trigger, moved by its transform.
    SceneObject& platform = e->create_object("Platform");
    platform.add_component<RigidBody>().set_kinematic(true);
    platform.add_component<BoxCollider>();
    SceneObject& sensor = e->create_object("Sensor", &platform.transform());
    sensor.add_component<BoxCollider>().is_trigger = true;
    auto& on_platform = platform.add_component<Recorder>();
    // And a static trigger a kinematic body runs into.
    SceneObject& gate = e->create_object("Gate");
    gate.transform().set_position({-5, 0, 0});
    auto& gate_box = gate.add_component<BoxCollider>();
    gate_box.is_trigger = true;
    auto& on_gate = gate.add_component<Recorder>();
    SceneObject& cart = e->create_object("Cart");
    cart.add_component<RigidBody>().set_kinematic(true);
    cart.add_component<SphereCollider>();
    cart.transform().set_position({-9, 0, 0});
    for (int i = 0; i < 40; ++i) {
        platform.transform().set_position({i * 0.25f, 0, 0});
        cart.transform().set_position({-9 + i * 0.25f, 0, 0});
        steps(1);
    }
    EXPECT_EQ(on_wall.count("trigger enter Sensor"), 1);
    // The trigger's hit reaches the body's object too.
    EXPECT_EQ(on_platform.count("trigger enter Wall"), 1);
    // Kinematic against static solids: no collision reports.
    EXPECT_EQ(on_wall.count("collision enter Platform Untagged"), 0);
    EXPECT_EQ(on_gate.count("trigger enter Cart"), 1);
    EXPECT_EQ(on_gate.count("trigger exit Cart"), 1);
}

TEST_F(PhysicsTest, DisabledComponentsAndChildCollidersOfABody) {
    ground();
    SceneObject& root = e->create_object("Body");
    root.transform().set_position({0, 2, 0});
    root.add_component<RigidBody>();
    SceneObject& foot = e->create_object("Foot", &root.transform());
    foot.add_component<BoxCollider>();
    auto& on_root = root.add_component<Recorder>();
    auto& on_foot = foot.add_component<Recorder>();
    auto& muted = root.add_component<Recorder>();
    muted.set_enabled(false);
    steps(60);
    EXPECT_EQ(on_root.count("collision enter Ground street"), 1);
    EXPECT_EQ(on_foot.count("collision enter Ground street"), 1);
    EXPECT_TRUE(muted.log.empty());
}

TEST_F(PhysicsTest, DestroyingAColliderInsideItsCallbackIsSafe) {
    ground();
    struct Breaker final : Component {
        const char* type_name() const override { return "Breaker"; }
        void on_collision_enter(const Collision& c) override {
            Engine::current().destroy_immediate(*c.other);
        }
    };
    RigidBody& box = box_body("Box", {0, 1.0f, 0});
    box.object().add_component<Breaker>();
    box.object().add_component<Recorder>();
    e->find("Ground")->add_component<Recorder>();
    steps(20);
    EXPECT_EQ(e->find("Ground"), nullptr);
    steps(30);
    EXPECT_LT(box.transform().position().y, -1.0f);
}

}  // namespace physics_test
