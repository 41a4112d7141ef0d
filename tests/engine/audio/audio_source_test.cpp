// Audio without a device: sources keep their state as time runs; clips from files; play-at-point.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"
#include "engine/core/scene_loader.h"
#include "support/test_engine.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Vec3;

// A mono sine of seconds x rate samples: 0.5 s at 8000 Hz is 4000. Tests rely on the length that
// follows from this; the amplitude of 12000 stays well inside the range of a short.
std::shared_ptr<AudioClip> tone(float seconds, float hz = 440, int rate = 8000) {
    std::vector<short> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<short>(12000 * std::sin(2 * M_PI * hz * i / rate));
    return AudioClip::from_samples("tone", std::move(s), 1, rate);
}

// A source on an object of its own, which the engine owns. The clip may be null, and the object's
// name is the one the missing-clip warning has to quote.
AudioSource& make_source(testing_support::TestEngine& e, std::shared_ptr<AudioClip> clip) {
    auto& src = e->create_object("Speaker").add_component<AudioSource>();
    src.set_clip(std::move(clip));
    return src;
}

TEST(AudioSourceHeadless, PlayingFollowsPlayPauseStopAndTheClipLength) {
    testing_support::TestEngine e;
    auto& src = make_source(e, tone(0.5f));
    EXPECT_FALSE(src.isPlaying());
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    e.frames(15);  // 0.25 s
    EXPECT_NEAR(src.time(), 0.25f, 0.02f);

    src.Pause();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_TRUE(src.isPaused());
    e.frames(60);
    EXPECT_NEAR(src.time(), 0.25f, 0.02f) << "a paused source holds its place";
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(src.time(), 0.25f, 0.02f) << "play after pause resumes";

    // The source resumed at 0.25 s, and 20 frames add 0.33 s, which passes the clip's 0.5 s.
    e.frames(20);
    EXPECT_FALSE(src.isPlaying()) << "a clip that is not looping ends after its length";

    src.Play();
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
    // Stop goes back to the start, where Pause above kept the place.
    EXPECT_EQ(src.time(), 0.0f);
}

TEST(AudioSourceHeadless, LoopingAndPitchedSourcesRunOnTheRealClock) {
    testing_support::TestEngine e;
    auto& looped = make_source(e, tone(0.5f));
    looped.loop = true;
    looped.Play();
    auto& fast = make_source(e, tone(0.5f));
    fast.set_pitch(2.0f);
    fast.Play();
    e->set_time_scale(0.0f);  // sound is not game time: it plays on while the game is frozen
    // At pitch 2 a third of a second covers 0.67 s of sound, past the clip's 0.5 s. With game time
    // frozen, this can only come from the real clock.
    e.frames(20);             // 1/3 s
    EXPECT_FALSE(fast.isPlaying()) << "pitch 2 gets through a 0.5 s clip in 0.25 s";
    // 120 frames in all are 2 s, four laps of the looped clip. Its time has to wrap, so it stays
    // below 0.5 instead of growing.
    e.frames(100);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_LT(looped.time(), 0.5f);
}

TEST(AudioSourceHeadless, VolumesReadBackClampedFromCodeAndFromSceneFiles) {
    testing_support::TestEngine e;
    auto& src = make_source(e, nullptr);
    // NaN compares false with everything, so an ordinary clamp would let it through; here it must
    // read back as 0.
    const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {NAN, 0.0f}};
    for (auto [in, out] : cases) {
        src.set_volume(in);
        EXPECT_EQ(src.volume(), out) << in;
    }
    engine::AudioListener::set_volume(7);
    EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
    engine::AudioListener::set_volume(-1);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    // The listener's volume is static and outlives this engine, so it goes back to full for the
    // tests that run later in the same process.
    engine::AudioListener::set_volume(1);

    engine::SceneLoader loader(e.get());
    // The scene's volume of 1.5 must come out as 1, the same limit the setter keeps, while the
    // pitch of 1.25 passes unchanged.
    auto built = loader.build_json(engine::Json::parse(R"({"objects": [{"name": "S", "components": [
        {"type": "AudioSource", "clip": "sounds/gear.wav", "volume": 1.5, "pitch": 1.25, "loop": true,
         "minDistance": 5, "spatialBlend": 1}]}]})"),
                                   "inline.json");
    e->commit_objects(built);
    auto* loaded = e->find("S")->get_component<AudioSource>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->volume(), 1.0f);
    EXPECT_EQ(loaded->pitch(), 1.25f);
    EXPECT_TRUE(loaded->loop);
    EXPECT_EQ(loaded->minDistance, 5.0f);
    ASSERT_NE(loaded->get_clip(), nullptr) << "the generated gear click loads through the content roots";
    EXPECT_GT(loaded->get_clip()->length(), 0.01f);

    // The playing state can be watched in traces but not set by a scene.
    auto* playing = engine::TypeRegistry::get().find_field("AudioSource", "isPlaying");
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->write(*loaded), false);
    loaded->Play();
    EXPECT_EQ(playing->write(*loaded), true);
    // Caught by hand because the message matters too: it must name both the field and the scene
    // file. If nothing is thrown, ADD_FAILURE is reached.
    try {
        loader.build_json(engine::Json::parse(
                              R"({"objects": [{"name": "T", "components": [{"type": "AudioSource", "isPlaying": true}]}]})"),
                          "forced.json");
        ADD_FAILURE() << "a scene set isPlaying";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("isPlaying is read-only"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("forced.json"), std::string::npos) << e.what();
    }
}

