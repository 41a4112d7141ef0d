// A real window on a virtual display: the test scene's picture has the expected colours where they
// belong, the layered camera draws on top, the sun casts a shadow.

#include "engine/core/quality.h"
#include "render_scene.h"

// The sanitizer build checks for leaks at exit. Mesa's shader compiler (LLVM) and D-Bus, which SDL
// talks to, keep a few allocations for the life of the process; those are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libLLVM\nleak:libdbus\nleak:swrast_dri\n"; }

namespace render_test {
namespace {

struct TestScene {
    Camera* cam;
    explicit TestScene(Engine& e) {
        ground(e);
        box(e, "Red", {-1.6f, 0.5f, 0}, {1, 1, 1}, {0.85f, 0.1f, 0.1f, 1});
        box(e, "Blue", {1.6f, 0.5f, 0}, {1, 1, 1}, {0.1f, 0.2f, 0.9f, 1});
        sun(e, {50, -30, 0});
        cam = &camera(e, {0, 3, -7}, {0, 0.5f, 0});
        // A layered camera in the top right corner looking at a yellow panel far away.
        SceneObject& panel = e.create_object("Panel");
        panel.transform().set_position({0, 100, 50});
        panel.transform().set_local_scale({4, 4, 0.1f});
        auto& mr = panel.add_component<MeshRenderer>();
        mr.color = {0.95f, 0.85f, 0.1f, 1};
        SceneObject& inset = e.create_object("Inset Camera");
        inset.transform().set_position({0, 100, 47});
        auto& c2 = inset.add_component<Camera>();
        c2.depth = 1;
        c2.clearSky = false;
        c2.rect = {0.75f, 0.75f, 0.25f, 0.25f};
    }
};

bool dominant(Vec3 c, int channel, float margin = 0.15f) {
    for (int i = 0; i < 3; ++i)
        if (i != channel && c[channel] < c[i] + margin) return false;
    return true;
}

TEST(WindowScene, ColoursAppearWhereTheSceneHasThem) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    TestScene scene(w.engine());
    w.frames(2);
    Image im = w.shot("scene.png");
    ASSERT_FALSE(im.empty());
    EXPECT_EQ(im.w, static_cast<int>(w.window().drawable_size().x));

    Vec3 red = im.at_viewport(scene.cam->WorldToViewportPoint({-1.6f, 0.6f, -0.5f}));
    Vec3 blue = im.at_viewport(scene.cam->WorldToViewportPoint({1.6f, 0.6f, -0.5f}));
    Vec3 grass = im.at_viewport(scene.cam->WorldToViewportPoint({0, 0, -3}));
    Vec3 sky = im.mean(0.3f, 0.02f, 0.6f, 0.08f);
    Vec3 panel = im.mean(0.8f, 0.05f, 0.95f, 0.2f);
    EXPECT_TRUE(dominant(red, 0)) << red.x << " " << red.y << " " << red.z;
    EXPECT_TRUE(dominant(blue, 2)) << blue.x << " " << blue.y << " " << blue.z;
    EXPECT_TRUE(dominant(grass, 1, 0.05f)) << grass.x << " " << grass.y << " " << grass.z;
    EXPECT_GT(sky.z, sky.x) << "the sky is blue above";
    EXPECT_GT(sky.z, 0.5f);
    EXPECT_GT(panel.x, 0.6f);
    EXPECT_GT(panel.y, 0.5f);
    EXPECT_LT(panel.z, 0.3f) << "the inset camera's yellow panel is layered on top";
    EXPECT_GT(w.renderer().stats().shadow_draw_calls, 0);
}

TEST(WindowScene, TheSunCastsAShadowThatGoesWithIt) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    ground(e, {0.8f, 0.8f, 0.8f, 1});
    box(e, "Pillar", {0, 1, 0}, {0.6f, 2, 0.6f}, {0.8f, 0.8f, 0.8f, 1});
    Light& l = sun(e, {45, 90, 0});  // shining towards +x, so the shadow lies on the +x side
    Camera& cam = camera(e, {0, 6, -6}, {0, 0, 0});
    Vec3 shadow_side = cam.WorldToViewportPoint({1.2f, 0, 0});
    Vec3 lit_side = cam.WorldToViewportPoint({-1.2f, 0, 0});

