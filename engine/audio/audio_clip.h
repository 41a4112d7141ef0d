#pragma once
// Decoded sound: mono or stereo 16-bit samples, from WAV or OGG through libsndfile.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    static std::shared_ptr<AudioClip> load(const std::filesystem::path& file);  // logs and null on failure
    // The same from the bytes of a sound file in memory; `name` names it in the clip and the log.
    static std::shared_ptr<AudioClip> decode(std::string_view bytes, const std::string& name);
    static std::shared_ptr<AudioClip> from_samples(std::string name, std::vector<short> samples, int channels,
                                                   int sample_rate);
    ~AudioClip();

    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int channels() const { return channels_; }
    int frequency() const { return sample_rate_; }
    const std::vector<short>& samples() const { return samples_; }
    unsigned al_buffer() const;  // 0 without an audio device

private:
    friend void release_clip_buffer(const AudioClip&);
    std::string name_;
    std::vector<short> samples_;
    int channels_ = 1, sample_rate_ = 44100;
    mutable unsigned buffer_ = 0;
    mutable unsigned buffer_generation_ = 0;  // the AL context generation that made buffer_
};

}  // namespace engine
