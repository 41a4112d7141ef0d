// The follow camera: finding its target, keeping the distance, smoothing heading and height, and the
// bike button handlers.
#include <gtest/gtest.h>

#include <cmath>

#include "bike_rig.h"
#include "game/common/mathf.h"
#include "game/vehicle/smooth_follow.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

struct CameraRig {
    engine::SceneObject* target;
    game::SmoothFollow* follow;
};

// The target carries only the Player tag and no bike, as the camera needs nothing more to follow
// it. The camera starts at height 1, 3 behind it, so a test can see the distance change to 10.
CameraRig make_camera(engine::Engine& e, float rotation_damping, float height_damping) {
    engine::SceneObject& t = e.create_object("Vehicle");
    t.set_tag("Player");
    engine::SceneObject& cam = e.create_object("Camera");
    cam.transform().set_position({0, 1, -3});
    auto& f = cam.add_component<game::SmoothFollow>();
    f.rotationDamping = rotation_damping;
    f.heightDamping = height_damping;
    return {&t, &f};
}

// Height is left out because the distance of 10 that the camera keeps is measured on the ground
// plane.
float horizontal_distance(const Vec3& a, const Vec3& b) { return glm::length(engine::Vec2(a.x - b.x, a.z - b.z)); }
// Maps a heading to the range from -180 up to but not including 180, so turns can be compared by
// sign: 350 becomes 530, wraps to 170 and ends as -10.
float signed_angle(float a) { return game::Wrap(a + 180, 360) - 180; }

TEST(SmoothFollow, FindsThePlayerAfterTwoAndAHalfSecondsOfGameTime) {
    testing_support::TestEngine e;
    CameraRig c = make_camera(*e, 0, 0);
    e.frames(120);  // 2 s
    EXPECT_FALSE(c.follow->target.valid());
    EXPECT_EQ(c.follow->transform().position(), Vec3(0, 1, -3)) << "stays where the scene put it";
    e->set_time_scale(0);
    e.frames(120);
    EXPECT_FALSE(c.follow->target.valid()) << "a paused clock holds the search";
    e->set_time_scale(1);
    // 40 more frames bring the running clock to 160 / 60 = 2.67 s, past the 2.5 s wait; the 120
    // paused frames add nothing.
    e.frames(40);
    EXPECT_EQ(c.follow->target.get(), &c.target->transform());
}

TEST(SmoothFollow, WithoutDampingOnlyTheHorizontalPlaceFollows) {
    testing_support::TestEngine e;
    CameraRig c = make_camera(*e, 0, 0);
    // Calling the search directly skips the 2.5 s wait.
    c.follow->find_target();
    for (int i = 0; i < 30; ++i) {
        // By the last pass the target has climbed to 5.8 and turned 87 degrees, yet with both
        // dampings at 0 the camera must still be at height 1 and heading 0.
        c.target->transform().set_position({i * 0.5f, i * 0.2f, i * 1.0f});
        c.target->transform().set_euler_angles({0, i * 3.0f, 0});
        e.frames(1);
        const Vec3 cam = c.follow->transform().position();
        EXPECT_NEAR(cam.y, 1, 1e-4);
        EXPECT_NEAR(horizontal_distance(cam, c.target->transform().position()), 10, 1e-3);
        EXPECT_NEAR(signed_angle(c.follow->transform().euler_angles().y), 0, 1e-2);
    }
}

TEST(SmoothFollow, TurnsTheShortWayAndLooksAtTheTarget) {
    testing_support::TestEngine e;
    CameraRig c = make_camera(*e, 2, 3);
    c.follow->find_target();
    c.target->transform().set_euler_angles({0, 190, 0});  // 170 degrees the other way is shorter
    float last = 0;
    for (int i = 0; i < 20; ++i) {
        e.frames(1);
        float signed_heading = signed_angle(c.follow->transform().euler_angles().y);
        // A heading of 190 is -170 when signed, so the short way runs down from 0; a camera
        // turning the long way would go positive and fail here.
        EXPECT_LE(signed_heading, last + 1e-3) << "swings through negative headings";
        last = signed_heading;
        EXPECT_NEAR(horizontal_distance(c.follow->transform().position(), c.target->transform().position()), 10, 1e-3);
        const Vec3 to_target = glm::normalize(c.target->transform().position() - c.follow->transform().position());
        EXPECT_NEAR(glm::dot(c.follow->transform().forward(), to_target), 1, 1e-4);
    }
    EXPECT_LT(last, -10);
    EXPECT_GT(c.follow->transform().position().y, 1) << "rising towards height 5";
}

TEST(SmoothFollow, DestroyedTargetStopsTheCamera) {
    testing_support::TestEngine e;
    CameraRig c = make_camera(*e, 1, 1);
    c.follow->find_target();
    e.frames(2);
    Vec3 before = c.follow->transform().position();
    e->destroy(*c.target);
    e.frames(1);  // gone at the end of this frame
    // Read again because the target still exists during the frame after the destroy call and the
    // camera may move once more.
    before = c.follow->transform().position();
    e.frames(3);
    EXPECT_EQ(c.follow->transform().position(), before);
}

TEST(SmoothFollow, BikeButtonsWriteTheCurrentBikesTouchInputs) {
    testing_support::TestEngine e;
    Rig r = make_bike(*e);
    engine::SceneObject& cam = e->create_object("Camera");
    auto& f = cam.add_component<game::SmoothFollow>();
    struct Case {
        const char* method;
        engine::MethodArg arg;
    } cases[] = {{"BikeAccelForward", 1.0f}, {"BikeAccelBack", -0.5f}, {"BikeSteer", -1.0f},
                 {"BikeHandBrake", true}, {"BikeShift", true}};
    // The handlers are called by name, and the camera is never handed the bike: they have to reach
    // the current one themselves.
    for (const Case& c : cases) EXPECT_TRUE(e->call_method(f, c.method, c.arg)) << c.method;
    // Checked before any step, so these are the raw values the handlers wrote.
    EXPECT_FLOAT_EQ(r.bike->accelFwd, 1);
    EXPECT_FLOAT_EQ(r.bike->accelBack, -0.5f);
    EXPECT_FLOAT_EQ(r.bike->steerAmount, -1);
    EXPECT_TRUE(r.bike->brake);
    EXPECT_TRUE(r.bike->shift);

    // In touch mode both throttle inputs set: forward wins; in simple mode the buttons' brake
    // does not last past the next step.
    step(*e);
    EXPECT_FLOAT_EQ(r.bike->accel, 1);
    r.bike->controlMode = game::ControlMode::simple;
    step(*e);
    EXPECT_FALSE(r.bike->brake);
    EXPECT_FALSE(r.bike->shift);
}

}  // namespace
