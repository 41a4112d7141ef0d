// Static batching, textures, screenshots and a display that cannot be had, in a real window.

#include <SDL.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/devices.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/platform/desktop_config.h"
#include "engine/render/screenshot_capture.h"
#include "engine/render/static_batching.h"
#include "render_scene.h"

namespace render_test {
namespace {

// Fraction of pixels whose colour differs by more than `tolerance` (0..255) in any channel.
float differing(const Image& a, const Image& b, int tolerance = 24) {
    // Pictures of different sizes count as wholly different. Past this point one index serves both
    // pixel arrays.
    if (a.w != b.w || a.h != b.h) return 1;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(a.rgb[i + k] - b.rgb[i + k]) > tolerance) {
                // One channel over the limit is enough. The break then keeps the pixel from being
                // counted twice, so the result stays within 0..1.
                ++n;
                break;
            }
    // Two empty pictures give 0/0, which is NaN. No comparison with NaN holds, so EXPECT_LT on the
    // result fails instead of passing on nothing.
    return static_cast<float>(n) / static_cast<float>(a.rgb.size() / 3);
}

// The same view is drawn before and after combining, then compared by draw calls and by pixels.
// Fewer calls alone could also mean lost boxes, and equal pixels alone could mean nothing was
// merged.
TEST(StaticBatching, ManyBoxesBecomeAFewDrawCallsAndLookTheSame) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    ground(e);
    sun(e, {50, -30, 0});
    camera(e, {0, 14, -22}, {0, 0, 4});
    SceneObject& course = e.create_object("Course");
    const Color colours[] = {{0.9f, 0.3f, 0.2f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.95f, 0.85f, 0.3f, 1}, {0.7f, 0.7f, 0.75f, 1}};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            // The blocks stand 1.6 apart over x -15..15.4 and z -10..20.4. For i = 1, j = 2 the
            // centre is at height 0.4 + 0.3 * (3 % 3) = 0.4, the block is 0.8 tall because 1 * 2
            // is even, and its colour is number 5 % 4 = 1.
            SceneObject& b = box(e, "Block", {i * 1.6f - 15, 0.4f + 0.3f * ((i + j) % 3), j * 1.6f - 10}, {0.8f, 0.8f + 0.6f * ((i * j) % 2), 0.8f},
                                 colours[(i + 2 * j) % 4], true);
            // For i = 1, j = 2 the turn is 37 + 22 = 59 degrees. Varied turns, heights and colours
            // make a merge that loses a block's own placement or colour show in the picture.
            b.transform().set_euler_angles({0, static_cast<float>((i * 37 + j * 11) % 90), 0});
            // combine_static_meshes is given Course as its root, so the blocks have to hang under
            // it. The ground stays outside.
            b.transform().set_parent(&course.transform());
        }

    Image before = w.shot("unbatched.png");
    // shot() draws one frame, so the count read here is that frame's. It is copied before the next
    // shot draws another.
    const int unbatched_calls = w.renderer().stats().draw_calls;

    BatchingResult r = combine_static_meshes(course);
    EXPECT_EQ(r.combined, 400);
    Image after = w.shot("batched.png");
    const int batched_calls = w.renderer().stats().draw_calls;

    EXPECT_GT(unbatched_calls, 400);
    EXPECT_LE(batched_calls, 12) << "sky, ground and a batch for each 64 m cell the course touches, with their shadows";
    // Of 640 * 360 = 230400 pixels this allows about 460, which leaves room for small differences
    // along edges.
    EXPECT_LT(differing(before, after), 0.002f);
    EXPECT_EQ(combine_static_meshes(course).combined, 0) << "a second pass finds nothing left";
}

