/*
 * Opens and closes the one OpenAL context of the process and moves the listener with the camera.
 * Each factory starts from a silent system and tries to upgrade it through open(), so callers get
 * a usable object even when no device can be had. The current context and its generation number
 * are file-wide and tell clips and sources whether their AL names still count. Closing has to take
 * those names back first, then drop the context, then the device.
 */
#include "engine/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <unistd.h>

#include <cstdio>

#include "engine/audio/al_context.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"

namespace engine {

namespace {
ALCcontext* g_context = nullptr;  // the one context that AL calls go to
// Goes up on open and on close: the first context is 2, closing it makes 3, the next one is 4. It
// starts at 1 because 0 marks a name that was never made.
unsigned g_generation = 1;

// Opens the default device. OpenAL Soft and ALSA print a dozen lines of their own to stderr when
// there is no sound card: what they write is held back and let out only if a device did open.
ALCdevice* open_default_device() {
    // Text already buffered must reach the real stderr before the descriptor is swapped.
    std::fflush(stderr);
    FILE* held = std::tmpfile();
    // If the temporary file or the duplicate cannot be made, `saved` is -1 and the device opens
    // with stderr untouched.
    const int saved = held ? dup(STDERR_FILENO) : -1;
    if (saved >= 0) dup2(fileno(held), STDERR_FILENO);
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (saved >= 0) {
        // Pushes text still buffered in stdio into the held file before the real stderr returns.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        if (dev) {
            // The redirected descriptor shares its file offset with `held`, which now stands at
            // the end of the text.
            std::rewind(held);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, held)) > 0) std::fwrite(buf, 1, n, stderr);
        }
    }
    if (held) std::fclose(held);
    return dev;
}

}  // namespace

bool al_context::active() { return g_context != nullptr; }
unsigned al_context::generation() { return g_generation; }

std::unique_ptr<AudioSystem> AudioSystem::without_device() { return std::unique_ptr<AudioSystem>(new AudioSystem()); }

std::unique_ptr<AudioSystem> AudioSystem::with_device() {
    auto s = without_device();
    // A second engine must not replace the context in use; it gets a silent system instead.
    if (g_context) {
        log::warning("audio: a device is already open; this engine runs silent");
        return s;
    }
    ALCdevice* dev = open_default_device();
    // open() owns the device only when it succeeds, so on failure it is closed here.
    if (!dev || !s->open(dev, false)) {
        if (dev) alcCloseDevice(dev);
        log::info("audio: no sound device; the game runs without sound");
    }
    return s;
}

std::unique_ptr<AudioSystem> AudioSystem::loopback(int sample_rate, int channels) {
    auto s = without_device();
    if (g_context) {
        log::warning("audio: a device is already open; the loopback device is not");
        return s;
    }
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        log::warning("audio: OpenAL has no loopback device");
        return s;
    }
    // Extension functions have to be looked up at run time, and each pointer is tested before its
    // first call.
    auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // Any count other than 2 is mixed as mono, and channels_ below records it the same way.
    const ALCenum layout = channels == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT;
    ALCdevice* dev = open_loopback ? open_loopback(nullptr) : nullptr;
    if (!dev || !render || !supported || !supported(dev, sample_rate, layout, ALC_FLOAT_SOFT)) {
        if (dev) alcCloseDevice(dev);
        log::warning("audio: the loopback device cannot mix " + std::to_string(channels) + " channels at " +
                     std::to_string(sample_rate) + " Hz");
        return s;
    }
    // Rate and channels must be set before open(), which builds the context attributes from them.
    s->sample_rate_ = sample_rate;
    s->channels_ = channels == 2 ? 2 : 1;
    s->render_fn_ = reinterpret_cast<void*>(render);
    if (!s->open(dev, true)) {
        alcCloseDevice(dev);
        log::warning("audio: the loopback device has no context");
    }
    return s;
}

