/*
 * Keeps what each source is doing in an Impl and mirrors it onto OpenAL sources while a context is
 * open. Play, Pause, Stop and PlayOneShot act at once; late_update then pushes the current
 * settings, notices sounds that ended, and drops finished one-shots. A sound that has no AL source
 * is timed by adding up frame time instead, so it ends all the same. Every Impl sits in a
 * process-wide set, through which a closing device takes its AL sources back without touching the
 * playing state. The listener's volume and pose are process-wide too, and are stored whether or
 * not a context is open.
 */
#include "engine/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/al_context.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

// The source's state is kept here whether or not a device plays it: without one, time runs on the
// frame clock (unscaled, like the device's) at the source's pitch, so `isPlaying` ends with the clip.
struct AudioSource::Impl {
    // What was asked of the clip. On a device the sound may already have ended while this still
    // says Playing, until late_update catches up.
    enum class State { Stopped, Playing, Paused };

    // `al` of 0 means no AL source could be had, and `time` then decides when the shot is over.
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float scale = 1.0f;
        ALuint al = 0;
        double time = 0;
    };

    State state = State::Stopped;
    double time = 0;                    // seconds into `bound`, without a device
    std::shared_ptr<AudioClip> bound;   // what Play started
    ALuint al = 0;
    unsigned al_generation = 0;         // context generation of `al` and the one-shots' sources
    std::vector<OneShot> shots;
    bool warned_missing = false;
    bool destroy_when_done = false;     // play_clip_at_point's object

    bool al_live() const { return al_context::live(al_generation); }
};

namespace {

// The constructor inserts and the destructor erases, so each pointer here refers to an existing
// Impl.
std::set<AudioSource::Impl*>& live_sources() {
    static std::set<AudioSource::Impl*> s;
    return s;
}

// Our space is y up, z forward (left-handed); OpenAL's is right-handed with -z forward.
void al_vec(ALuint s, ALenum param, const Vec3& v) { alSource3f(s, param, v.x, v.y, -v.z); }

// Needs the context that made `s` to be current. The buffer is detached as well, because OpenAL
// refuses to delete a buffer that a source still holds. Zeroing the name makes a second call
// harmless.
void delete_al(ALuint& s) {
    if (!s) return;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    s = 0;
}

ALint al_state(ALuint s) {
    // Preset, so that a failed query reads as a sound that has ended.
    ALint st = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &st);
    return st;
}

// Returns 0 when OpenAL has no source to give; callers then leave the sound to the frame clock.
ALuint new_al_source() {
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    return alGetError() == AL_NO_ERROR ? s : 0;
}

// Names from a dead context are only zeroed, not deleted. State, time, bound clip and the list of
// one-shots survive, so late_update carries on with them on the frame clock.
void release_impl(AudioSource::Impl& impl) {
    if (impl.al_live()) {
        for (auto& shot : impl.shots) delete_al(shot.al);
        delete_al(impl.al);
    }
    for (auto& shot : impl.shots) shot.al = 0;
    impl.al = 0;
    impl.al_generation = 0;
}

// True when a device plays: AL names of an earlier device are dropped, new ones may be made.
bool ensure_al(AudioSource::Impl& impl) {
    if (!al_context::active()) return false;
    if (!impl.al_live()) {
        release_impl(impl);
        // Set before any source is made: al_live() says that the names belong to the current
        // context, not that one exists. That is why callers test `al` as well.
        impl.al_generation = al_context::generation();
    }
    return true;
}

}  // namespace

void al_context::release_sources() {
    // release_impl leaves the set alone, so no copy is needed here.
    for (auto* impl : live_sources()) release_impl(*impl);
}

AudioSource::AudioSource() : impl_(new Impl) { live_sources().insert(impl_); }

AudioSource::~AudioSource() {
    // AL sources let go of their buffers before deleting the Impl drops its references to the
    // clips.
    release_impl(*impl_);
    live_sources().erase(impl_);
    delete impl_;
}

void AudioSource::set_volume(float v) {
    // std::clamp would hand a NaN straight through, so it is turned into silence first.
    volume_ = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    apply_settings();
}

void AudioSource::set_pitch(float p) {
    // Negative values are kept as given; apply_settings and late_update treat them as 0.
    pitch_ = std::isnan(p) ? 1.0f : p;
    apply_settings();
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> c) {
    // Setting the same clip again must not interrupt it.
    if (c == clip.ptr) return;
    Stop();
    clip.path = c ? c->name() : std::string();
    clip.ptr = std::move(c);
}

