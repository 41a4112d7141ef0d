#pragma once
// Plays a clip at its object's position. Without an audio device every call keeps its state and
// nothing is heard.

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
    void set_pitch(float p);

    void set_clip(std::shared_ptr<AudioClip> c);
    AudioClip* get_clip() const { return clip.get(); }

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    // Plays `c` once at `volume_scale` over whatever the source plays, without stopping it.
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volume_scale = 1.0f);
    float time() const;  // seconds into the clip
    bool isPaused() const;
    // One-shots still sounding over the source.
    int one_shot_count() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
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