TEST(Textures, ATextureIsDrawnAndAMissingOneOnlyLeavesTheColour) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    // A red and white checker, 8 squares a side.
    std::vector<unsigned char> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Texel (0, 0) gives 0 and is red, (8, 0) gives 1 and is white, (8, 8) gives 2 and is
            // red again. The red channel is 255 in both kinds, so only green and blue tell them
            // apart.
            bool red = ((x / 8) + (y / 8)) % 2 == 0;
            unsigned char* p = &px[(y * 64 + x) * 4];
            p[0] = 255, p[1] = red ? 0 : 255, p[2] = red ? 0 : 255, p[3] = 255;
        }
    std::string file = testing_support::temp_path("checker.png");
    ASSERT_TRUE(stbi_write_png(file.c_str(), 64, 64, 4, px.data(), 64 * 4));
    std::string junk = testing_support::temp_path("junk.png");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // Texture::load reads it.
    std::ofstream(junk) << "not a picture";

    // The capture has to exist before the loads below, whose errors are looked up in it.
    LogCapture log;
    Camera& cam = camera(e, {0, 0, -3}, {0, 0, 0});
    sun(e, {20, 10, 0});  // from behind the camera, onto the faces it sees
    SceneObject& textured = box(e, "Textured", {-0.8f, 0, 0}, {1.2f, 1.2f, 1.2f}, {1, 1, 1, 1});
    // The file is loaded by its own path and put in directly, while the other box asks for its
    // texture by asset name and fails.
    textured.get_component<MeshRenderer>()->texture.ptr = Texture::load(file);
    SceneObject& missing = box(e, "Missing", {0.8f, 0, 0}, {1.2f, 1.2f, 1.2f}, {0.2f, 0.3f, 0.9f, 1});
    missing.get_component<MeshRenderer>()->texture = Asset<Texture>::load("textures/no_such_texture.png");
    EXPECT_EQ(Texture::load(junk), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "asset 'textures/no_such_texture.png' not found"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "could not be read"));
    ASSERT_TRUE(textured.get_component<MeshRenderer>()->texture);

    Image im = w.shot("textured.png");
    // The checker's face shows both red and white squares; the untextured box keeps its blue.
    int reds = 0, whites = 0;
    // The box is 1.2 deep around z = 0, so the face towards the camera lies at z = -0.6.
    Vec3 centre = cam.WorldToViewportPoint({-0.8f, 0, -0.6f});
    // A grid of 13 by 13 = 169 samples, about 5 pixels apart both ways in a 640 by 360 picture.
    // Counting colours over it spares the test from knowing where each square lands.
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j) {
            Vec3 c = im.at_viewport({centre.x + i * 0.008f, centre.y + j * 0.014f, 0}, 0.002f);
            // A sample on the border of two squares can have a green value between the limits and
            // then counts as neither.
            if (c.x > 0.5f && c.y < 0.35f) ++reds;
            if (c.x > 0.5f && c.y > 0.5f && c.z > 0.5f) ++whites;
        }
    EXPECT_GT(reds, 20);
    EXPECT_GT(whites, 20);
    Vec3 blue = im.at_viewport(cam.WorldToViewportPoint({0.8f, 0, -0.6f}));
    EXPECT_GT(blue.z, blue.x + 0.2f);
}

// Holds K down from the start of the next frame, as a keyboard would.
class KeyPress final : public Subsystem {
public:
    explicit KeyPress(Engine& e) : e_(e) {}
    // Nothing reaches the input yet; the key goes down when the next frame begins.
    void press() { pending_ = true; }
    void begin_frame() override {
        // The key is set on every frame, so one press() is down for one frame and up again on the
        // next. Without that release K would stay held and a second press would be no change.
        e_.input().set_key(Key::K, pending_);
        pending_ = false;
    }

private:
    // The engine owns this subsystem through add_subsystem, so the reference lasts as long as it
    // is used.
    Engine& e_;
    bool pending_ = false;
};

TEST(ScreenshotCapture, EachPressOfKSavesANewFileAndNeverOverwrites) {
    WindowedEngine w;
    REQUIRE_WINDOW(w);
    Engine& e = w.engine();
    auto& keys = static_cast<KeyPress&>(e.add_subsystem(std::make_unique<KeyPress>(e)));
    ground(e);
    camera(e, {0, 2, -5}, {0, 0, 0});
    auto folder = std::filesystem::path(testing_support::temp_path("shots"));
    // Files left by an earlier run would shift the numbering and break the check for
    // screenshot-0004.png.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // This takes the first number with text that is no picture, so the captures must start at 0002
    // and an overwrite would show in the contents.
    std::ofstream(folder / "screenshot-0001.png") << "keep me";
    auto& cap = e.create_object("Capture").add_component<ScreenshotCapture>();
    EXPECT_EQ(ScreenshotCapture().folder, "Assets/Screenshots");
    cap.folder = folder.string();

    w.frames(1);
    for (int i = 0; i < 2; ++i) {
        keys.press();
        // K is down in the first of these frames and up in the second, which makes the next round
        // a new press.
        w.frames(2);
    }
    w.frames(3);  // no more presses, no more files
    EXPECT_EQ(testing_support::read_file((folder / "screenshot-0001.png").string()), "keep me");
    for (const char* name : {"screenshot-0002.png", "screenshot-0003.png"}) {
        Image im = Image::load((folder / name).string());
        EXPECT_FALSE(im.empty()) << name;
        EXPECT_EQ(im.w, static_cast<int>(w.window().drawable_size().x));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "screenshot-0004.png"));
}

