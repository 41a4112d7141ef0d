/*
 * Plays the scene's effects, music and interface clicks under the switches kept in data_utility.
 * The playing methods read the switch at each call, so a changed setting counts from the next
 * sound, while sources already standing change only through BgMusicCheck and soundCheck. start
 * publishes the instance, applies both switches and then finds the boost source, so the boost
 * methods need it to have run. Code in this file that goes through store() throws without a store;
 * the static queries answer false instead.
 */
#include "game/sound/play_sound.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/progress/data_utility.h"

namespace game {

namespace {
// The store must be there before any scene with a sound manager runs.
data_utility& store() {
    if (!data_utility::instance) throw engine::MissingReference("missing reference: data_utility.instance");
    return *data_utility::instance;
}
int32_t sound_flag() { return store().sound; }
int32_t music_flag() { return store().music; }
}  // namespace

bool PlaySound::sound_on() {
    auto* s = data_utility::instance.get();
    return s && s->sound == 1;
}

// Differs from sound_on for values other than 0 and 1: a stored 2 is true here and false there.
bool PlaySound::sound_setting_on() {
    auto* s = data_utility::instance.get();
    return s && s->sound != 0;
}

// Does not look at the sound switch, unlike play_boost_sound, so the caller decides whether the
// boost may be heard.
void PlaySound::set_boost_volume(float volume) {
    if (auto* sound = instance.get())
        if (auto* source = sound->nos_sound()) source->set_volume(volume);
}

void PlaySound::start() {
    instance.reset(this);
    // The first read of the store: without one, start ends here with an error and NosSound is not
    // looked up.
    BgMusicCheck();
    soundCheck();
    engine::AudioListener::set_volume(1);
    NosSound.reset(get_component<engine::AudioSource>());
    NosSound.set_label("PlaySound.NosSound");
}

void PlaySound::PlayEffect(engine::AudioSource* audioSrc, const std::shared_ptr<engine::AudioClip>& clip,
                           float volume, bool loop) {
    // The switch comes before the null test, so a missing store throws even when there is no
    // source to play on.
    if (sound_flag() != 1) return;
    if (!audioSrc) return;
    // `loop` does not make the source loop; it only chooses Play, which leaves `clip` and `volume`
    // unused. Whether the sound repeats is up to the source's own set-up.
    if (loop) {
        audioSrc->Play();
        return;
    }
    std::shared_ptr<engine::AudioClip> picked = clip ? clip : audioSrc->clip.ptr;
    if (!picked) return;
    audioSrc->PlayOneShot(picked, volume);
}

void PlaySound::PlayOneShot(engine::AudioSource* audioSrc, const std::shared_ptr<engine::AudioClip>& clip,
                            float volume, bool loop) {
    PlayEffect(audioSrc, clip, volume, loop);
}

void PlaySound::PlayClipAtPoint(const std::shared_ptr<engine::AudioClip>& clip, const engine::Vec3& position,
                                float volume) {
    if (sound_flag() == 1 && clip) engine::play_clip_at_point(clip, position, volume);
}

// Exactly 1 plays; every other value pauses, so 0 and 2 act alike here.
void PlaySound::apply_switch(int32_t flag, const std::vector<engine::Ref<engine::AudioSource>>& sources) {
    if (flag == 1) {
        for (auto& s : sources)
            if (auto* src = s.get()) src->Play();
    } else {
        // Every entry must be there to be paused; a missing one stops here with its name.
        for (auto& s : sources) s->Pause();
    }
}

void PlaySound::BgMusicCheck() { apply_switch(music_flag(), awakeAudioSources); }
void PlaySound::soundCheck() { apply_switch(sound_flag(), awakeSoundSources); }

// Leaves the music switch as it is, so a later BgMusicCheck starts the music again if the player
// has it on.
void PlaySound::PauseBgMusic() {
    for (auto& s : awakeAudioSources) s->Pause();
}

void PlaySound::play_interface_clip(const engine::Asset<engine::AudioClip>& clip) {
    // With the sound off this returns before the checks below, so missing clips are logged only
    // while sound is on.
    const int32_t sound = sound_flag();
    if (sound != 1) return;
    engine::Camera* camera = audio_listner_camera.get();
    if (!clip || !camera) {
        engine::log::warning("Audio Clip Or AudioListner Missing!");
        return;
    }
    // `sound` can only be 1 here, so the clip plays at volume 1.
    engine::play_clip_at_point(clip.ptr, camera->transform().position(), static_cast<float>(sound));
}

void PlaySound::PlayButtonSound() { play_interface_clip(buttonClickSound); }
void PlaySound::PlayOneSound() { play_interface_clip(buttonOneSound); }
void PlaySound::PlayTwoSound() { play_interface_clip(buttonTwoSound); }
void PlaySound::PlayThreeSound() { play_interface_clip(buttonThreeSound); }
void PlaySound::PlayWhooshSound() { play_interface_clip(buttonWhooshSound); }
void PlaySound::PlayWrongWaySound() { play_interface_clip(buttonWrongWaySound); }
void PlaySound::PlayStatAnimationSound() { play_interface_clip(buttonStatAnimationSound); }
void PlaySound::PlayNosPicUpSound() { play_interface_clip(buttonNosPickUpSound); }

// Only the volume changes: nothing here starts the source, so it has to be playing already to be
// heard.
void PlaySound::play_boost_sound() {
    if (sound_flag() == 1) NosSound->set_volume(1);
}

// No switch test, so a boost that is sounding can still be silenced after the player turns the
// sound off.
void PlaySound::off_boost_sound() { NosSound->set_volume(0); }

// Scene files set the fields by these quoted names, so a renamed member keeps its old string.
// NosSound is left out because start finds it on the object.
ENGINE_REGISTER_COMPONENT(PlaySound) {
    type.field("audio_listner_camera", &PlaySound::audio_listner_camera)
        .field("awakeAudioSources", &PlaySound::awakeAudioSources)
        .field("awakeSoundSources", &PlaySound::awakeSoundSources)
        .field("buttonClickSound", &PlaySound::buttonClickSound)
        .field("buttonOneSound", &PlaySound::buttonOneSound)
        .field("buttonTwoSound", &PlaySound::buttonTwoSound)
        .field("buttonThreeSound", &PlaySound::buttonThreeSound)
        .field("buttonWhooshSound", &PlaySound::buttonWhooshSound)
        .field("buttonWrongWaySound", &PlaySound::buttonWrongWaySound)
        .field("buttonStatAnimationSound", &PlaySound::buttonStatAnimationSound)
        .field("buttonNosPickUpSound", &PlaySound::buttonNosPickUpSound)
        .method("BgMusicCheck", &PlaySound::BgMusicCheck)
        .method("soundCheck", &PlaySound::soundCheck)
        .method("PauseBgMusic", &PlaySound::PauseBgMusic)
        .method("PlayButtonSound", &PlaySound::PlayButtonSound)
        .method("PlayOneSound", &PlaySound::PlayOneSound)
        .method("PlayTwoSound", &PlaySound::PlayTwoSound)
        .method("PlayThreeSound", &PlaySound::PlayThreeSound)
        .method("PlayWhooshSound", &PlaySound::PlayWhooshSound)
        .method("PlayWrongWaySound", &PlaySound::PlayWrongWaySound)
        .method("PlayStatAnimationSound", &PlaySound::PlayStatAnimationSound)
        .method("PlayNosPicUpSound", &PlaySound::PlayNosPicUpSound)
        .method("play_boost_sound", &PlaySound::play_boost_sound)
        .method("off_boost_sound", &PlaySound::off_boost_sound);
}

}  // namespace game
