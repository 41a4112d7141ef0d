// The render components without a window: their scene fields, cameras' maths, the primitive
// meshes, particle emission, trails and static batching all hold headless.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/core/quality.h"
#include "engine/core/scene_object.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/screenshot_capture.h"
#include "engine/render/static_batching.h"
#include "support/test_engine.h"

namespace {

using namespace engine;

// No frame is run after the load, so the fields are read as the scene file set them.
TEST(RenderComponents, SceneFilesSetTheirFields) {
    testing_support::TestEngine e;
    ASSERT_TRUE(e->load_scene_now("RenderFields"));
    auto* light = e->find("Sun")->get_component<Light>();
    EXPECT_EQ(light->type, LightType::Directional);
    EXPECT_FLOAT_EQ(light->intensity, 1.2f);
    EXPECT_TRUE(light->shadows);
    auto* cam = e->find("Cam")->get_component<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    EXPECT_EQ(cam->rect, Vec4(0, 0, 0.5f, 1));
    EXPECT_FALSE(cam->clearSky);
    EXPECT_EQ(Camera::main(), cam);
    SceneObject* block = e->find("Block");
    auto* mr = block->get_component<MeshRenderer>();
    EXPECT_EQ(mr->mesh, "ramp");
    EXPECT_TRUE(mr->is_static);
    EXPECT_FALSE(mr->castShadows);
    EXPECT_EQ(mr->size, Vec3(2, 1, 3));
    auto* ps = block->get_component<ParticleSystem>();
    EXPECT_FLOAT_EQ(ps->emissionRate, 25);
    EXPECT_FALSE(ps->isPlaying()) << "playOnAwake false";
    EXPECT_FALSE(block->get_component<TrailRenderer>()->emitting);
    EXPECT_EQ(block->get_component<ScreenshotCapture>()->folder, "shots");
}

TEST(RenderComponents, CamerasMapViewportPointsAndTheMainOneIsTheTaggedOne) {
    testing_support::TestEngine e;
    SceneObject& a = e->create_object("A");
    auto& ca = a.add_component<Camera>();
    ca.depth = 0;
    SceneObject& b = e->create_object("B");
    b.set_tag("MainCamera");
    auto& cb = b.add_component<Camera>();
    cb.depth = 5;
    EXPECT_EQ(Camera::main(), &cb);
    // The tag counts only while its camera is enabled; otherwise B, disabled but tagged, would
    // still be the main one.
    cb.set_enabled(false);
    EXPECT_EQ(Camera::main(), &ca) << "without an enabled tagged camera, any enabled one";

    a.transform().set_position({1, 2, 3});
    a.transform().look_at(Vec3(1, 2, 3) + Vec3(1, 0, 1));
    // The z of a viewport point is the distance in front of the camera in world units, so the
    // middle of the view at 10 lies ten units along the look direction.
    Vec3 centre = ca.ViewportToWorldPoint({0.5f, 0.5f, 10});
    EXPECT_NEAR(glm::distance(centre, Vec3(1, 2, 3) + glm::normalize(Vec3(1, 0, 1)) * 10.0f), 0, 1e-4f);
    // A corner, the opposite corner and a point off centre, at different depths: mapped to the
    // world and back, each must return to itself.
    for (Vec3 v : {Vec3(0, 0, 5), Vec3(1, 1, 2), Vec3(0.25f, 0.8f, 30)}) {
        Vec3 back = ca.WorldToViewportPoint(ca.ViewportToWorldPoint(v));
        EXPECT_NEAR(glm::distance(back, v), 0, 1e-3f);
    }
    // The right of the viewport is the camera's right, the top is up; in front lands in GL's -z.
    Vec3 right = ca.ViewportToWorldPoint({1, 0.5f, 4}) - ca.ViewportToWorldPoint({0.5f, 0.5f, 4});
    EXPECT_GT(glm::dot(right, a.transform().right()), 0);
    // The camera stands at y = 2 and looks level, so the top edge of the view must lie higher than
    // that.
    EXPECT_GT(ca.ViewportToWorldPoint({0.5f, 1, 4}).y, 2);
    Vec4 view = ca.view_matrix() * Vec4(centre, 1);
    EXPECT_NEAR(view.z, -10, 1e-3f);
    // Dividing by w gives GL's normalised coordinates. The view's centre has x = 0 there whatever
    // the aspect, and a z between -1 and 1 puts it between the near and far planes.
    Vec4 clip = ca.projection_matrix(16.0f / 9) * view;
    EXPECT_NEAR(clip.x / clip.w, 0, 1e-4f);
    EXPECT_GT(clip.z / clip.w, -1);
    EXPECT_LT(clip.z / clip.w, 1);
}

// Volume by the divergence theorem: positive only when every triangle faces outwards.
float signed_volume(const MeshData& m) {
    float v = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        // The tetrahedron from the origin to this triangle, with its sign given by the winding. In
        // a unit box round the origin each of the 12 triangles adds 1/12; one face turned inwards
        // would leave 1 - 2 x 2/12 = 2/3 instead of 1.
        v += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

TEST(Meshes, PrimitivesAreClosedFacingOutAndOfTheirSize) {
    const float pi = 3.14159265f;
    // The tolerance is a share of the volume. Flat facets cut the corners of a curve, so round
    // shapes come out a little small: the sphere of radius 0.5 may miss pi/6 = 0.524 by 0.016. The
    // capsule is that sphere plus a cylinder of height 1 between its halves.
    struct Case {
        const char* name;
        float volume, tolerance;
        Vec3 min, max;
    } cases[] = {
        {"box", 1, 1e-4f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"ramp", 0.5f, 1e-4f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"sphere", pi / 6, 0.03f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder", pi * 0.25f * 2, 0.02f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"capsule", pi / 6 + pi * 0.25f, 0.03f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        // A ring of radius 0.4 round a tube 0.1 by 0.5: 2 pi 0.4 x pi 0.1 0.5, less the facets.
        {"torus", 2 * pi * 0.4f * pi * 0.1f * 0.5f, 0.06f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        auto m = primitive_mesh(c.name);
        ASSERT_TRUE(m) << c.name;
        EXPECT_NEAR(signed_volume(*m), c.volume, c.volume * c.tolerance) << c.name;
        EXPECT_NEAR(glm::distance(m->bounds_min, c.min), 0, 1e-3f) << c.name;
        EXPECT_NEAR(glm::distance(m->bounds_max, c.max), 0, 1e-3f) << c.name;
        EXPECT_EQ(m->normals.size(), m->positions.size());
    }
    // The ramp's top rises from the front edge at the bottom to the back edge at the top.
    auto ramp = primitive_mesh("ramp");
    // The slope is the plane y = z, from -0.5, -0.5 to 0.5, 0.5. It cuts the unit box in half,
    // which is where the volume of 0.5 comes from.
    for (size_t i = 0; i < ramp->positions.size(); ++i) {
        Vec3 p = ramp->positions[i];
        EXPECT_LE(p.y, p.z + 1e-5f) << "no point above the slope";
    }
    // The plane is left out of the table because it is open and encloses no volume.
    auto plane = primitive_mesh("plane");
    EXPECT_EQ(plane->triangle_count(), 2u);
    EXPECT_EQ(plane->normals[0], Vec3(0, 1, 0));
    EXPECT_EQ(primitive_mesh("teapot"), nullptr);
    // The pointers are compared, not the contents: whoever asks for a box gets the same mesh, so
    // changing it would change it for all of them.
    EXPECT_EQ(primitive_mesh("box"), primitive_mesh("box")) << "built once and shared";

    // A mesh collider's triangles make the same kind of mesh; bad indices are dropped.
    auto tri = mesh_from_triangles({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 1, 7});
    // There are three points, so index 7 does not exist and the second triangle goes as a whole.
    EXPECT_EQ(tri->triangle_count(), 1u);
    // The edges (0, 0, 1) and (1, 0, 0), crossed in this order, give (0, 1, 0), so the winding 0,
    // 1, 2 faces up.
    EXPECT_NEAR(tri->normals[0].y, 1, 1e-5f);
}

TEST(Particles, EmitAtTheirRateWhilePlayingAndDieAtTheEndOfTheirLife) {
    // At full quality the count after a second is the rate, up to the cap; at level 0 it is a
    // quarter, so 40 a second gives 10. The last two rates are far past what an int can hold even
    // for one frame, and must still end at the cap.
    struct Case {
        const char* what;
        float rate;
        bool emit, play;
        int quality;
        int max_particles;
        int expected_after_one_second;
    } cases[] = {
        {"10 a second", 10, true, true, 5, 200, 10},
        {"60 a second", 60, true, true, 5, 200, 60},
        {"emission off", 10, false, true, 5, 200, 0},
        {"stopped", 10, true, false, 5, 200, 0},
        {"capped", 60, true, true, 5, 25, 25},
        {"lowest quality emits a quarter", 40, true, true, 0, 200, 10},
        {"a rate past counting fills the cap", 3e38f, true, true, 5, 200, 200},
        {"an infinite rate fills the cap", INFINITY, true, true, 5, 200, 200},
    };
    for (const auto& c : cases) {
        testing_support::TestEngine e;
        ASSERT_TRUE(Quality::set_level(c.quality));
        SceneObject& o = e->create_object("Dust");
        auto& ps = o.add_component<ParticleSystem>();
        ps.emissionRate = c.rate;
        ps.emit = c.emit;
        ps.maxParticles = c.max_particles;
        // Longer than the second that is run, so no particle dies and the count is the number
        // emitted.
        ps.startLifetime = 3;
        if (!c.play) ps.Stop();
        e.frames(60);
        // One particle either way is allowed, as the sum of sixty frame times may fall just short
        // of a whole particle.
        EXPECT_NEAR(ps.particleCount(), c.expected_after_one_second, 1) << c.what;
        // The quality level is not part of the engine instance and would carry over, so each case
        // puts it back to 5.
        Quality::set_level(5);
    }

    testing_support::TestEngine e;
    SceneObject& o = e->create_object("Smoke");
    o.transform().set_euler_angles({-90, 0, 0});  // forward points up
    auto& ps = o.add_component<ParticleSystem>();
    ps.emissionRate = 20;
    ps.startLifetime = 0.5f;
    ps.startSpeed = 2;
    ps.startColor = {0.2f, 0.3f, 0.4f, 1};
    e.frames(60);
    // Twenty were emitted in the second, and those of its first half are already dead.
    EXPECT_NEAR(ps.particleCount(), 10, 1) << "half a second of life at 20 a second";
    for (auto& p : ps.particles()) {
        EXPECT_GT(p.position.y, 0) << "they leave along the object's forward";
        EXPECT_EQ(p.color, ps.startColor);
    }
    ps.Stop();
    // 40 frames are two thirds of a second, more than the half second a particle lives, so none
    // from before the stop can be left.
    e.frames(40);
    EXPECT_EQ(ps.particleCount(), 0);
    // No frame runs between this and the count, so the burst appears at once and does not wait for
    // an update.
    ps.Emit(5);
    EXPECT_EQ(ps.particleCount(), 5) << "a burst works while stopped";
}

TEST(Trails, LeavePointsWhileEmittingWithAGapWhereTheyWereOff) {
    testing_support::TestEngine e;
    SceneObject& wheel = e->create_object("Wheel");
    auto& tr = wheel.add_component<TrailRenderer>();
    tr.minVertexDistance = 0.5f;
    tr.time = 2;
    // One step of movement for each frame, so the trail sees every position on the way and not one
    // long jump.
    auto drive = [&](int frames, float step) {
        for (int i = 0; i < frames; ++i) {
            wheel.transform().translate({0, 0, step}, true);
            e.frames(1);
        }
    };
    // Three metres at a spacing of 0.5 give about six points; one more or less depends on where
    // the first falls and on rounding. The half second this takes is well within the two seconds a
    // point lives.
    drive(30, 0.1f);  // 3 m at 0.1 m a frame
    EXPECT_NEAR(static_cast<int>(tr.points().size()), 6, 1) << "one point each half metre";
    for (size_t i = 1; i < tr.points().size(); ++i)
        EXPECT_GE(glm::distance(tr.points()[i].position, tr.points()[i - 1].position), 0.5f - 1e-4f);

    tr.emitting = false;
    size_t before = tr.points().size();
    drive(30, 0.1f);
    // Not an equality, so that points running out while the trail is off are allowed.
    EXPECT_LE(tr.points().size(), before) << "nothing is added while off";

    tr.emitting = true;
    drive(10, 0.1f);
    // Only 70 frames have run, under 1.2 s, so the points from before the pause are still there to
    // be counted. The single break is therefore where the trail starts again; its very first point
    // does not count as one.
    auto breaks = std::count_if(tr.points().begin(), tr.points().end(), [](auto& p) { return p.break_before; });
    EXPECT_EQ(breaks, 1) << "the skid mark starts again with a gap";

    tr.emitting = false;
    // 130 frames are about 2.17 s against a life of 2 s.
    e.frames(130);  // longer than a point lives
    EXPECT_TRUE(tr.points().empty());
}

TEST(StaticBatching, CombinesStaticMeshesByTextureAndLeavesTheRest) {
    testing_support::TestEngine e;
    SceneObject& root = e->create_object("Course");
    // Away from the origin, so a batch built from world positions but placed at the course would
    // be found out by 100 units.
    root.transform().set_position({100, 0, 0});
    std::vector<MeshRenderer*> blocks;
    for (int i = 0; i < 50; ++i) {
        SceneObject& b = e->create_object("Block", &root.transform());
        b.transform().set_local_position({static_cast<float>(i), 0, 0});
        auto& mr = b.add_component<MeshRenderer>();
        mr.is_static = true;
        blocks.push_back(&mr);
    }
    // These five blocks each differ in one way. Blocks 1, 2 and 3 are left out of the batches; 0
    // and 4 are still combined.
    blocks[0]->texture.path = "textures/stripes.png";  // a texture of its own: its own batch
    blocks[1]->is_static = false;
    blocks[2]->color.a = 0.5f;  // see-through: drawn in order, not batched
    blocks[3]->set_enabled(false);
    blocks[4]->object().transform().set_local_scale({-1, 1, 1});  // mirrored: still faces out

    BatchingResult r = combine_static_meshes(root);
    // 50 blocks less the non-static, the see-through and the disabled one.
    EXPECT_EQ(r.combined, 47);
    // Block 0 alone with its texture, and the other 46 together.
    EXPECT_EQ(r.batches, 2);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(blocks[i]->batched, i == 0 || i >= 4) << i;

    float volume = 0;
    int combined_meshes = 0;
    for (Transform* child : root.transform().children()) {
        auto* mr = child->object().get_component<MeshRenderer>();
        // The blocks remain children of the course beside the batches made from them, so the name
        // tells the two apart.
        if (!mr || mr->mesh_data()->positions.empty() || child->object().name() != "Combined Mesh") continue;
        ++combined_meshes;
        volume += signed_volume(*mr->mesh_data());
        EXPECT_EQ(glm::distance(child->position(), Vec3(100, 0, 0)), 0) << "the batch sits on the course";
    }
    EXPECT_EQ(combined_meshes, 2);
    // Each block is a unit box and adds 1. A mirrored scale turns the triangles of block 4 inside
    // out; had the winding not been reversed to match, it would add -1 and the sum would be 45.
    EXPECT_NEAR(volume, 47, 1e-2f) << "every block whole and facing out";
}

TEST(StaticBatching, MeshesFarBeyondAnyCellAreBatchedInTheOutermostOne) {
    testing_support::TestEngine e;
    SceneObject& root = e->create_object("Course");
    // All three lie far beyond a grid that can be numbered with integers. The two positive ones
    // share the outermost cell on their side although they are a factor of 3e8 apart, and the
    // negative one has its own.
    for (float x : {3e38f, -3e38f, 1e30f}) {
        SceneObject& b = e->create_object("Far", &root.transform());
        b.transform().set_local_position({x, 0, 0});
        b.add_component<MeshRenderer>().is_static = true;
    }
    BatchingResult r = combine_static_meshes(root);
    EXPECT_EQ(r.combined, 3);
    EXPECT_EQ(r.batches, 2) << "one cell at each end of the range";
}

}  // namespace

namespace {

// The smallest PNG header: signature and an IHDR chunk with its CRC, and no pixels.
std::string png_header(uint32_t width, uint32_t height) {
    // PNG stores its numbers with the highest byte first, whatever the machine's own order.
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    };
    std::string chunk = "IHDR";
    be32(chunk, width);
    be32(chunk, height);
    // The length is given because the text has zero bytes in it, at which a plain C string would
    // end.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    // The CRC-32 that PNG uses, over the chunk's type and data but not its length. A decoder that
    // checks it would refuse the header for a wrong sum before looking at the size.
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : chunk) {
        crc ^= c;
        // 0 - (crc & 1) is all ones when the low bit is set and zero when not, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length covers the data alone: two sizes of 4 bytes and the 5 that follow, without the 4
    // of the type.
    be32(png, 13);
    png += chunk;
    be32(png, ~crc);
    return png;
}

}  // namespace

TEST(Textures, ImagesLargerThanTheLimitAreRefusedBeforeTheirPixelsAreRead) {
    std::string error;
    // One side over the limit is enough, however small the other is. The header alone is passed,
    // so no image of that size has to exist.
    EXPECT_EQ(engine::Texture::decode(png_header(9000, 16), &error), nullptr);
    EXPECT_EQ(error, "is 9000 x 16 pixels; the limit is 8192 on a side");
    EXPECT_EQ(engine::Texture::decode(png_header(16, 1u << 30), &error), nullptr);
    EXPECT_NE(error.find("could not be read"), std::string::npos) << error;  // past what the decoder takes
    // The size is allowed here, so the decoder does get its turn and fails on the missing pixels.
    EXPECT_EQ(engine::Texture::decode(png_header(64, 64), &error), nullptr);
    EXPECT_NE(error.find("could not be decoded"), std::string::npos) << error;  // within the limit, no pixels

    // A chunk that claims a gigabyte the file does not hold: the decoder would allocate it first.
    std::string claims = png_header(64, 64) + std::string("\x40\x00\x00\x00IDAT", 8) + std::string(40, 'x');
    // The length 40 00 00 00 is 1 GiB, with only 40 bytes behind it. The header is valid and the
    // size small, so it is the chunk's length that must be checked against the file.
    EXPECT_EQ(engine::Texture::decode(claims, &error), nullptr);
    EXPECT_EQ(error, "could not be read (a PNG chunk is longer than the file)");
    EXPECT_EQ(engine::Texture::decode("GIF89a", &error), nullptr);
    EXPECT_EQ(error, "could not be read (not a PNG image)");
}

namespace {

TEST(ScreenshotCapture, DatedNamesCarryTheLocalTimeAndNeverTakeAnExistingFile) {
    auto folder = std::filesystem::path(testing_support::temp_path("dated_shots"));
    // A file left by an earlier run would take the first name, and the test would get the one
    // ending in -2 at once.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    engine::ScreenshotCapture cap;
    cap.folder = folder.string();
    cap.naming = engine::ScreenshotCapture::Naming::dated;
    cap.prefix = "motocourse";
    std::tm t{};
    // A tm counts years from 1900 and months from 0, so these are 2024 and, with 2, March.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 7;
    // Lets mktime find out whether daylight saving is in force; a fixed answer could move the hour
    // by one in some time zones.
    t.tm_isdst = -1;
    // Reads the fields as local time, so the name shows 14-05-07 in whatever zone the test runs.
    const std::time_t when = std::mktime(&t);
    const auto first = folder / "motocourse-2024-03-09_14-05-07.png";
    EXPECT_EQ(cap.next_file(when), first.string());
    // Occupies the name, so that a second shot within the same second has to move on to another.
    std::ofstream(first) << "taken";
    EXPECT_EQ(cap.next_file(when), (folder / "motocourse-2024-03-09_14-05-07-2.png").string());
}

}  // namespace