TEST(AudioSourceHeadless, AMissingClipPlaysNothingAndSaysSoOnce) {
    testing_support::TestEngine e;
    engine::LogCapture log;
    // Two Play calls on a source with no clip may log one warning between them, so code that
    // retries often does not flood the log. A null one-shot adds nothing to the count.
    auto& src = make_source(e, nullptr);
    src.Play();
    src.Play();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(log.count_level(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("'Speaker' has no clip"));
    src.PlayOneShot(nullptr);
    EXPECT_EQ(src.one_shot_count(), 0);
}

TEST(AudioSourceHeadless, OneShotsOverlayWithoutStoppingTheSourceAndEndOnTheirOwn) {
    testing_support::TestEngine e;
    auto& src = make_source(e, tone(1.0f));
    src.loop = true;
    src.Play();
    src.PlayOneShot(tone(0.2f), 0.5f);
    src.PlayOneShot(tone(0.4f));
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(src.one_shot_count(), 2);
    // At 0.3 s the 0.2 s one-shot is over and the 0.4 s one still sounds, so one is left. The
    // source's own looping clip is not part of that count.
    e.frames(18);  // 0.3 s
    EXPECT_EQ(src.one_shot_count(), 1);
    EXPECT_TRUE(src.isPlaying());
    src.Stop();
    EXPECT_EQ(src.one_shot_count(), 0) << "stop silences the one-shots too";
}

TEST(AudioSourceHeadless, PlayOnAwakeStartsWithTheObjectAndDisablingStops) {
    testing_support::TestEngine e;
    auto& obj = e->create_object("Music");
    // Inactive before the source is added, so the clip and playOnAwake are both set by the time
    // the object wakes. Activating it is then what starts the sound, and deactivating it stops it.
    obj.set_active(false);
    auto& src = obj.add_component<AudioSource>();
    src.set_clip(tone(1.0f));
    src.playOnAwake = true;
    EXPECT_FALSE(src.isPlaying());
    obj.set_active(true);
    EXPECT_TRUE(src.isPlaying());
    obj.set_active(false);
    EXPECT_FALSE(src.isPlaying());
}

TEST(PlayClipAtPoint, PlacesAOneShotObjectThatGoesAwayWhenTheClipEnds) {
    testing_support::TestEngine e;
    engine::play_clip_at_point(tone(0.3f), {1, 2, 3}, 0.5f);
    engine::play_clip_at_point(nullptr, {0, 0, 0});
    auto* o = e->find("One shot audio");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->transform().position(), Vec3(1, 2, 3));
    auto* src = o->get_component<AudioSource>();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->volume(), 0.5f);
    EXPECT_EQ(src->spatialBlend, 1.0f);
    EXPECT_EQ(e->objects().size(), 1u) << "no object for a missing clip";
    // 12 frames are 0.2 s, inside the 0.3 s clip, and 8 more make 0.33 s, past its end. The object
    // is looked up by name each time, because the pointers taken above are no longer good once it
    // has gone.
    e.frames(12);
    EXPECT_NE(e->find("One shot audio"), nullptr);
    e.frames(8);
    EXPECT_EQ(e->find("One shot audio"), nullptr);
}

