#include "physics_fixture.h"

namespace physics_test {

// A kinematic paddle moved by its transform, as turning props and animated traps are, hands its speed
// to what it hits instead of only shoving it out of the way.
TEST_F(PhysicsTest, AKinematicBodyMovedByItsTransformPushesWithItsSpeed) {
    ground();
    RigidBody& ball = box_body("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    RigidBody& paddle = box_body("Paddle", {-1.5f, 0.5f, 0}, {0.3f, 1, 2}, 50);
    paddle.set_kinematic(true);
    steps(10);
    ASSERT_NEAR(ball.transform().position().x, 0, 1e-3f);

    float fastest = 0;
    for (int i = 0; i < 20; ++i) {  // 6 m/s along x for 0.4 s
        Vec3 p = paddle.transform().position();
        paddle.transform().set_position(p + Vec3(6 * 0.02f, 0, 0));
        steps(1);
        fastest = std::max(fastest, ball.velocity().x);
    }
    EXPECT_GT(fastest, 4.0f);
    EXPECT_GT(ball.transform().position().x, 1.0f);

    // Standing still again, it gives nothing more.
    steps(100);
    EXPECT_NEAR(paddle.velocity().x, 0, 1e-3f);
}

}  // namespace physics_test