// Makes the context and publishes it to clips and sources. Nothing is stored until the context is
// current, so a failure leaves this system silent and the device with the caller.
bool AudioSystem::open(void* device, bool loopback) {
    auto* dev = static_cast<ALCdevice*>(device);
    // Measurements need the mix to stay linear: no limiter, no HRTF.
    const ALCint loopback_attrs[] = {ALC_FORMAT_CHANNELS_SOFT, channels_ == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, sample_rate_,
                                     ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    // A playback device chooses its own format, and its rate is read back below.
    ALCcontext* ctx = alcCreateContext(dev, loopback ? loopback_attrs : nullptr);
    if (!ctx) return false;
    if (!alcMakeContextCurrent(ctx)) {
        alcDestroyContext(ctx);
        return false;
    }
    device_ = dev;
    context_ = ctx;
    g_context = ctx;
    ++g_generation;
    output_ = loopback ? Output::Loopback : Output::Device;
    if (!loopback) {
        ALCint rate = 0;
        alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
        sample_rate_ = rate;
        channels_ = 2;
    }
    // Sounds fall off as min distance / distance, like a point source; no Doppler shift on the
    // fast bike, it only makes the engine layers warble.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
    // The volume may have been set before any device was open, and a new context starts at full
    // gain.
    alListenerf(AL_GAIN, AudioListener::volume());
    return true;
}

void AudioSystem::close() {
    // Also protects the context of another system: a silent one has none of its own and must not
    // touch the shared state.
    if (!context_) return;
    // Sources go before buffers, since a buffer still attached to a source cannot be deleted. Both
    // steps need the context current and g_context set, or live() would be false and the names
    // would be dropped without being deleted.
    al_context::release_sources();
    al_context::release_buffers();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    g_context = nullptr;
    ++g_generation;
    context_ = device_ = nullptr;
    output_ = Output::None;
}

AudioSystem::~AudioSystem() { close(); }

void AudioSystem::set_paused(bool paused) {
    // A loopback device is left out: it advances only when samples are requested.
    if (paused == paused_ || output_ != Output::Device) return;
    auto* dev = static_cast<ALCdevice*>(device_);
    if (!alcIsExtensionPresent(dev, "ALC_SOFT_pause_device")) {
        log::warning("audio: this OpenAL cannot pause its device; sound goes on in the background");
        return;
    }
    auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(dev, "alcDevicePauseSOFT"));
    auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(dev, "alcDeviceResumeSOFT"));
    if (!pause || !resume) return;
    // Sources keep their playing state while the device is paused, so late_update does not take
    // them for finished.
    paused ? pause(dev) : resume(dev);
    // Recorded only once the device was told; after an early return the same request is tried
    // again.
    paused_ = paused;
}

std::vector<float> AudioSystem::render_samples(int frames) {
    if (output_ != Output::Loopback || frames <= 0) return {};
    // The size is in samples: 480 stereo frames need 960 floats.
    std::vector<float> out(static_cast<size_t>(frames) * channels_);
    // render_fn_ is set before open() can switch the output to Loopback, so the check above also
    // guarantees the pointer.
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_fn_)(static_cast<ALCdevice*>(device_), out.data(), frames);
    return out;
}

// A main camera whose object is inactive in the hierarchy is passed over in favour of the tag
// lookup.
SceneObject* AudioSystem::listener_object(const Engine& engine) {
    // The camera the player looks through is the one they hear from.
    if (Camera* c = Camera::main(); c && c->object().active_in_hierarchy()) return &c->object();
    return engine.find_with_tag("MainCamera");
}

void AudioSystem::render() {
    Engine* e = Engine::current_or_null();
    if (!e) return;
    // With no object to follow, the listener stays at its last pose.
    if (SceneObject* o = listener_object(*e)) {
        const Transform& t = o->transform();
        AudioListener::set_pose(t.position(), t.rotation());
    }
}

}  // namespace engine
