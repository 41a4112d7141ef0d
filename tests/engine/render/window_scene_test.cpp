// A real window on a virtual display: the test scene's picture has the expected colours where they
// belong, the layered camera draws on top, the sun casts a shadow.

#include "engine/core/quality.h"
#include "engine/render/scene_look.h"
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

TEST(WindowScene, ColoursAppearWhereTheSceneHasThemAtEveryQualityLevel) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    TestScene scene(w.engine());
    w.frames(2);
    // 5 multisamples off screen, 3 draws straight into the window, 0 draws small and scales up.
    for (int level : {5, 3, 0}) {
        ASSERT_TRUE(Quality::set_level(level));
        Image im = w.shot("scene.png");
        ASSERT_FALSE(im.empty());
        EXPECT_EQ(im.w, static_cast<int>(w.window().drawable_size().x));

        Vec3 red = im.at_viewport(scene.cam->WorldToViewportPoint({-1.6f, 0.6f, -0.5f}));
        Vec3 blue = im.at_viewport(scene.cam->WorldToViewportPoint({1.6f, 0.6f, -0.5f}));
        Vec3 grass = im.at_viewport(scene.cam->WorldToViewportPoint({0, 0, -3}));
        Vec3 sky = im.mean(0.3f, 0.02f, 0.6f, 0.08f);
        Vec3 panel = im.mean(0.8f, 0.05f, 0.95f, 0.2f);
        EXPECT_TRUE(dominant(red, 0)) << level << ": " << red.x << " " << red.y << " " << red.z;
        EXPECT_TRUE(dominant(blue, 2)) << level << ": " << blue.x << " " << blue.y << " " << blue.z;
        EXPECT_TRUE(dominant(grass, 1, 0.05f)) << level << ": " << grass.x << " " << grass.y << " " << grass.z;
        EXPECT_GT(sky.z, sky.x) << level << ": the sky is blue above";
        EXPECT_GT(sky.z, 0.5f) << level;
        EXPECT_GT(panel.x, 0.6f) << level;
        EXPECT_GT(panel.y, 0.5f) << level;
        EXPECT_LT(panel.z, 0.3f) << level << ": the inset camera's yellow panel is layered on top";
        EXPECT_EQ(w.renderer().stats().shadow_draw_calls > 0, level > 0) << level;
    }
    Quality::set_level(5);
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

namespace render_test {
namespace {

// A scene's look: its sky overhead and at the horizon, fog that swallows the far end of the course
// into the horizon's colour and the light in the shade; off again when the look goes.
TEST(WindowScene, ASceneLookColoursTheSkyTheFogAndTheShadeWhileItIsThere) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    TestScene scene(e);
    box(e, "Far", {0, 2, 150}, {30, 12, 1}, {0.1f, 0.2f, 0.9f, 1});
    // The blue box's face towards the camera is turned from the sun: ambient light only.
    const Vec3 shade_point{1.6f, 0.5f, -0.5f};
    const Vec3 far_point{0, 4, 149};
    w.frames(1);
    ASSERT_TRUE(Quality::set_level(5));
    Image plain = w.shot("look_plain.png");

    SceneObject& holder = e.create_object("Look");
    auto& look = holder.add_component<SceneLook>();
    look.sky = {0.9f, 0.35f, 0.1f, 1};
    look.horizon = {0.2f, 0.9f, 0.3f, 1};
    look.ambient_sky = {0.9f, 0.9f, 0.9f, 1};
    look.ambient_ground = {0.9f, 0.9f, 0.9f, 1};
    look.fog_density = 0.02f;
    Image looked = w.shot("look_on.png");

    Vec3 sky = looked.mean(0.3f, 0.02f, 0.6f, 0.06f);
    EXPECT_GT(sky.x, sky.z + 0.3f) << "an orange sky overhead: " << sky.x << " " << sky.y << " " << sky.z;
    Vec3 far = looked.at_viewport(scene.cam->WorldToViewportPoint(far_point));
    EXPECT_GT(far.y, far.z + 0.2f) << "the far box is lost in the green haze: " << far.x << " " << far.y << " " << far.z;
    Vec3 far_plain = plain.at_viewport(scene.cam->WorldToViewportPoint(far_point));
    EXPECT_GT(far_plain.z, far_plain.y) << "without the look it shows blue through the thin fog";
    EXPECT_GT(glm::length(looked.at_viewport(scene.cam->WorldToViewportPoint(shade_point))),
              glm::length(plain.at_viewport(scene.cam->WorldToViewportPoint(shade_point))) + 0.1f)
        << "brighter ambient light lifts the shade";

    // Thin fog is not allowed to let the far meshes pop in at the draw distance of a low level.
    look.fog_density = 0;
    ASSERT_TRUE(Quality::set_level(0));
    Image low = w.shot("look_low.png");
    Vec3 far_low = low.at_viewport(scene.cam->WorldToViewportPoint(far_point));
    EXPECT_GT(far_low.y, far_low.z) << "at level 0 the draw distance's fog still hides the box's edge";
    ASSERT_TRUE(Quality::set_level(5));

    e.destroy(holder);
    w.frames(1);
    Image after = w.shot("look_gone.png");
    Vec3 sky_after = after.mean(0.3f, 0.02f, 0.6f, 0.06f);
    EXPECT_GT(sky_after.z, sky_after.x) << "the camera's blue sky is back";
}

}  // namespace
}  // namespace render_test
