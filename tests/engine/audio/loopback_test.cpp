// What would be heard, measured on OpenAL Soft's loopback device: gain, pitch, listener volume,
// one-shots, pause and resume, loops, distance and the listener on the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/devices.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "support/test_engine.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;

// The rate the device mixes at, by which listen() turns seconds into sample counts: 0.2 s is 9600
// samples. Clips made by sine() run at 44100, so the mixer resamples them.
constexpr int kRate = 48000;

// Keep `amplitude` within 1 so that samples fit a short; 0.5 peaks at 16384. A looped clip needs a
// whole number of cycles to join without a click: 0.1 s at 500 Hz holds 50.
std::shared_ptr<AudioClip> sine(float seconds, float hz, float amplitude = 0.5f) {
    const int rate = 44100;
    std::vector<short> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    return AudioClip::from_samples("sine", std::move(s), 1, rate);
}

// A sine of amplitude A measures A/√2, so 0.5 gives about 0.35, well above the 0.1 that the tests
// take as audible. No samples count as silence instead of dividing by zero.
double rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return v.empty() ? 0 : std::sqrt(sum / v.size());
}

// Counts sign changes between neighbours, with zero taken as positive so that a sample of exactly
// 0 is not counted twice.
int zero_crossings(const std::vector<float>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
}

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument keeps a driver already chosen in the environment. It must be set
        // before the device is made, since OpenAL Soft reads it when it starts up.
        setenv("ALSOFT_DRIVERS", "null", 0);
        auto sys = AudioSystem::loopback(kRate, 1);
        REQUIRE_DEVICE(sys->output() == AudioSystem::Output::Loopback, "loopback audio device");
        // The engine takes over the system and `sys` is empty from here on, so `audio` only
        // borrows it and lives no longer than `e`.
        audio = static_cast<AudioSystem*>(&e->add_subsystem(std::move(sys)));
    }
    // Loops by default, so that a one-second clip outlasts several listen() calls. The caller
    // starts it.
    AudioSource& source(std::shared_ptr<AudioClip> clip, bool loop = true) {
        auto& src = e->create_object("Speaker").add_component<AudioSource>();
        src.set_clip(std::move(clip));
        src.loop = loop;
        return src;
    }
    // One frame of the game, then `seconds` of mixing; the first 20 ms are dropped so that the
    // device's gain ramps have settled.
    std::vector<float> listen(double seconds) {
        e.frames(1);
        audio->render_samples(kRate / 50);
        return audio->render_samples(static_cast<int>(seconds * kRate));
    }

    testing_support::TestEngine e;
    AudioSystem* audio = nullptr;
};

TEST_F(Loopback, VolumeScalesTheSignalAndTheListenerSilencesEverything) {
    auto& src = source(sine(1.0f, 441));
    src.Play();
    const double full = rms(listen(0.2));
    EXPECT_GT(full, 0.1);
    src.set_volume(0.5f);
    EXPECT_NEAR(rms(listen(0.2)) / full, 0.5, 0.02);

    engine::AudioListener::set_volume(0.0f);
    // Started while the listener is silent, so the mute has to cover new sources as well as the
    // one already playing.
    source(sine(1.0f, 700)).Play();
    EXPECT_LT(rms(listen(0.2)), 1e-4);
    engine::AudioListener::set_volume(1.0f);
    EXPECT_GT(rms(listen(0.2)), 0.1);
}

TEST_F(Loopback, PitchTwoDoublesTheFrequency) {
    auto& src = source(sine(1.0f, 300));
    src.Play();
    const int base = zero_crossings(listen(0.5));
    EXPECT_NEAR(base, 300, 4);  // two crossings a cycle, half a second
    src.set_pitch(2.0f);
    // Listening for 0.52 s at double pitch uses 1.04 s of a one-second clip, so this also relies
    // on the loop.
    EXPECT_NEAR(zero_crossings(listen(0.5)), 2 * base, 6);
}

TEST_F(Loopback, AOneShotOverlaysWithoutStoppingTheSource) {
    auto& src = source(sine(1.0f, 441, 0.3f));
    src.Play();
    const double alone = rms(listen(0.1));
    src.PlayOneShot(sine(0.3f, 1000, 0.3f), 1.0f);
    const double both = rms(listen(0.1));
    // Powers add, not amplitudes: two tones of rms 0.212 give 0.3, which is 1.41 times one of
    // them.
    EXPECT_NEAR(both / alone, std::sqrt(2.0), 0.1) << "two equal uncorrelated tones";
    EXPECT_TRUE(src.isPlaying());
    listen(0.3);
    // listen() runs its frame before it mixes, so one more frame is needed for the engine to
    // notice that the one-shot has ended.
    e.frames(1);
    EXPECT_EQ(src.one_shot_count(), 0);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(rms(listen(0.1)), alone, alone * 0.05);
}

