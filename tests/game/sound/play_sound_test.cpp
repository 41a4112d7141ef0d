/*
 * Checks the sound manager's decisions through source state, volumes and logged warnings, without
 * measuring any audio. Each test builds a SoundScene, may change the store's music and sound
 * switches or the manager's fields, and then starts the manager by running one frame. After that
 * it flips a switch, calls the manager and looks at what the sources do. The store is the shared
 * state that both the tests and the manager work from, so a switch has to be set before the call
 * that is meant to obey it.
 */
#include "game/sound/play_sound.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "game/progress/data_utility.h"
#include "support/test_engine.h"

using engine::AudioSource;
using game::PlaySound;

namespace {

// A tenth of a second at a constant level (4410 samples at 44100 a second). Each call makes a new
// clip, so comparing pointers tells two clips apart even when their names match.
std::shared_ptr<engine::AudioClip> beep(const char* name) {
    return engine::AudioClip::from_samples(name, std::vector<short>(4410, 1000), 1, 44100);
}

// A store, a listener camera, two music and two effect sources and the sound manager with every
// clip set. The manager has not started yet.
struct SoundScene {
    // Owns the objects made in the constructor; the raw pointers below only borrow from it and
    // must not outlive the scene.
    testing_support::TestEngine e;
    game::data_utility* store = nullptr;
    engine::Camera* camera = nullptr;
    AudioSource* music[2] = {};
    AudioSource* effects[2] = {};
    AudioSource* nos = nullptr;
    PlaySound* sound = nullptr;

    // Runs no frame, so a test can still change switches or lists that the manager reads when it
    // starts.
    SoundScene() {
        store = &e->create_object("Store").add_component<game::data_utility>();
        camera = &e->create_object("Camera").add_component<engine::Camera>();
        for (int i = 0; i < 2; ++i) {
            music[i] = &e->create_object("Music" + std::to_string(i)).add_component<AudioSource>();
            music[i]->set_clip(beep("music"));
            effects[i] = &e->create_object("Effect" + std::to_string(i)).add_component<AudioSource>();
            effects[i]->set_clip(beep("effect"));
        }
        auto& obj = e->create_object("Sound");
        // Sits on the manager's own object and is assigned to none of its fields, yet nos_sound()
        // is expected to return it once the manager has started.
        nos = &obj.add_component<AudioSource>();
        nos->set_clip(beep("nos"));
        sound = &obj.add_component<PlaySound>();
        sound->audio_listner_camera = camera;
        sound->awakeAudioSources = {music[0], music[1]};
        sound->awakeSoundSources = {effects[0], effects[1]};
        for (auto* clip : {&sound->buttonClickSound, &sound->buttonOneSound, &sound->buttonTwoSound,
                           &sound->buttonThreeSound, &sound->buttonWhooshSound, &sound->buttonWrongWaySound,
                           &sound->buttonStatAnimationSound, &sound->buttonNosPickUpSound})
            clip->ptr = beep("click");
    }
    void start() { e.frames(1); }
    bool all_playing(AudioSource* const (&s)[2]) const { return s[0]->isPlaying() && s[1]->isPlaying(); }
    // Not the opposite of all_playing: with one source playing and one paused both are false, so a
    // switch that reaches only half the pair fails either check.
    bool none_playing(AudioSource* const (&s)[2]) const { return !s[0]->isPlaying() && !s[1]->isPlaying(); }
};

// Looked up by name at run time, so each string has to match the registered method exactly,
// "PicUp" included; the compiler won't catch a mismatch.
const char* kInterfaceClips[] = {"PlayButtonSound",   "PlayOneSound",      "PlayTwoSound",
                                 "PlayThreeSound",    "PlayWhooshSound",   "PlayWrongWaySound",
                                 "PlayStatAnimationSound", "PlayNosPicUpSound"};
constexpr const char* kWarning = "Audio Clip Or AudioListner Missing!";

// Returns how many names the engine could call, so a method that is no longer registered lowers
// the count below 8.
int call_all_interface_clips(engine::Engine& e, PlaySound& s) {
    int handled = 0;
    for (auto* m : kInterfaceClips) handled += e.call_method(s, m) ? 1 : 0;
    return handled;
}

}  // namespace

// The two switches are set opposite ways so that mixing them up would show, and the listener
// starts at 0.2 so that the final 1.0 must come from the manager's start.
TEST(PlaySound, StartRegistersAppliesBothSwitchesAndRaisesTheListener) {
    SoundScene s;
    s.store->music = 1;
    s.store->sound = 0;
    engine::AudioListener::set_volume(0.2f);
    s.start();
    EXPECT_EQ(PlaySound::instance.get(), s.sound);
    EXPECT_TRUE(s.all_playing(s.music));
    EXPECT_TRUE(s.none_playing(s.effects));
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
    EXPECT_EQ(s.sound->nos_sound(), s.nos);
}

