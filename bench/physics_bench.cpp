// The physics layer's cost: one fixed step of a course (300 static boxes, 20 dynamic boxes, a body
// on two wheel colliders) through PhysicsWorld, against the same shapes stepped in a bare Bullet
// world in the same run, where the wheels are two plain ray casts with a spring. Also the same
// course without the wheels, to give the cost of one wheel collider per step.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "ratio_reporter.h"

namespace {

using namespace engine;

// Tile tops must lie at y = 0, because the boxes and the bike are placed by that height. The grid
// is roughly centred on the origin: tile 0 is at (-40, -0.5, -28) and tile 299 at (36, -0.5, 28).
constexpr int kTilesX = 20, kTilesZ = 15;  // 300 floor tiles of 4 x 1 x 4 m
constexpr int kDynamic = 20;
constexpr float kDt = 0.02f;
constexpr int kWarmUp = 100;

Vec3 tile_position(int i) { return {(i % kTilesX - kTilesX / 2) * 4.0f, -0.5f, (i / kTilesX - kTilesZ / 2) * 4.0f}; }
// Four layers of five, each layer 1.01 m above the last so that unit boxes start 1 cm apart and
// not overlapping: box 0 is at (-30, 0.5, 20), box 19 at (-24, 3.53, 20).
Vec3 box_position(int i) { return {-30.0f + (i % 5) * 1.5f, 0.5f + (i / 5) * 1.01f, 20.0f}; }
const Vec3 kBikeStart{0, 0.9f, 0};

// The engine owns the world and the wheel colliders, so the raw pointers here are good for as long
// as `engine` lives. Sizes, masses and positions have to stay in step with BareCourse, or the
// ratio compares two different scenes.
struct OurCourse {
    Engine engine;
    PhysicsWorld* world;
    std::vector<WheelCollider*> wheels;

    explicit OurCourse(bool with_wheels) {
        log::set_stderr_enabled(false);
        engine.reset_scene("Bench");
        world = static_cast<PhysicsWorld*>(&engine.add_subsystem(std::make_unique<PhysicsWorld>(engine)));
        for (int i = 0; i < kTilesX * kTilesZ; ++i) {
            SceneObject& t = engine.create_object("Tile");
            t.transform().set_position(tile_position(i));
            t.add_component<BoxCollider>().size = {4, 1, 4};
        }
        for (int i = 0; i < kDynamic; ++i) {
            SceneObject& b = engine.create_object("Box");
            b.transform().set_position(box_position(i));
            b.add_component<BoxCollider>();
            b.add_component<RigidBody>().mass = 10;
        }
        SceneObject& bike = engine.create_object("Bike");
        bike.transform().set_position(kBikeStart);
        auto& box = bike.add_component<BoxCollider>();
        box.size = {0.5f, 0.4f, 2.0f};
        box.center = {0, 0.1f, 0};
        auto& rb = bike.add_component<RigidBody>();
        rb.mass = 200;
        rb.constraints = RigidbodyConstraints::FreezeRotationZ;
        rb.set_center_of_mass({0, -0.2f, 0});
        // The wheels are children of the bike, one metre ahead of and behind its origin. The front
        // one is steered and the rear one driven, so the measured step includes both sideways and
        // driving load on the tyres.
        if (with_wheels) {
            for (float z : {1.0f, -1.0f}) {
                SceneObject& w = engine.create_object("Wheel", &bike.transform());
                w.transform().set_local_position({0, 0, z});
                auto& wc = w.add_component<WheelCollider>();
                wc.radius = 0.3f;
                wc.mass = 1000;
                wc.suspensionDistance = 0.2f;
                wheels.push_back(&wc);
            }
            wheels[0]->steerAngle = 8;
            wheels[1]->motorTorque = 400;
        } else {
            rb.set_use_gravity(false);  // held up where the wheels would hold it
        }
        // Two simulated seconds (100 x 0.02) pass here, outside the timed loop, so that the drop
        // onto the floor and the first contacts are not measured.
        for (int i = 0; i < kWarmUp; ++i) step();
    }
    void step() { world->fixed_step(kDt); }
};

// The same shapes given straight to Bullet, which takes half extents: a 4 x 1 x 4 tile becomes (2,
// 0.5, 2). The world holds pointers to the configuration, dispatcher, broadphase and solver, so
// these are declared, and thus constructed, before it.
struct BareCourse {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape tile{btVector3(2, 0.5f, 2)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape bike_box{btVector3(0.25f, 0.2f, 1.0f)};
    btCompoundShape bike_shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* bike = nullptr;