TEST_F(Loopback, PauseThenPlayResumesAndALoopKeepsPlaying) {
    auto& src = source(sine(0.1f, 500), true);
    src.Play();
    listen(0.45);
    EXPECT_TRUE(src.isPlaying()) << "0.47 s through a 0.1 s loop";
    EXPECT_GT(rms(listen(0.05)), 0.1);

    auto& once = source(sine(1.0f, 300), false);
    // Silences the looping source; otherwise the pause below could not be measured as silence.
    src.Stop();
    once.Play();
    listen(0.3);
    once.Pause();
    const float at = once.time();
    // The dropped 20 ms were played too, so the position is about 0.32 s.
    EXPECT_GT(at, 0.3f);
    EXPECT_LT(rms(listen(0.2)), 1e-4);
    EXPECT_FALSE(once.isPlaying());
    once.Play();
    EXPECT_TRUE(once.isPlaying());
    EXPECT_NEAR(once.time(), at, 0.01f) << "resumed where it paused";
    EXPECT_GT(rms(listen(0.1)), 0.1);
    // Brings the total played to about 1.16 s, past the end of the one-second clip.
    listen(0.7);
    e.frames(1);
    EXPECT_FALSE(once.isPlaying()) << "a clip that does not loop ends";
}

TEST_F(Loopback, PositionalSoundsFallOffFromTheListenerOnTheMainCamera) {
    auto& cam = e->create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.transform().set_position({0, 0, 50});
    e.frames(1);
    EXPECT_EQ(engine::AudioListener::position(), engine::Vec3(0, 0, 50));

    auto& src = source(sine(1.0f, 441));
    src.spatialBlend = 1.0f;
    src.minDistance = 1.0f;
    // One unit from the camera, which equals minDistance, so this is the full level. At 60 the
    // distance is 10 and the gain 1/10; moving the camera to 61 makes it 1 again.
    src.object().transform().set_position({0, 0, 51});
    src.Play();
    const double near = rms(listen(0.2));
    src.object().transform().set_position({0, 0, 60});
    EXPECT_NEAR(rms(listen(0.2)) / near, 0.1, 0.01) << "min distance over distance";
    cam.transform().set_position({0, 0, 61});
    EXPECT_NEAR(rms(listen(0.2)) / near, 1.0, 0.05);
}

TEST(AudioSystemDevices, HeadlessAndAbsentDevicesRunSilentWithTheirState) {
    testing_support::TestEngine e;
    e->add_subsystem(AudioSystem::without_device());
    auto& src = e->create_object("S").add_component<AudioSource>();
    src.set_clip(sine(0.1f, 400));
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    // No device mixes here, so the end of the 0.1 s clip has to come from the frames alone.
    e.frames(10);
    EXPECT_FALSE(src.isPlaying());
}

}  // namespace

namespace {

// Where a playing source has got to after `ms` of real time.
float after(const engine::AudioSource& src, int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return src.time();
}

}  // namespace

TEST(AudioSystemDevices, APausedDeviceMixesNothingAndResumesWhereItWas) {
    // OpenAL Soft's null device mixes in real time like a sound card, and hears nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing_support::TestEngine e;
    auto& audio = static_cast<AudioSystem&>(e->add_subsystem(AudioSystem::with_device()));
    ASSERT_EQ(audio.output(), AudioSystem::Output::Device);
    auto& src = e->create_object("S").add_component<AudioSource>();
    // Ten seconds, so that the clip cannot end during the sleeps and be mistaken for a pause.
    src.set_clip(sine(10, 400));
    src.Play();
    const float started = after(src, 150);
    ASSERT_GT(started, 0.05f) << "the device plays";

    audio.set_paused(true);
    // Read a little after the pause, so that a block already being mixed does not count as
    // movement.
    const float paused_at = after(src, 50);
    EXPECT_NEAR(after(src, 200), paused_at, 0.03f) << "a paused device holds every source where it is";
    EXPECT_TRUE(src.isPlaying());
    audio.set_paused(false);
    EXPECT_GT(after(src, 150), paused_at + 0.05f);
}
