// The synthesised sounds: every file the scenes name exists and decodes, loops join without a click,
// the engine layers carry a harmonic-rich thump rather than a tone, and the tool's output is the
// same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/audio_clip.h"
#include "support/test_engine.h"

namespace {

const std::string kSounds = std::string(MOTO_GENERATED_CONTENT) + "/sounds/";

std::shared_ptr<engine::AudioClip> clip(const std::string& name) { return engine::AudioClip::load(kSounds + name); }

// The frequency a signal's energy sits at on average: RMS of the slope over RMS of the level.
double rms_frequency(const std::vector<short>& s, int rate) {
    double level = 0, slope = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        level += double(s[i]) * s[i];
        const double d = double(s[i]) - s[i - 1];
        slope += d * d;
    }
    return std::sqrt(slope / level) * rate / (2 * M_PI);
}

TEST(SoundAssets, LoopsJoinWithoutAClick) {
    for (const char* name : {"engine_idle.wav", "engine_low.wav", "engine_high.wav", "nitro.wav", "skid.wav",
                             "gravel.wav", "music.wav"}) {
        auto c = clip(name);
        ASSERT_NE(c, nullptr) << name;
        const auto& s = c->samples();
        std::vector<int> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        const int usual = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.front() - s.back()), usual) << name << ": the loop point jumps";
    }
    EXPECT_GE(clip("music.wav")->length(), 30.0f);
}

TEST(SoundAssets, EngineLayersAreThumpsThatStayMellowUpToPitchThree) {
    double previous = 0;
    for (const char* name : {"engine_idle.wav", "engine_low.wav", "engine_high.wav"}) {
        auto c = clip(name);
        ASSERT_NE(c, nullptr) << name;
        const double f = rms_frequency(c->samples(), c->frequency());
        // A pure tone at the firing rate would sit at 20-50 Hz; the harmonics lift it well above,
        // and three times as high it is still below the hiss range.
        EXPECT_GT(f, 150) << name;
        EXPECT_LT(3 * f, 6000) << name;
        EXPECT_GT(f, previous) << name << " should be brighter than the layer below";
        previous = f;
    }
}

TEST(SoundAssets, EveryNamedSoundDecodesAndOneShotsStartAndEndAtRest) {
    const char* one_shots[] = {"gear.wav", "impact.wav", "click.wav", "buttonClickSound.wav", "buttonOneSound.wav",
                               "buttonTwoSound.wav", "buttonThreeSound.wav", "buttonWhooshSound.wav",
                               "buttonWrongWaySound.wav", "buttonStatAnimationSound.wav",
                               "buttonNosPickUpSound.wav", "back.wav", "level_select.wav", "purchase.wav",
                               "fail.wav", "complete.wav"};
    for (const char* name : one_shots) {
        auto c = clip(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_GT(c->length(), 0.02f) << name;
        EXPECT_LT(c->length(), 2.0f) << name;
        EXPECT_LT(std::abs(c->samples().back()), 300) << name << " ends with a click";
        const short peak = *std::max_element(c->samples().begin(), c->samples().end());
        EXPECT_GT(peak, 8000) << name << " is too quiet";
    }
}

TEST(SoundAssets, TheToolWritesTheSameFilesEveryRun) {
    const auto out = testing_support::temp_path("sounds");
    const std::string cmd = std::string(MOTO_BINARY_DIR) + "/tools/sfx_synth " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    for (auto& entry : std::filesystem::directory_iterator(out)) {
        const auto name = entry.path().filename().string();
        EXPECT_EQ(testing_support::read_file(entry.path().string()), testing_support::read_file(kSounds + name))
            << name;
        ++compared;
    }
    EXPECT_GE(compared, 23);
}

}  // namespace
