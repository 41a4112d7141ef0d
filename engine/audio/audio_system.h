#pragma once
// The audio device: opens OpenAL Soft, owns its context, applies the listener's volume and keeps the
// listener on the scene's camera. Without a device (headless runs, or no output to be had) sources
// and the listener still keep their state and nothing is heard. Tests open OpenAL Soft's loopback
// device and mix samples on request to measure what would be heard.

#include <memory>
#include <vector>

#include "engine/core/subsystem.h"

namespace engine {

class SceneObject;
class Engine;

class AudioSystem final : public Subsystem {
public:
    enum class Output { None, Device, Loopback };

    // The default output device; when none can be opened, one log line says so and it runs silent.
    static std::unique_ptr<AudioSystem> with_device();
    static std::unique_ptr<AudioSystem> without_device();
    // A loopback device that plays nothing by itself: render_samples mixes the next frames.
    // `channels` is 1 or 2. Falls back to no device (with a log line) when it cannot be opened.
    static std::unique_ptr<AudioSystem> loopback(int sample_rate = 48000, int channels = 1);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Output output() const { return output_; }
    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }

    // Stops and restarts the output device as a whole (the phone's app going to the background and
    // back): nothing is mixed meanwhile and every source carries on where it was. Nothing happens
    // without a playback device.
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // Loopback only: mixes `frames` frames of everything that plays, interleaved float samples
    // (channels() per frame). Empty for any other output.
    std::vector<float> render_samples(int frames);

    // The object the listener sits on: the main camera (Camera::main), else the first active object
    // tagged "MainCamera"; nullptr when there is none.
    static SceneObject* listener_object(const Engine& engine);

    void render() override;

private:
    AudioSystem() = default;
    bool open(void* device, bool loopback);
    void close();

    Output output_ = Output::None;
    void* device_ = nullptr;
    void* context_ = nullptr;
    int sample_rate_ = 0;
    int channels_ = 0;
    void* render_fn_ = nullptr;
    bool paused_ = false;
};

}  // namespace engine
