#pragma once
// The sound manager of a scene: interface clicks and effects, the background music and the scene's
// standing effect sources, all obeying the progress store's sound and music switches.

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/components.h"

namespace game {

class PlaySound final : public engine::Component {
    ENGINE_COMPONENT(PlaySound)
public:
    // The sound manager that started last.
    static inline engine::Ref<PlaySound> instance;

    // Scene fields.
    engine::Ref<engine::Camera> audio_listner_camera;  // carries the listener; clicks play at its position
    std::vector<engine::Ref<engine::AudioSource>> awakeAudioSources;  // background music, under `music`
    std::vector<engine::Ref<engine::AudioSource>> awakeSoundSources;  // standing effects, under `sound`
    engine::Asset<engine::AudioClip> buttonClickSound;
    engine::Asset<engine::AudioClip> buttonOneSound;
    engine::Asset<engine::AudioClip> buttonTwoSound;
    engine::Asset<engine::AudioClip> buttonThreeSound;
    engine::Asset<engine::AudioClip> buttonWhooshSound;
    engine::Asset<engine::AudioClip> buttonWrongWaySound;
    engine::Asset<engine::AudioClip> buttonStatAnimationSound;
    engine::Asset<engine::AudioClip> buttonNosPickUpSound;

    // An effect on `audioSrc`: with `loop` the source plays its own clip as it is set up; otherwise
    // `clip` (or the source's own clip) once at `volume` over whatever the source plays.
    static void PlayEffect(engine::AudioSource* audioSrc, const std::shared_ptr<engine::AudioClip>& clip,
                           float volume, bool loop);
    static void PlayOneShot(engine::AudioSource* audioSrc, const std::shared_ptr<engine::AudioClip>& clip,
                            float volume, bool loop);
    void PlayClipAtPoint(const std::shared_ptr<engine::AudioClip>& clip, const engine::Vec3& position, float volume);

    void BgMusicCheck();
    void soundCheck();
    void PauseBgMusic();

    void PlayButtonSound();
    void PlayOneSound();
    void PlayTwoSound();
    void PlayThreeSound();
    void PlayWhooshSound();
    void PlayWrongWaySound();
    void PlayStatAnimationSound();
    void PlayNosPicUpSound();

    void play_boost_sound();
    void off_boost_sound();

    engine::AudioSource* nos_sound() const { return NosSound.get(); }

    // The switches as a vehicle reads them, with or without a progress store: the sound-effects
    // setting is on (the store's `sound` is 1), or only not 0; false without a store.
    static bool sound_on();
    static bool sound_setting_on();
    // Sets the volume of the loaded sound manager's boost source, when there is one.
    static void set_boost_volume(float volume);

    void start() override;

private:
    void play_interface_clip(const engine::Asset<engine::AudioClip>& clip);
    static void apply_switch(int32_t flag, const std::vector<engine::Ref<engine::AudioSource>>& sources);

    engine::Ref<engine::AudioSource> NosSound;  // the source on this object; its volume is the boost switch
};

}  // namespace game