TEST(AudioListenerPose, FollowsTheMainCameraElseAnObjectTaggedMainCamera) {
    testing_support::TestEngine e;
    // The listener's pose is brought up to date by this subsystem as frames run, so each change to
    // the scene below needs a frame before the position is read.
    e->add_subsystem(engine::AudioSystem::without_device());
    auto& marker = e->create_object("Marker");
    marker.set_tag("MainCamera");
    marker.transform().set_position({0, 0, 9});
    e.frames(1);
    EXPECT_EQ(engine::AudioListener::position(), Vec3(0, 0, 9)) << "no camera: the tagged object";

    auto& side = e->create_object("Side");
    side.add_component<engine::Camera>();
    side.transform().set_position({1, 0, 0});
    auto& main = e->create_object("Main");
    // Main has both the tag and a camera, so it wins over Marker, which has only the tag, and
    // Side, which has only a camera. Once its camera is disabled Side takes over, although two
    // tagged objects remain: an enabled camera goes before a tag.
    main.set_tag("MainCamera");
    auto& main_cam = main.add_component<engine::Camera>();
    main.transform().set_position({2, 0, 0});
    // A quarter turn about y swings the forward axis onto +x, which shows that the listener takes
    // the camera's rotation as well as its position.
    main.transform().set_euler_angles({0, 90, 0});
    e.frames(1);
    EXPECT_EQ(engine::AudioListener::position(), Vec3(2, 0, 0));
    EXPECT_NEAR((engine::AudioListener::rotation() * engine::kForward).x, 1.0f, 1e-5f);
    main_cam.set_enabled(false);
    e.frames(1);
    EXPECT_EQ(engine::AudioListener::position(), Vec3(1, 0, 0)) << "the enabled camera";
}

// --- clips from files ----------------------------------------------------------------------------------

std::string write_sound(const std::string& name, int format, int channels, int frames) {
    auto path = testing_support::temp_path(name);
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = format;
    // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
    // returns one.
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < data.size(); ++i) data[i] = 0.5f * std::sin(0.05f * i);
    // The count is in frames, one sample per channel each, while the buffer holds frames x
    // channels values. Passing the buffer's size would read past its end for stereo. The close
    // after it completes the file, so it must come before the path is returned for loading.
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

TEST(AudioClip, LoadsWavAndOggAndRefusesFilesThatAreNotSound) {
    auto wav = AudioClip::load(write_sound("c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050));
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->channels(), 1);
    EXPECT_EQ(wav->frequency(), 22050);
    EXPECT_FLOAT_EQ(wav->length(), 1.0f);

    // 11025 frames at 22050 Hz are 0.5 s. The stereo file holds 22050 samples, so a length counted
    // in samples would come out as 1 s.
    auto ogg = AudioClip::load(write_sound("c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 11025));
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->channels(), 2);
    EXPECT_NEAR(ogg->length(), 0.5f, 0.01f);

    engine::LogCapture log;
    auto text = testing_support::temp_path("notes.wav");
    std::ofstream(text) << "these are not samples";
    EXPECT_EQ(AudioClip::load(text), nullptr);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "audio clip '" + text + "'"));
    EXPECT_EQ(AudioClip::load(testing_support::temp_path("absent.wav")), nullptr);
    // Three samples do not divide into whole frames of two channels, so no clip is made.
    EXPECT_EQ(AudioClip::from_samples("odd", {1, 2, 3}, 2, 44100), nullptr);
}

TEST(AudioClip, ABadClipInASceneLeavesTheFieldEmptyAndTheSceneLoads) {
    testing_support::TestEngine e;
    auto dir = testing_support::temp_path("content");
    std::filesystem::create_directories(dir + "/sounds");
    std::ofstream(dir + "/sounds/broken.wav") << "RIFF? no";
    auto roots = e->content_roots();
    roots.insert(roots.begin(), dir);
    e->set_content_roots(roots);

    engine::LogCapture log;
    engine::SceneLoader loader(e.get());
    e->commit_objects(loader.build_json(engine::Json::parse(R"({"objects": [{"name": "S", "components": [
        {"type": "AudioSource", "clip": "sounds/broken.wav", "playOnAwake": true}]}]})"),
                                        "inline.json"));
    auto* src = e->find("S")->get_component<AudioSource>();
    EXPECT_EQ(src->get_clip(), nullptr);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "broken.wav"));
    // playOnAwake is set but there is no clip, and the frames must still run.
    e.frames(3);
}

}  // namespace