    BareCourse() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bounds are then refreshed for active bodies alone, which spares the 300 unmoving tiles a
        // recalculation every step.
        world.setForceUpdateAllAabbs(false);
        // A mass of zero makes a static body in Bullet and needs no inertia. `bodies` keeps
        // ownership; the returned pointer is for further setup.
        auto add = [&](btCollisionShape* shape, float mass, const Vec3& p) {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
            return bodies.back().get();
        };
        for (int i = 0; i < kTilesX * kTilesZ; ++i) add(&tile, 0, tile_position(i));
        for (int i = 0; i < kDynamic; ++i) add(&box, 10, box_position(i));
        // Bullet puts a body's origin at its centre of mass. To match a centre 0.2 below the
        // object, the body starts 0.2 lower and its box is raised by 0.1 + 0.2 = 0.3, which leaves
        // the box centred at y = 0.9 - 0.2 + 0.3 = 1.0, as in OurCourse.
        bike_shape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)), &bike_box);
        bike = add(&bike_shape, 200, kBikeStart + Vec3(0, -0.2f, 0));
        // Without this Bullet could put a slow bike to sleep, and the step would get cheaper
        // partway through the run.
        bike->setActivationState(DISABLE_DEACTIVATION);
        for (int i = 0; i < kWarmUp; ++i) step();
    }

    // The least a bare Bullet user writes for two wheels: a ray each, a spring, some grip and drive.
    void wheels() {
        const btTransform& t = bike->getWorldTransform();
        const btVector3 up = t.getBasis().getColumn(1), fwd = t.getBasis().getColumn(2);
        for (float z : {1.0f, -1.0f}) {
            // The ray starts at hub height, 0.2 above the centre of mass, and is 0.5 long: wheel
            // radius 0.3 plus suspension travel 0.2.
            const btVector3 top = t(btVector3(0, 0.2f, z));
            const btVector3 bottom = top - up * 0.5f;
            btCollisionWorld::ClosestRayResultCallback ray(top, bottom);
            world.rayTest(top, bottom, ray);
            if (!ray.hasHit() || ray.m_collisionObject == bike) continue;
            // Compression of the suspension. A hit at fraction 0.7 is 0.35 m down, so the spring
            // is extended by 0.05 and c = 0.15; the spring term below is then 35000 x 0.05 = 1750
            // N, before damping.
            const btScalar c = 0.2f - (ray.m_closestHitFraction * 0.5f - 0.3f);
            const btVector3 rel = ray.m_hitPointWorld - t.getOrigin();
            const btVector3 v = bike->getVelocityInLocalPoint(rel);
            btScalar f = 35000 * (c - 0.1f) - 4000 * v.dot(up);
            // A spring in contact may push the bike up but not pull it down.
            if (f < 0) f = 0;
            const btVector3 side = up.cross(fwd);
            // Grip opposes the sideways speed at the contact, 500 N for each m/s; the wheel at z =
            // -1 adds 400 N of drive.
            const btVector3 grip = -side * (v.dot(side) * 500) + (z < 0 ? fwd * 400 : btVector3(0, 0, 0));
            bike->applyForce(up * f + grip, rel);
        }
    }
    // Wheel forces go in first because stepSimulation uses the accumulated forces and then clears
    // them. Zero substeps makes Bullet take a single step of exactly kDt, with no splitting or
    // interpolation.
    void step() {
        wheels();
        world.stepSimulation(kDt, 0);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    OurCourse course(true);
    for (auto _ : state) course.step();
}
BENCHMARK(BM_PhysicsStep);

void BM_PhysicsStepNoWheels(benchmark::State& state) {
    // The difference between this and BM_PhysicsStep is what main charges to the two wheels.
    OurCourse course(false);
    for (auto _ : state) course.step();
}
BENCHMARK(BM_PhysicsStepNoWheels);

void BM_BareBulletStep(benchmark::State& state) {
    BareCourse course;
    for (auto _ : state) course.step();
}
BENCHMARK(BM_BareBulletStep);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_support::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter reads as 0, so each result below is printed
    // only when both of its times exist.
    const double ours = reporter.time("BM_PhysicsStep"), bare = reporter.time("BM_BareBulletStep"),
                 no_wheels = reporter.time("BM_PhysicsStepNoWheels");
    std::printf("\n");
    if (ours > 0 && bare > 0)
        std::printf("%-60s ratio %.3f  (goal <= 1.25: %s)\n", "course step through PhysicsWorld vs bare Bullet",
                    ours / bare, ours / bare <= 1.25 ? "met" : "NOT met");
    if (ours > 0 && no_wheels > 0)
        std::printf("%-60s %.2f us\n", "one wheel collider per step", (ours - no_wheels) / 2 / 1000.0);
    benchmark::Shutdown();
    return 0;
}
