#include "physics_fixture.h"

namespace physics_test {

// A two-wheeled body with the bike's wheel values: spring 35000, damper 4000, wheel mass 1000,
// radius 0.3, suspension distance 0.2. The body's own box sits clear of the ground.
class WheelTest : public PhysicsTest {
protected:
    RigidBody* body = nullptr;
    WheelCollider* front = nullptr;
    WheelCollider* rear = nullptr;

    void make_bike(const Vec3& pos = {0, 0.9f, 0}, float mass = 200, bool freeze_roll = true) {
        SceneObject& o = e->create_object("Bike");
        o.set_tag("Player");
        o.transform().set_position(pos);
        auto& box = o.add_component<BoxCollider>();
        box.size = {0.5f, 0.6f, 2.0f};
        box.center = {0, 0.4f, 0};
        body = &o.add_component<RigidBody>();
        body->mass = mass;
        if (freeze_roll) body->constraints = RigidbodyConstraints::FreezeRotationZ;
        front = &wheel(o, "FrontWheelCollider", {0, 0, 1.0f});
        rear = &wheel(o, "BackWheelCollider", {0, 0, -1.0f});
    }

    WheelCollider& wheel(SceneObject& parent, const std::string& name, const Vec3& local) {
        SceneObject& w = e->create_object(name, &parent.transform());
        w.transform().set_local_position(local);
        auto& wc = w.add_component<WheelCollider>();
        wc.radius = 0.3f;
        wc.mass = 1000;
        wc.suspensionDistance = 0.2f;
        wc.suspensionSpring.spring = 35000;
        wc.suspensionSpring.damper = 4000;
        return wc;
    }
};

TEST_F(WheelTest, AtRestEachWheelCarriesHalfTheWeightAtThePredictedCompression) {
    ground();
    make_bike();
    steps(200);
    WheelHit hf, hr;
    ASSERT_TRUE(front->GetGroundHit(hf));
    ASSERT_TRUE(rear->GetGroundHit(hr));
    const float load = 200 * 9.81f / 2;
    EXPECT_NEAR(hf.force, load, load * 0.03f);
    EXPECT_NEAR(hr.force, load, load * 0.03f);
    const float predicted = 0.5f * 0.2f + load / 35000;
    EXPECT_NEAR(front->compression(), predicted, 0.003f);
    EXPECT_NEAR(rear->compression(), predicted, 0.003f);
    // No jitter: the height holds still from step to step.
    float y0 = body->transform().position().y;
    float worst = 0;
    for (int i = 0; i < 50; ++i) {
        steps(1);
        worst = std::max(worst, std::fabs(body->transform().position().y - y0));
    }
    EXPECT_LT(worst, 1e-3f);
    EXPECT_LT(glm::length(body->velocity()), 0.01f);
}

TEST_F(WheelTest, MotorTorqueDrivesTheBodyAndBrakeTorqueStopsIt) {
    ground({400, 1, 400});
    make_bike();
    steps(50);
    rear->motorTorque = 300;
    steps(150);
    const float v = glm::dot(body->velocity(), Vec3(0, 0, 1));
    // The heavy wheels (1000 kg each) take most of the torque: about 0.8 m/s².
    EXPECT_GT(v, 1.5f);
    // The driven wheel turns faster than the ground goes (it slips to push).
    EXPECT_GT(rear->rpm() * 2 * 3.14159f / 60 * 0.3f, v);
    // Rolling free: the rim speed matches the ground speed.
    rear->motorTorque = 0;
    steps(50);
    const float coast = glm::dot(body->velocity(), Vec3(0, 0, 1));
    EXPECT_GT(coast, 1.0f);
    EXPECT_NEAR(rear->rpm() * 2 * 3.14159f / 60 * 0.3f, coast, 0.02f * coast);
    EXPECT_NEAR(front->rpm() * 2 * 3.14159f / 60 * 0.3f, coast, 0.02f * coast);
    rear->brakeTorque = 3000;
    front->brakeTorque = 3000;
    steps(300);
    EXPECT_LT(glm::length(body->velocity()), 0.05f);
    EXPECT_NEAR(rear->rpm(), 0, 1.0f);
}

}  // namespace physics_test