    Image a = w.shot("shadow_a.png");
    EXPECT_LT(glm::length(a.at_viewport(shadow_side)) + 0.15f, glm::length(a.at_viewport(lit_side)));

    l.transform().set_euler_angles({45, -90, 0});  // now towards -x
    Image b = w.shot("shadow_b.png");
    EXPECT_LT(glm::length(b.at_viewport(lit_side)) + 0.15f, glm::length(b.at_viewport(shadow_side)));

    // No shadows: switched off on the sun, or at the lowest quality level.
    for (int level : {5, 0}) {
        ASSERT_TRUE(Quality::set_level(level));
        l.shadows = level != 5;
        Image c = w.shot("shadow_c.png");
        EXPECT_NEAR(glm::length(c.at_viewport(lit_side)), glm::length(c.at_viewport(shadow_side)), 0.05f) << level;
        EXPECT_EQ(w.renderer().stats().shadow_draw_calls, 0) << level;
    }
    Quality::set_level(5);
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

TEST(WindowScene, ParticlesTrailsAndPointLightsShow) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    ground(e, {0.5f, 0.5f, 0.5f, 1});
    Camera& cam = camera(e, {0, 3, -6}, {0, 0, 0});

    // Green puffs rising on the left.
    SceneObject& puffs = e.create_object("Puffs");
    puffs.transform().set_position({-2, 0.5f, 0});
    puffs.transform().set_euler_angles({-90, 0, 0});
    auto& ps = puffs.add_component<ParticleSystem>();
    ps.emissionRate = 200;
    ps.startColor = {0.1f, 1, 0.1f, 1};
    ps.startSize = 0.8f;
    ps.startSpeed = 0.5f;
    ps.startLifetime = 2;
    ps.spread = 10;

    // A black skid mark drawn across the middle, then a gap.
    SceneObject& wheel = e.create_object("Wheel");
    auto& trail = wheel.add_component<TrailRenderer>();
    trail.width = 0.4f;
    trail.color = {0, 0, 0, 1};
    trail.minVertexDistance = 0.1f;

    // A red brake light over the ground on the right.
    SceneObject& lamp = e.create_object("Brake Light");
    lamp.transform().set_position({2, 0.4f, 0});
    auto& light = lamp.add_component<Light>();
    light.type = LightType::Point;
    light.color = {1, 0, 0, 1};
    light.intensity = 3;
    light.range = 2;

    for (int i = 0; i <= 20; ++i) {
        wheel.transform().set_position({-1 + i * 0.1f, 0, -1.5f});
        trail.emitting = i < 10;
        w.frames(1);
    }
    Image im = w.shot("effects.png");
    Vec3 puff = im.at_viewport(cam.WorldToViewportPoint({-2, 0.7f, 0}));
    Vec3 skid = im.at_viewport(cam.WorldToViewportPoint({-0.5f, 0, -1.5f}), 0.004f);
    Vec3 gap = im.at_viewport(cam.WorldToViewportPoint({0.5f, 0, -1.5f}), 0.004f);
    Vec3 lit = im.at_viewport(cam.WorldToViewportPoint({2, 0, 0}));
    Vec3 unlit = im.at_viewport(cam.WorldToViewportPoint({0, 0, 1.5f}));
    EXPECT_GT(puff.y, puff.x + 0.2f) << "green particles";
    EXPECT_LT(glm::length(skid) + 0.3f, glm::length(gap)) << "the mark is dark and stops where the trail was off";
    EXPECT_GT(lit.x, unlit.x + 0.15f) << "the point light reddens the ground near it";
    EXPECT_NEAR(unlit.x, unlit.y, 0.05f);
}

}  // namespace
}  // namespace render_test
