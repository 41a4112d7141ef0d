#pragma once
// Plays a clip at its object's position. Without an audio device every call keeps its state and
// nothing is heard: a source that does not loop stops after its clip's length (at its pitch) of
// real time, as it would on a device. Sound runs on real time, so a time scale of 0 does not stop it.

#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    // Scene fields.
    Asset<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    float minDistance = 1.0f;     // m: full volume within
    float maxDistance = 500.0f;   // m
    float spatialBlend = 0.0f;    // 0 flat 2D sound, 1 fully positional

    float volume() const { return volume_; }
    void set_volume(float v);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void set_pitch(float p);  // playback rate: 2 an octave up; 0 and below hold the sound still

    // A different clip stops the source.
    void set_clip(std::shared_ptr<AudioClip> c);
    AudioClip* get_clip() const { return clip.get(); }

    // Starts the clip from its beginning; a paused source resumes instead. Without a clip it plays
    // nothing and logs a warning, once per source.
    void Play();
    void Pause();  // the one-shots pause with it
    void UnPause();
    void Stop();   // rewinds and silences the one-shots
    bool isPlaying() const;  // the clip, not the one-shots, is playing (not paused)
    // Plays `c` once at `volume_scale` over whatever the source plays, without stopping it.
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volume_scale = 1.0f);
    float time() const;  // seconds into the clip
    bool isPaused() const;
    // One-shots still sounding over the source.
    int one_shot_count() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;  // stops
    void late_update() override;

    struct Impl;

private:
    friend void play_clip_at_point(const std::shared_ptr<AudioClip>&, const Vec3&, float);
    void apply_settings() const;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    Impl* impl_;
};

// The ears of the scene: one global volume for the whole process (it outlives scene loads), and a
// pose that the audio system keeps on the camera.
struct AudioListener {
    static float volume();
    static void set_volume(float v);  // clamped to 0..1
    static Vec3 position();
    static Quat rotation();
    static void set_pose(const Vec3& position, const Quat& rotation);
};

// A one-shot positional sound: an object "One shot audio" at `position` whose source plays `clip`
// fully positionally and destroys the object when done. Nothing without a running engine or clip.
void play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume = 1.0f);

}  // namespace engine
