/*
 * Puts wheel colliders under a rigid body and checks suspension, tyre forces, wheel spin and the
 * handling of bad values against numbers worked out by hand. Most tests lay a ground, build a
 * bike, step until the springs settle, then change torque, brake, steering, velocity or a field
 * and step again before they read. The bike builder overwrites the fixture's three shared
 * pointers, so a test with several bikes copies them after each build. The repeatability test
 * builds its own engines instead, and the friction curve test evaluates a plain value without
 * stepping.
 */
#include "physics_fixture.h"

namespace physics_test {

// A two-wheeled body with the bike's wheel values: spring 35000, damper 4000, wheel mass 1000,
// radius 0.3, suspension distance 0.2. The body's own box sits clear of the ground.
class WheelTest : public PhysicsTest {
protected:
    // Null until make_bike runs, and pointing at the latest bike after that. The objects in the
    // engine own the components; these only borrow them.
    RigidBody* body = nullptr;
    WheelCollider* front = nullptr;
    WheelCollider* rear = nullptr;

    // Starts above the rest height of about 0.372, so the bike drops first and a test has to step
    // before it reads settled values. Both wheels lie on the line x = 0, so nothing holds the body
    // upright sideways unless the rotation about z is frozen.
    void make_bike(const Vec3& pos = {0, 0.9f, 0}, float mass = 200, bool freeze_roll = true) {
        SceneObject& o = e->create_object("Bike");
        o.set_tag("Player");
        o.transform().set_position(pos);
        auto& box = o.add_component<BoxCollider>();
        box.size = {0.5f, 0.4f, 2.0f};
        // The box reaches from 0.1 below the origin to 0.3 above it. With the origin at rest near
        // 0.372 its underside hangs about 0.27 over the ground, so the wheels alone carry the
        // body.
        box.center = {0, 0.1f, 0};
        body = &o.add_component<RigidBody>();
        body->mass = mass;
        if (freeze_roll) body->constraints = RigidbodyConstraints::FreezeRotationZ;
        // Equal distances ahead of and behind the origin make the two wheels share the weight
        // evenly.
        front = &wheel(o, "FrontWheelCollider", {0, 0, 1.0f});
        rear = &wheel(o, "BackWheelCollider", {0, 0, -1.0f});
    }