TEST(Display, TheProgramsWindowFitsTheScreenAndNoDisplayIsSaidPlainly) {
    testing_support::VirtualDisplay display(1600, 900);
    REQUIRE_DEVICE(display.ok(), "virtual display (Xvfb)");
    // The first start: 80% of the screen, 16:9.
    std::string shot = testing_support::temp_path("last_frame.png");
    std::string out;
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the GL driver's own allocations at exit
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo --frames 5 --screenshot " + shot, &out), 0) << out;
    Image im = Image::load(shot);
    // 1600 * 0.8 = 1280 and 900 * 0.8 = 720.
    EXPECT_EQ(im.w, 1280);
    EXPECT_EQ(im.h, 720);
    EXPECT_EQ(out.find("no display"), std::string::npos) << out;
    // No sound device: one line, none of the sound libraries' own.
    const std::string no_alsa = testing_support::temp_path("no_alsa.conf");
    std::ofstream(no_alsa) << "";
    // The exports stand in front of this one command, so other runs keep their own sound setup.
    // ALSOFT_DRIVERS=alsa leaves OpenAL Soft no other backend to fall back on.
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo --frames 3", &out,
                                              "export ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=" + no_alsa + ";"),
              0)
        << out;
    EXPECT_NE(out.find("audio: no sound device; the game runs without sound"), std::string::npos) << out;
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_EQ(out.find("AL lib"), std::string::npos) << out;
    // A screenshot that cannot be written is an error, not a success.
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo --frames 5 --screenshot /dev/full", &out), 1) << out;
    // On Linux /dev/full can be opened, but writing to it fails with "no space left". The error
    // therefore has to be noticed while writing, not just on opening.
    EXPECT_NE(out.find("screenshot: cannot write '/dev/full': No space left on device"), std::string::npos) << out;

    // A display that is not there: a run of some frames says so and goes on headless, drawing off
    // screen for its picture; a run that would never end stops at once.
    setenv("DISPLAY", ":4242", 1);
    // DISPLAY now names the absent display for this process and the programs it starts, so the
    // runs that need a screen come earlier. The added "2" gives a new file name, so the first
    // picture cannot pass for this run's.
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo --frames 5 --screenshot " + shot + "2", &out), 0) << out;
    EXPECT_NE(out.find("no display: running headless"), std::string::npos) << out;
    EXPECT_EQ(Image::load(shot + "2").w, 1280) << out;
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo", &out), 1) << out;
    EXPECT_NE(out.find("nothing would show; give --headless"), std::string::npos) << out;
    EXPECT_EQ(testing_support::run_motocourse("--scene Demo --headless --frames 5 --screenshot " + shot + "3", &out), 0) << out;
    EXPECT_EQ(Image::load(shot + "3").h, 720) << "a headless run draws its picture off screen";

    testing_support::TestEngine e;
    LogCapture log;
    // The same failure inside this process: open() returns null with a warning, and no current
    // window is left behind.
    EXPECT_EQ(Window::open(e.get(), "nowhere"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "window: "));
    EXPECT_EQ(Window::current(), nullptr);
    unsetenv("ASAN_OPTIONS");
}

}  // namespace
TEST(Display, TheWindowComesBackWhereAndAsThePlayerLeftIt) {
    testing_support::VirtualDisplay display(1280, 720);
    REQUIRE_DEVICE(display.ok(), "virtual display (Xvfb)");
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::filesystem::path settings = testing_support::temp_path("user") + "/config/motocourse/settings.json";
    // Without a settings file the next run is a first start. Removing a file that does not exist
    // is no error here.
    std::filesystem::remove(settings);
    std::string out, shot = testing_support::temp_path("remembered.png");
    ASSERT_EQ(testing_support::run_motocourse("--scene Demo --frames 3", &out), 0) << out;
    const nlohmann::json first = engine::DesktopConfig(settings).section("window");
    // 80% of 1280 by 720 is 1024 by 576. Centred, that leaves (1280 - 1024) / 2 = 128 and (720 -
    // 576) / 2 = 72.
    EXPECT_EQ(first, nlohmann::json({{"x", 128}, {"y", 72}, {"width", 1024}, {"height", 576}, {"fullscreen", false}}));

    // Moved and sized by the player last time; the other sections of the file stay as they were.
    std::ofstream(settings) << R"({"keys": {"boost": "LeftShift"}, "window": {"x": 10, "y": 20, "width": 640, "height": 360, "fullscreen": false}})";
    ASSERT_EQ(testing_support::run_motocourse("--scene Demo --frames 3 --screenshot " + shot, &out), 0) << out;
    Image im = Image::load(shot);
    EXPECT_EQ(im.w, 640);
    EXPECT_EQ(im.h, 360);
    // The program has written its window section back by now, and that must not drop sections it
    // did not change.
    EXPECT_EQ(engine::DesktopConfig(settings).section("keys")["boost"], "LeftShift");

    // Left in fullscreen: back in fullscreen, with the window's size kept for F11.
    std::ofstream(settings) << R"({"window": {"x": 10, "y": 20, "width": 640, "height": 360, "fullscreen": true}})";
    ASSERT_EQ(testing_support::run_motocourse("--scene Demo --frames 3 --screenshot " + shot, &out), 0) << out;
    EXPECT_EQ(Image::load(shot).w, 1280);
    // Saving the fullscreen size instead would give 1280 here.
    EXPECT_EQ(engine::DesktopConfig(settings).section("window")["width"], 640);
    unsetenv("ASAN_OPTIONS");
}

TEST(Window, LosingFocusReachesInputForOneFrame) {
    render_test::WindowedEngine w;
    REQUIRE_WINDOW(w);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The event carries the window's own id, as one from SDL would.
    ev.window.windowID = SDL_GetWindowID(w.window().sdl_window());
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // number on failure.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    w.frames(1);
    EXPECT_TRUE(w.engine().input().focus_lost());
    w.frames(1);
    // No new event came in this frame, so the flag must have been cleared.
    EXPECT_FALSE(w.engine().input().focus_lost());
}

}  // namespace render_test
