// What the player hears from the sound manager, measured through OpenAL Soft's loopback device.

#include <gtest/gtest.h>

#include <cmath>

#include "support/devices.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "game/progress/data_utility.h"
#include "game/sound/play_sound.h"
#include "support/test_engine.h"

namespace {

// Root mean square, so positive and negative halves of the wave add up instead of cancelling. An
// empty buffer counts as silence, which also avoids dividing by zero.
float loudness(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

// One second of a sine near 458 Hz (0.06 radians a sample at 48000 a second). Its peak of 12000
// out of 32768 gives a root mean square of about 0.26 at full volume, well above the 0.05 the test
// asks for.
std::shared_ptr<engine::AudioClip> tone() {
    std::vector<short> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(12000 * std::sin(i * 0.06));
    return engine::AudioClip::from_samples("tone", std::move(samples), 1, 48000);
}

}  // namespace

TEST(PlaySoundHeard, ClicksAreHeardOnlyWithSoundOn) {
    testing_support::TestEngine e;
    auto& audio = static_cast<engine::AudioSystem&>(e->add_subsystem(engine::AudioSystem::loopback()));
    REQUIRE_DEVICE(audio.output() == engine::AudioSystem::Output::Loopback, "loopback audio device");
    auto& store = e->create_object("Store").add_component<game::data_utility>();
    auto& cam_obj = e->create_object("Camera");
    cam_obj.set_tag("MainCamera");
    auto& camera = cam_obj.add_component<engine::Camera>();
    auto& sound = e->create_object("Sound").add_component<game::PlaySound>();
    sound.audio_listner_camera = &camera;
    sound.buttonClickSound.ptr = tone();
    e.frames(1);

    // The silent case comes first: after a click, the rest of the one-second tone could still be
    // sounding and spoil this measurement.
    store.sound = 0;
    sound.PlayButtonSound();
    e.frames(1);
    EXPECT_LT(loudness(audio.render_samples(4800)), 1e-4f);

    store.sound = 1;
    sound.PlayButtonSound();
    e.frames(1);
    EXPECT_GT(loudness(audio.render_samples(4800)), 0.05f);
}