    // The wheel sits on a child object without a rigid body; the body it pushes is on the parent.
    // The spring's target position keeps its default, which the predicted compression below takes
    // to be 0.5.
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
    // A large ground plate too: casts against it must be exact, or the wheels jitter.
    ground({400, 1, 400});
    struct Case {
        float mass, x;
    };
    // The bikes stand 5 m apart and are 0.5 m wide, so they do not touch each other.
    const Case cases[] = {{40, 0}, {200, 5}, {600, 10}};
    struct Bike {
        RigidBody* body;
        WheelCollider *front, *rear;
        float mass;
    };
    std::vector<Bike> bikes;
    for (const Case& c : cases) {
        make_bike({c.x, 0.9f, 0}, c.mass);
        // Copied at once, because the next make_bike points the fixture's members at another bike.
        bikes.push_back({body, front, rear, c.mass});
    }
    steps(250);
    for (const Bike& b : bikes) {
        SCOPED_TRACE("mass " + std::to_string(b.mass));
        WheelHit hf, hr;
        ASSERT_TRUE(b.front->GetGroundHit(hf));
        ASSERT_TRUE(b.rear->GetGroundHit(hr));
        const float load = b.mass * 9.81f / 2;
        EXPECT_NEAR(hf.force, load, load * 0.01f);
        EXPECT_NEAR(hr.force, load, load * 0.01f);
        // The spring pushes with nothing at half its travel, 0.1 m, and gives way by load / 35000
        // beyond that. For 200 kg the load is 981 N and the compression 0.1 + 0.028 = 0.128; for
        // 600 kg it is 0.184, still inside the 0.2 m of travel.
        const float predicted = 0.5f * 0.2f + load / 35000;
        EXPECT_NEAR(b.front->compression(), predicted, 0.001f);
        EXPECT_NEAR(b.rear->compression(), predicted, 0.001f);
    }
    // No jitter: the heights hold still from step to step.
    std::vector<float> y0;
    // Later heights are compared with this first one and not with the step before, so a slow drift
    // adds up and fails as well as a jitter.
    for (const Bike& b : bikes) y0.push_back(b.body->transform().position().y);
    float worst = 0;
    for (int i = 0; i < 50; ++i) {
        steps(1);
        for (size_t k = 0; k < bikes.size(); ++k)
            worst = std::max(worst, std::fabs(bikes[k].body->transform().position().y - y0[k]));
    }
    EXPECT_LT(worst, 1e-4f);
    for (const Bike& b : bikes) EXPECT_LT(glm::length(b.body->velocity()), 1e-3f);
}

TEST_F(WheelTest, MotorTorqueDrivesTheBodyAndBrakeTorqueStopsIt) {
    ground({400, 1, 400});
    make_bike();
    steps(50);
    // Less than the rear tyre can carry (about 1000 N of load): the wheel rolls, slipping a little.
    rear->motorTorque = 200;
    // 200 N·m at a radius of 0.3 m pushes with 667 N, which gives 200 kg about 3.3 m/s². Three
    // seconds of that make 10 m/s, so the bound of 8 leaves room for slip.
    steps(150);
    const float v = glm::dot(body->velocity(), Vec3(0, 0, 1));
    // The wheels spin like road wheels whatever their mass: the torque drives the body, about
    // 3.3 m/s², not a flywheel.
    EXPECT_GT(v, 8.0f);
    // The driven wheel turns faster than the ground goes (it slips to push).
    EXPECT_GT(rear->rpm() * 2 * 3.14159f / 60 * 0.3f, v);
    // Rolling free: the rim speed matches the ground speed.
    rear->motorTorque = 0;
    // A second without torque lets the driving slip die away before the rim speed is compared.
    steps(50);
    const float coast = glm::dot(body->velocity(), Vec3(0, 0, 1));
    EXPECT_GT(coast, 1.0f);
    // Turns revolutions per minute into rim speed: 300 rpm is 31.4 rad/s, and times 0.3 m that is
    // 9.42 m/s.
    EXPECT_NEAR(rear->rpm() * 2 * 3.14159f / 60 * 0.3f, coast, 0.02f * coast);
    EXPECT_NEAR(front->rpm() * 2 * 3.14159f / 60 * 0.3f, coast, 0.02f * coast);
    rear->brakeTorque = 3000;
    front->brakeTorque = 3000;
    steps(300);
    // The length of the whole velocity is checked, so leftover sideways or vertical motion fails
    // too.
    EXPECT_LT(glm::length(body->velocity()), 0.05f) << body->velocity().x << " " << body->velocity().y << " " << body->velocity().z << " w " << body->angular_velocity().x << " " << rear->rpm() << " " << front->rpm();
    EXPECT_NEAR(rear->rpm(), 0, 1.0f);
}

TEST_F(WheelTest, AHeavyWheelSpinsUpAndStopsLikeARoadWheel) {
    // Held off the ground: the 1000 kg, 0.3 m wheel spins like a rim and tyre, not a flywheel.
    make_bike({0, 5, 0});
    // A kinematic body does not fall, so the wheels hang free and the torque has only the wheel
    // itself to turn.
    body->is_kinematic = true;
    // A solid disc of this mass and radius would have 0.5 * 1000 * 0.09 = 45, far above the upper
    // bound. The two comparisons after it check that the inertia still grows with mass and with
    // radius.
    EXPECT_GT(rear->inertia(), 0.3f);
    EXPECT_LT(rear->inertia(), 2.0f);
    EXPECT_LT(WheelCollider::spin_inertia(20, 0.3f), rear->inertia());
    EXPECT_LT(WheelCollider::spin_inertia(1000, 0.25f), rear->inertia());
    rear->motorTorque = 500;
    steps(10);
    // 500 rpm is 52.4 rad/s. 500 N·m over 0.2 s gives 100 N·m·s, so the inertia has to stay below
    // about 1.9 to get there.
    EXPECT_GT(rear->rpm(), 500) << "spun up within a fifth of a second";
    rear->motorTorque = 0;
    rear->brakeTorque = 3000;
    int stopped = 0;
    // The limit of 50 turns a wheel that does not stop into a failed check instead of an endless
    // loop.
    while (rear->rpm() != 0 && stopped < 50) {
        steps(1);
        ++stopped;
    }
    EXPECT_LE(stopped, 3);
    steps(5);
    // Compared exactly: the brake has to end at zero, not swing around it.
    EXPECT_EQ(rear->rpm(), 0) << "and the brake never turns it back";
}

TEST_F(WheelTest, DrivingMovesLoadOntoTheRearAndBrakingOntoTheFront) {
    ground({400, 1, 400});
    make_bike({0, 0.9f, 0}, 400);
    steps(50);
    WheelHit f, r;
    ASSERT_TRUE(front->GetGroundHit(f) && rear->GetGroundHit(r));
    EXPECT_NEAR(f.force, r.force, 0.01f * r.force) << "level at rest";
    rear->motorTorque = 600;
    steps(40);
    ASSERT_TRUE(front->GetGroundHit(f) && rear->GetGroundHit(r));
    // The tyre pushes at the ground, below the centre of mass, so the body tips back: the rear
    // spring is pressed harder and the nose rises, which shows as a positive y in the forward
    // direction.
    EXPECT_GT(r.force, 1.1f * f.force);
    const float nose_up = body->transform().forward().y;
    EXPECT_GT(nose_up, 0.002f);
    rear->motorTorque = 0;
    front->brakeTorque = rear->brakeTorque = 600;
    // Read only 0.2 s into braking, because the load stays on the front only while the body is
    // slowing down.
    steps(10);
    ASSERT_TRUE(front->GetGroundHit(f) && rear->GetGroundHit(r));
    EXPECT_GT(f.force, 1.1f * r.force);
    EXPECT_LT(body->transform().forward().y, -0.002f);
}

TEST_F(WheelTest, ParkedOnASideSlopeItDoesNotCreep) {
    SceneObject& g = ground();
    // Tilted about z, the axis the bike points along, so the slope runs across it. At 10 degrees
    // about 341 N of the 200 kg body's weight pull it sideways. A friction curve that gives no
    // force at zero slip could resist that only by sliding, and that slide is what this test looks
    // for.
    g.transform().set_rotation(euler(0, 0, 10));
    g.transform().set_position({0, -0.5f, 0});
    make_bike({0, 0.9f, 0});
    steps(150);
    // Taken after three seconds, so the drop and the settling do not count as creep. The five
    // seconds that follow may move it 2 mm at most.
    const Vec3 settled = body->transform().position();
    steps(250);
    const Vec3 later = body->transform().position();
    EXPECT_LT(glm::length(later - settled), 2e-3f);
    EXPECT_TRUE(front->isGrounded() && rear->isGrounded());
}

TEST_F(WheelTest, ALandingLosesEnergyAndSettles) {
    ground();
    make_bike({0, 1.5f, 0});
    // Radius plus travel minus compression at rest: 0.3 + 0.2 - 0.128 = 0.372.
    const float rest = 0.372f;
    float peak = 1.5f, v_prev = 0;
    int bounces = 0;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        const float y = body->transform().position().y, v = body->velocity().y;
        // The top of a rebound is where the vertical speed goes from rising to not rising, for
        // example from 0.3 to -0.1. The first fall does not count because v_prev starts at 0, and
        // the extra millimetre leaves out ripples around the rest height.
        if (v_prev > 0 && v <= 0 && y > rest + 1e-3f) {
            // Each top of a rebound lies below the one before.
            EXPECT_LT(y, peak);
            peak = y;
            ++bounces;
        }
        v_prev = v;
    }
    EXPECT_LT(bounces, 3);
    EXPECT_NEAR(body->transform().position().y, 0.372f, 0.005f);
}