TEST(PlaySound, MusicAndSoundSwitchesPauseAndRestartTheirSources) {
    SoundScene s;
    s.start();
    ASSERT_TRUE(s.all_playing(s.music));
    ASSERT_TRUE(s.all_playing(s.effects));

    s.store->music = 0;
    s.sound->BgMusicCheck();
    EXPECT_TRUE(s.none_playing(s.music));
    EXPECT_TRUE(s.all_playing(s.effects)) << "the music switch must leave effects alone";
    s.store->music = 1;
    s.sound->BgMusicCheck();
    EXPECT_TRUE(s.all_playing(s.music));

    s.store->sound = 0;
    s.sound->soundCheck();
    EXPECT_TRUE(s.none_playing(s.effects));
    EXPECT_TRUE(s.all_playing(s.music));
    s.store->sound = 1;
    s.sound->soundCheck();
    EXPECT_TRUE(s.all_playing(s.effects));

    // Only 1 means on.
    s.store->music = 2;
    // The value 2 is nonzero but still silences the music, so the switch can't be treated as a
    // plain true or false.
    s.sound->BgMusicCheck();
    EXPECT_TRUE(s.none_playing(s.music));

    // Gets the music playing again first; otherwise the pause below would have nothing to stop and
    // the check would pass regardless.
    s.store->music = 1;
    s.sound->BgMusicCheck();
    s.sound->PauseBgMusic();
    EXPECT_TRUE(s.none_playing(s.music)) << "PauseBgMusic pauses whatever the switch says";
}

// The empty first entry is passed over when the manager starts with music on, and the second
// source still plays. Pausing the same list throws MissingReference instead.
TEST(PlaySound, MissingEntriesAreSkippedWhenStartingButStopAPause) {
    SoundScene s;
    s.sound->awakeAudioSources = {engine::Ref<AudioSource>(), s.music[1]};
    engine::LogCapture log;
    s.start();
    EXPECT_TRUE(s.music[1]->isPlaying());
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
    s.store->music = 0;
    EXPECT_THROW(s.sound->BgMusicCheck(), engine::MissingReference);
}

TEST(PlaySound, InterfaceClipsObeyTheSoundSwitchAndWarnWhenSomethingIsMissing) {
    SoundScene s;
    s.start();
    engine::LogCapture log;

    EXPECT_EQ(call_all_interface_clips(*s.e, *s.sound), 8);  // every one is callable by name
    EXPECT_EQ(log.count(kWarning), 0);

    s.sound->audio_listner_camera = nullptr;
    call_all_interface_clips(*s.e, *s.sound);
    EXPECT_EQ(log.count(kWarning), 8);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, kWarning));

    log.clear();
    s.sound->audio_listner_camera = s.camera;
    // Only the whoosh clip is missing now, so of the two calls below one warns and the other
    // doesn't: a count of exactly 1.
    s.sound->buttonWhooshSound = {};
    s.sound->PlayWhooshSound();
    s.sound->PlayButtonSound();
    EXPECT_EQ(log.count(kWarning), 1);

    log.clear();
    s.store->sound = 0;
    // Both the camera and the whoosh clip are missing here, so silence in the log shows that the
    // switch being off takes precedence over the missing-item warning.
    s.sound->audio_listner_camera = nullptr;
    call_all_interface_clips(*s.e, *s.sound);
    s.sound->PlayWhooshSound();
    EXPECT_EQ(log.count(kWarning), 0) << "with sound off nothing is said, even about a missing clip";
}

TEST(PlaySound, PlayEffectLoopingStartsTheSourcesOwnClip) {
    SoundScene s;
    s.start();
    AudioSource& src = *s.effects[0];
    // The source has been playing since the start, so it is stopped first to make isPlaying()
    // prove that PlayEffect started it.
    src.Stop();
    auto own = src.clip.ptr;
    PlaySound::PlayEffect(&src, beep("other"), 0.3f, true);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(src.clip.ptr, own) << "the given clip is not used when looping";
    EXPECT_FLOAT_EQ(src.volume(), 1.0f) << "nor the given volume";

    src.Stop();
    // With sound off, even the looping path, which needs no clip from the caller, must leave the
    // source stopped.
    s.store->sound = 0;
    PlaySound::PlayOneShot(&src, nullptr, 1.0f, true);
    EXPECT_FALSE(src.isPlaying());
}

// Covers a null clip on a source that has none of its own, a null source, and a null clip at a
// point. Unlike the interface clips, these calls must log nothing at any level.
TEST(PlaySound, PlayEffectWithNothingToPlayIsSilent) {
    SoundScene s;
    s.start();
    auto& bare = s.e->create_object("Bare").add_component<AudioSource>();
    engine::LogCapture log;
    PlaySound::PlayEffect(&bare, nullptr, 1.0f, false);
    PlaySound::PlayEffect(nullptr, beep("x"), 1.0f, false);
    s.sound->PlayClipAtPoint(nullptr, {0, 0, 0}, 1.0f);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(bare.isPlaying());
}

TEST(PlaySound, BoostSwitches) {
    SoundScene s;
    s.start();
    // Half volume is neither of the values the boost calls set, so finding 0.5 afterwards proves
    // that play_boost_sound left it alone.
    s.nos->set_volume(0.5f);
    s.store->sound = 0;
    s.sound->play_boost_sound();
    EXPECT_FLOAT_EQ(s.nos->volume(), 0.5f);
    s.sound->off_boost_sound();
    EXPECT_FLOAT_EQ(s.nos->volume(), 0.0f) << "muting works whatever the switch";
    s.store->sound = 1;
    s.sound->play_boost_sound();
    EXPECT_FLOAT_EQ(s.nos->volume(), 1.0f);
    // Called by name this time, which also proves that the method is registered with the engine.
    ASSERT_TRUE(s.e->call_method(*s.sound, "off_boost_sound"));
    EXPECT_FLOAT_EQ(s.nos->volume(), 0.0f);
}