// Pushes every setting to the AL sources; cheap enough to do each frame, so that scene code may
// change the public fields at any time.
void AudioSource::apply_settings() const {
    if (!impl_->al_live()) return;
    const bool positional = spatialBlend > 0.0f;
    // A flat sound sits at the origin relative to the listener, so moving the camera does not
    // change it.
    const Vec3 pos = positional ? object().transform().position() : Vec3(0, 0, 0);
    const float pitch = std::max(pitch_, 0.0f);
    auto apply = [&](ALuint s, float gain) {
        alSourcef(s, AL_GAIN, gain);
        alSourcef(s, AL_PITCH, pitch);
        alSourcei(s, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(minDistance, 0.0f));
        // Kept from falling below the minimum: 10 and 5 give a maximum of 10.
        alSourcef(s, AL_MAX_DISTANCE, std::max(maxDistance, std::max(minDistance, 0.0f)));
        // The blend works by scaling the falloff. With the inverse distance model AudioSystem
        // sets, a minimum of 1 and a distance of 10 give a gain of 1 / (1 + 9) = 0.1 at blend 1,
        // about 0.18 at blend 0.5, and 1 at blend 0.
        alSourcef(s, AL_ROLLOFF_FACTOR, positional ? std::min(spatialBlend, 1.0f) : 0.0f);
        al_vec(s, AL_POSITION, pos);
    };
    if (impl_->al) {
        apply(impl_->al, volume_);
        alSourcei(impl_->al, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    // One-shots follow the source's volume while they sound: volume 0.5 and scale 0.8 give 0.4.
    // They are not looped.
    for (auto& shot : impl_->shots)
        if (shot.al) apply(shot.al, volume_ * shot.scale);
}

void AudioSource::Play() {
    std::shared_ptr<AudioClip> c = clip.ptr;
    if (!c) {
        if (!impl_->warned_missing) {
            impl_->warned_missing = true;
            log::warning("AudioSource on '" + name() +
                         "' has no clip to play" + (clip.path.empty() ? "" : " ('" + clip.path + "' did not load)"));
        }
        return;
    }
    // Only the same clip resumes. If the public clip field was changed during the pause, the new
    // clip starts from its beginning.
    if (impl_->state == Impl::State::Paused && impl_->bound == c) {
        UnPause();
        return;
    }
    impl_->bound = c;
    impl_->time = 0;
    // Set before OpenAL is tried, so the early returns below leave a source that counts as playing
    // and that late_update ends on the frame clock.
    impl_->state = Impl::State::Playing;
    if (!ensure_al(*impl_)) return;
    if (!impl_->al) impl_->al = new_al_source();
    if (!impl_->al) return;
    // OpenAL refuses to change the buffer of a playing or paused source. Stopping also makes Play
    // on a playing source start over.
    alSourceStop(impl_->al);
    alSourcei(impl_->al, AL_BUFFER, static_cast<ALint>(c->al_buffer()));
    // Gain and position must be in place before the sound starts, or its first moments would be
    // heard with old settings.
    apply_settings();
    alSourcePlay(impl_->al);
}

void AudioSource::Pause() {
    // One-shots are paused only along with a playing clip; over a stopped source this call does
    // nothing.
    if (impl_->state != Impl::State::Playing) return;
    impl_->state = Impl::State::Paused;
    if (impl_->al_live()) {
        if (impl_->al) alSourcePause(impl_->al);
        for (auto& shot : impl_->shots)
            if (shot.al) alSourcePause(shot.al);
    }
}

void AudioSource::UnPause() {
    if (impl_->state != Impl::State::Paused) return;
    impl_->state = Impl::State::Playing;
    if (impl_->al_live()) {
        // alSourcePlay restarts a source that is playing or stopped, so only those that are really
        // paused are resumed. A one-shot begun during the pause is already playing and would jump
        // back to its start.
        if (impl_->al && al_state(impl_->al) == AL_PAUSED) alSourcePlay(impl_->al);
        for (auto& shot : impl_->shots)
            if (shot.al && al_state(shot.al) == AL_PAUSED) alSourcePlay(shot.al);
    }
}

// The main AL source is kept for the next Play, while those of the one-shots are deleted before
// the list that holds their names is cleared.
void AudioSource::Stop() {
    impl_->state = Impl::State::Stopped;
    impl_->time = 0;
    if (impl_->al_live()) {
        if (impl_->al) alSourceStop(impl_->al);
        for (auto& shot : impl_->shots) delete_al(shot.al);
    }
    impl_->shots.clear();
}

// Asks the device where it can, so the answer turns false as soon as the sound ends, even before
// late_update has updated the state.
bool AudioSource::isPlaying() const {
    if (impl_->al_live() && impl_->al && impl_->state != Impl::State::Stopped)
        return al_state(impl_->al) == AL_PLAYING;
    return impl_->state == Impl::State::Playing;
}

bool AudioSource::isPaused() const { return impl_->state == Impl::State::Paused; }

float AudioSource::time() const {
    if (impl_->state == Impl::State::Stopped) return 0;
    if (impl_->al_live() && impl_->al) {
        ALfloat t = 0;
        alGetSourcef(impl_->al, AL_SEC_OFFSET, &t);
        return t;
    }
    return static_cast<float>(impl_->time);
}

int AudioSource::one_shot_count() const { return static_cast<int>(impl_->shots.size()); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volume_scale) {
    if (!c) return;
    Impl::OneShot shot;
    shot.clip = c;
    // Not capped at 1: a scale of 2 on a source at volume 0.25 gives a gain of 0.5.
    shot.scale = std::max(std::isnan(volume_scale) ? 0.0f : volume_scale, 0.0f);
    if (ensure_al(*impl_)) {
        shot.al = new_al_source();
        if (shot.al) alSourcei(shot.al, AL_BUFFER, static_cast<ALint>(c->al_buffer()));
    }
    // Pushed before apply_settings, which finds the shot by walking the list, and played only
    // after that.
    impl_->shots.push_back(shot);
    apply_settings();
    if (impl_->shots.back().al) alSourcePlay(impl_->shots.back().al);
}

void AudioSource::awake() {}

void AudioSource::on_enable() {
    if (playOnAwake) Play();
}

void AudioSource::on_disable() { Stop(); }

// Runs the frame clock for sounds without an AL source and reads the AL state for the rest.
void AudioSource::late_update() {
    const bool live = impl_->al_live();
    // Seconds of clip, not of real time: a 0.016 s frame at pitch 2 moves 0.032 s. At pitch 0 or
    // below nothing advances, so such a sound does not end.
    const double dt = Engine::current().unscaled_delta_time() * std::max(pitch_, 0.0f);
    if (live) apply_settings();

    if (impl_->state == Impl::State::Playing) {
        if (live && impl_->al) {
            if (al_state(impl_->al) == AL_STOPPED) {
                impl_->state = Impl::State::Stopped;
                impl_->time = 0;
            }
        } else if (impl_->bound) {
            const double len = impl_->bound->length();
            impl_->time += dt;
            // fmod also covers a frame longer than the clip: 0.4 + 1.3 s in a 0.5 s clip lands at
            // 0.2. A clip of length 0 would make it NaN, so that one stops even when looping.
            if (loop && len > 0) {
                impl_->time = std::fmod(impl_->time, len);
            } else if (impl_->time >= len) {
                impl_->state = Impl::State::Stopped;
                impl_->time = 0;
            }
        }
    }

    const bool paused = impl_->state == Impl::State::Paused;
    auto& shots = impl_->shots;
    for (auto it = shots.begin(); it != shots.end();) {
        bool done;
        if (live && it->al) {
            // A paused shot reports AL_PAUSED and is therefore kept.
            done = al_state(it->al) == AL_STOPPED;
        } else {
            if (!paused) it->time += dt;
            done = it->time >= it->clip->length();
        }
        if (done) {
            if (live) delete_al(it->al);
            it = shots.erase(it);
        } else {
            ++it;
        }
    }

    // Waits for the one-shots as well, since destroying the object would cut them off.
    if (impl_->destroy_when_done && impl_->state == Impl::State::Stopped && shots.empty())
        object().engine().destroy(object());
}

// --- listener ----------------------------------------------------------------------------------------

namespace {
float g_listener_volume = 1.0f;
Vec3 g_listener_position{0, 0, 0};
Quat g_listener_rotation{1, 0, 0, 0};
}  // namespace

float AudioListener::volume() { return g_listener_volume; }

void AudioListener::set_volume(float v) {
    g_listener_volume = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    // With no context the stored value is enough: AudioSystem applies it when it opens one.
    if (al_context::active()) alListenerf(AL_GAIN, g_listener_volume);
}

Vec3 AudioListener::position() { return g_listener_position; }
Quat AudioListener::rotation() { return g_listener_rotation; }

void AudioListener::set_pose(const Vec3& position, const Quat& rotation) {
    g_listener_position = position;
    g_listener_rotation = rotation;
    if (!al_context::active()) return;
    // OpenAL takes the forward vector, then the up vector, both with z flipped like positions. An
    // unrotated listener facing (0, 0, 1) becomes (0, 0, -1), OpenAL's own default.
    const Vec3 f = rotation * kForward, u = rotation * kUp;
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume) {
    Engine* e = Engine::current_or_null();
    if (!clip || !e) return;
    SceneObject& o = e->create_object("One shot audio");
    o.transform().set_position(position);
    auto& src = o.add_component<AudioSource>();
    src.spatialBlend = 1.0f;
    src.set_volume(volume);
    src.set_clip(clip);
    // Play has to follow before the next late_update, which destroys a marked object whose source
    // is stopped.
    src.impl_->destroy_when_done = true;
    src.Play();
}

ENGINE_REGISTER_COMPONENT(AudioSource) {
    // Volume and pitch are registered through their setters, so scene values get the same clamping
    // and NaN handling as code; the plain distance and blend fields are bounded in apply_settings.
    type.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .property<float>(
            "volume", [](const AudioSource& s) { return s.volume(); }, [](AudioSource& s, const float& v) { s.set_volume(v); })
        .property<float>(
            "pitch", [](const AudioSource& s) { return s.pitch(); }, [](AudioSource& s, const float& v) { s.set_pitch(v); })
        // For traces (--watch): what the source is doing. Scenes cannot set it.
        .property<bool>(
            "isPlaying", [](const AudioSource& s) { return s.isPlaying(); },
            [](AudioSource&, const bool&) { throw FieldError("isPlaying is read-only: Play, Pause and Stop set it"); })
        .method("Play", &AudioSource::Play)
        .method("Pause", &AudioSource::Pause)
        .method("UnPause", &AudioSource::UnPause)
        .method("Stop", &AudioSource::Stop);
}

}  // namespace engine
