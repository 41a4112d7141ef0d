/*
 * Feeds scene data through the loader and checks what the physics components end up holding. The
 * first test loads a course scene, reads the component fields, writes one back through the type
 * registry and then steps the same objects, so loading, reflection and simulation are checked
 * together. The second writes a scene with an unknown key into a temporary folder and expects the
 * load to fail with log lines that name it. The last resets the scene in mid-run and expects the
 * next body to fall and come to rest as in a new world.
 */
#include "engine/core/registry.h"

#include "physics_fixture.h"

namespace physics_test {

TEST_F(PhysicsTest, SceneFilesSetEveryPhysicsField) {
    // Opened before the load, so the error count at the end covers the load and the hundred steps
    // alike.
    LogCapture log;
    ASSERT_TRUE(e->load_scene_now("PhysicsCourse")) << (log.lines().empty() ? "" : log.lines().back().text);
    SceneObject* bike = e->find("Bike");
    ASSERT_NE(bike, nullptr);
    auto* rb = bike->get_component<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 200);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_FLOAT_EQ(rb->angular_drag, 2);
    EXPECT_TRUE(has_flag(rb->constraints, RigidbodyConstraints::FreezeRotationZ));
    EXPECT_EQ(rb->center_of_mass(), Vec3(0, -0.6f, 0));
    auto* cap = bike->get_component<CapsuleCollider>();
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->direction, 2);
    EXPECT_EQ(cap->center, Vec3(0, 0.2f, 0));
    auto* front = e->find("Bike/FrontWheelCollider")->get_component<WheelCollider>();
    EXPECT_FLOAT_EQ(front->suspensionSpring.spring, 35000);
    EXPECT_FLOAT_EQ(front->sidewaysFriction.extremumSlip, 0.2f);
    EXPECT_FLOAT_EQ(front->sidewaysFriction.extremumValue, 1.0f);  // left out: kept
    EXPECT_FLOAT_EQ(front->sidewaysFriction.asymptoteValue, 0.75f);
    EXPECT_TRUE(e->find("Finish")->get_component<BoxCollider>()->is_trigger);
    EXPECT_EQ(e->find("Ramp")->get_component<MeshCollider>()->primitive, "ramp");

    // Written back out the same way.
    const TypeInfo* wheel = TypeRegistry::get().find("WheelCollider");
    ASSERT_NE(wheel, nullptr);
    const FieldInfo* spring = TypeRegistry::get().find_field("WheelCollider", "suspensionSpring");
    ASSERT_NE(spring, nullptr);
    // The whole object is compared, so an extra or missing key fails as well as a wrong number.
    EXPECT_EQ(spring->write(*front), (Json{{"spring", 35000.0f}, {"damper", 4000.0f}, {"targetPosition", 0.5f}}));
    EXPECT_NE(TypeRegistry::get().find_field("BoxCollider", "is_trigger"), nullptr);
    EXPECT_NE(TypeRegistry::get().find_field("RigidBody", "center_of_mass"), nullptr);

    // The plain wheel colliders are off while the wheel colliders carry the bike.
    auto* wheel_obj = e->find("Bike/Wheel");
    wheel_obj->get_component<SphereCollider>()->set_enabled(false);
    wheel_obj->get_component<CylinderCollider>()->set_enabled(false);
    steps(100);
    EXPECT_TRUE(front->isGrounded());
    // The height at which a 200 kg body on two 35000 springs comes to rest in the wheel tests too.
    EXPECT_NEAR(bike->transform().position().y, 0.372f, 0.01f);
    EXPECT_EQ(log.count_level(LogLevel::Error), 0);
}

TEST_F(PhysicsTest, BadSceneValuesNameTheField) {
    LogCapture log;
    // A second engine takes the temporary content root, so the fixture's own engine keeps its
    // roots.
    testing_support::TestEngine other;
    const std::string dir = testing_support::temp_path("physics_scenes");
    std::filesystem::create_directories(dir + "/scenes");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // load reads the file.
    std::ofstream(dir + "/scenes/BadSpring.json")
        << R"({"objects": [{"name": "W", "components": [{"type": "WheelCollider", "suspensionSpring": {"sprung": 1}}]}]})";
    other->set_content_roots({dir});
    EXPECT_FALSE(other->load_scene_now("BadSpring"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "suspensionSpring"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "sprung"));
}

TEST_F(PhysicsTest, EachSceneGetsAFreshWorld) {
    ground();
    RigidBody& box = box_body("Box", {0, 1, 0});
    box.object().add_component<Recorder>();
    steps(30);
    // The ground and the first box belong to the old scene, so the ground is laid again and the
    // old reference is not used after this.
    e->reset_scene("Next");
    ground();
    RigidBody& again = box_body("Box2", {0, 3, 0});
    steps(100);
    // A unit box rests with its centre at 0.5. Had the first box survived at the same x and z,
    // this one would land on it and stop near 1.5.
    EXPECT_NEAR(again.transform().position().y, 0.5f, 0.03f);
}

}  // namespace physics_test