TEST_F(WheelTest, SlidingSidewaysReportsALargeSlipAngle) {
    ground({400, 1, 400});
    make_bike();
    steps(60);
    body->set_velocity({6, 0, 0});
    // Two steps only, so the hit is read before the tyres have scrubbed off the sideways speed.
    steps(2);
    WheelHit hit;
    ASSERT_TRUE(rear->GetGroundHit(hit));
    EXPECT_GT(std::fabs(hit.sidewaysSlip), 0.5f);
    EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
    EXPECT_EQ(hit.collider, e->find("Ground")->get_component<BoxCollider>());
    // Rolling straight it is small.
    steps(200);
    ASSERT_TRUE(rear->GetGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
}

TEST_F(WheelTest, TheSameRunTwiceGivesTheSameTrajectory) {
    // Engine, physics world and objects are all built inside the lambda and it captures nothing,
    // so a run can inherit no state from the test or from the other run.
    auto run = [] {
        testing_support::TestEngine engine;
        engine->add_subsystem(std::make_unique<PhysicsWorld>(*engine));
        SceneObject& g = engine->create_object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = {400, 1, 400};
        SceneObject& o = engine->create_object("Bike");
        o.transform().set_position({0, 1.0f, 0});
        o.add_component<BoxCollider>().size = {0.5f, 0.6f, 2.0f};
        auto& rb = o.add_component<RigidBody>();
        rb.mass = 200;
        rb.constraints = RigidbodyConstraints::FreezeRotationZ;
        std::vector<WheelCollider*> wheels;
        for (float z : {1.0f, -1.0f}) {
            SceneObject& w = engine->create_object("Wheel", &o.transform());
            w.transform().set_local_position({0, -0.1f, z});
            auto& wc = w.add_component<WheelCollider>();
            wc.radius = 0.3f;
            wc.mass = 1000;
            wc.suspensionDistance = 0.2f;
            wheels.push_back(&wc);
        }
        std::vector<Vec3> path;
        for (int i = 0; i < 200; ++i) {
            // The inputs depend on the step index alone. The loop above put the front wheel at
            // index 0 and the rear wheel at index 1.
            wheels[1]->motorTorque = 400;
            wheels[0]->steerAngle = 10 * std::sin(i * 0.05f);
            engine.frames(1, 0.02f);
            path.push_back(o.transform().position());
        }
        return path;
    };
    // The first run is over and its engine destroyed before the second one starts.
    const auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Exact equality, with no tolerance: the smallest rounding difference would grow along the
    // path. The first differing step ends the test and is named.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
    // Two bikes that stood still would also match, so the path has to lead somewhere.
    EXPECT_GT(glm::length(a.back() - a.front()), 1.0f);
}

TEST_F(WheelTest, DisabledWheelReportsNoGroundAndCarriesNothing) {
    ground();
    make_bike();
    steps(100);
    // Contact is proved first; without it the checks for no ground below would mean nothing.
    ASSERT_TRUE(rear->isGrounded());
    front->set_enabled(false);
    rear->set_enabled(false);
    steps(100);
    WheelHit hit;
    EXPECT_FALSE(rear->isGrounded());
    EXPECT_FALSE(rear->GetGroundHit(hit));
    // Down on its own box (bottom 0.1 below the origin).
    EXPECT_NEAR(body->transform().position().y, 0.1f, 0.03f);
    rear->set_enabled(true);
    // Lying on its box the body is at about 0.1, well within the 0.5 m that radius and travel
    // reach down, so a few steps are enough to find the ground again.
    steps(5);
    EXPECT_TRUE(rear->isGrounded());
}

TEST_F(WheelTest, WheelPoseFollowsSuspensionSteerAndSpin) {
    ground();
    make_bike();
    front->steerAngle = 20;
    steps(100);
    Vec3 pos;
    Quat rot;
    front->GetWorldPose(pos, rot);
    // The wheel touches the ground: its centre a radius above it.
    EXPECT_NEAR(pos.y, 0.3f, 0.01f);
    // Steering turns the wheel about an upright axis through its own centre, so the centre does
    // not move along z.
    EXPECT_NEAR(pos.z, 1.0f, 1e-3f);
    // Spin turns the wheel around its axle and leaves the axle's direction alone, so this vector
    // shows the steering without the rolling.
    const Vec3 axle = rot * kRight;
    // Turned by 20 degrees the axle is (cos 20, 0, -sin 20), hence the minus before z. The factor
    // converts radians to degrees.
    EXPECT_NEAR(std::atan2(-axle.z, axle.x) * 57.29578f, 20.0f, 0.5f);
}

TEST_F(WheelTest, FrictionCurveRisesToItsPeakAndFallsToTheAsymptote) {
    // In order: peak slip 0.4 and value 1.0, asymptote slip 0.8 and value 0.5, stiffness 2.
    // Stiffness scales the result, so the peak is 2.0 and the tail 0.5 * 2 = 1.0. Negative slip
    // gives the same positive value, so the curve carries no direction.
    WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
    EXPECT_FLOAT_EQ(c.evaluate(0), 0.0f);
    EXPECT_NEAR(c.evaluate(0.4f), 2.0f, 1e-5f);
    EXPECT_NEAR(c.evaluate(-0.4f), 2.0f, 1e-5f);
    EXPECT_NEAR(c.evaluate(0.8f), 1.0f, 1e-5f);
    EXPECT_NEAR(c.evaluate(5.0f), 1.0f, 1e-5f);
    float prev = 0;
    for (float s = 0.01f; s <= 0.4f; s += 0.01f) {
        EXPECT_GT(c.evaluate(s), prev);
        prev = c.evaluate(s);
    }
    // prev still holds the last rising sample, so the fall is also checked across the peak.
    for (float s = 0.41f; s <= 0.8f; s += 0.01f) {
        EXPECT_LT(c.evaluate(s), prev);
        prev = c.evaluate(s);
    }
}

TEST_F(WheelTest, BadWheelValuesAreRefusedAndLogged) {
    ground();
    make_bike();
    steps(50);
    LogCapture log;
    // Both faults are set together and live for 20 steps, so the count of two below shows that
    // each is reported once.
    rear->radius = -0.3f;
    front->motorTorque = NAN;
    steps(20);
    EXPECT_TRUE(log.contains(LogLevel::Error, "radius must be above zero"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "motor torque"));
    EXPECT_EQ(log.count_level(LogLevel::Error), 2);  // once per fault, not every step
    EXPECT_FALSE(rear->isGrounded());
    const Vec3 p = body->transform().position();
    // A NaN torque that got into the body's forces would spread to its position and stay there.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Putting good values back is enough: the wheel carries again without being disabled and
    // enabled.
    rear->radius = 0.3f;
    front->motorTorque = 0;
    steps(100);
    EXPECT_TRUE(rear->isGrounded());
    EXPECT_NEAR(body->transform().position().y, 0.372f, 0.01f);
}

TEST_F(WheelTest, StiffTyresAndHugeTorqueStayBounded) {
    // The bike's first steps: a rear stiffness of a hundred and more, motor torque towards ten times
    // its base, on a body heavy enough that the torque lifts no wheel.
    ground({400, 1, 400});
    make_bike({0, 0.9f, 0}, 3000);
    // At 35000 the 14715 N on each wheel would need 0.1 + 0.42 m of compression, more than the 0.2
    // m of travel. At 400000 it is 0.1 + 0.037.
    for (auto* w : {front, rear}) w->suspensionSpring.spring = 400000;
    rear->forwardFriction.stiffness = rear->sidewaysFriction.stiffness = 125;
    steps(20);
    for (int i = 0; i < 300; ++i) {
        rear->motorTorque = 10000;
        front->steerAngle = 30 * std::sin(i * 0.1f);
        steps(1);
        const Vec3 p = body->transform().position();
        // Asserted inside the loop, so the failure names the first step that went wrong.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "step " << i;
        ASSERT_LT(body->transform().position().y, 2.0f) << "step " << i;
    }
    EXPECT_GT(glm::length(body->velocity()), 5.0f);
    EXPECT_TRUE(std::isfinite(rear->rpm()));
}

}  // namespace physics_test
