/*
 * Decodes sound into 16-bit samples and lends them to OpenAL on demand. Files and memory blocks
 * are opened through libsndfile, pass through one block reader, and end in the same factory that
 * raw samples use, so the format checks there hold for all three. A clip gets its AL buffer the
 * first time a source asks for it under an open context. Clips holding a buffer are listed in a
 * process-wide set, which lets a closing device take the buffers back while the samples stay for a
 * later upload.
 */
#include "engine/audio/audio_clip.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/audio/al_context.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// Clips that hold an AL buffer, so that closing the device can take them back first.
std::set<const AudioClip*>& clips_with_buffers() {
    static std::set<const AudioClip*> clips;
    return clips;
}
}  // namespace

// Forgets the buffer in every case but calls OpenAL only while the context that made it is still
// current: a number from an earlier context could now name another clip's buffer.
void release_clip_buffer(const AudioClip& c) {
    if (c.buffer_ && al_context::live(c.buffer_generation_)) {
        ALuint b = c.buffer_;
        alDeleteBuffers(1, &b);
    }
    c.buffer_ = 0;
    c.buffer_generation_ = 0;
    clips_with_buffers().erase(&c);
}

void al_context::release_buffers() {
    // Iterate over a copy: release_clip_buffer erases each clip from the set, which would
    // invalidate the loop's iterator.
    auto clips = clips_with_buffers();
    for (auto* c : clips) release_clip_buffer(*c);
}

namespace {

// Reads what `f` holds in blocks up to the end rather than trusting the header's frame count, and
// refuses what no game sound needs: a damaged header must not make us allocate without bound.
std::shared_ptr<AudioClip> read_clip(SNDFILE* f, const SF_INFO& info, const std::string& where, std::string name) {
    // Takes ownership of `f`, so each way out has to close it.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0) {
        sf_close(f);
        log::error(where + " must hold mono or stereo samples (it has " + std::to_string(info.channels) +
                   " channels, " + std::to_string(static_cast<long long>(info.frames)) + " frames)");
        return nullptr;
    }
    constexpr sf_count_t kBlock = 16384;
    // At 44100 Hz this is 52,920,000 frames. The test below follows each full block, so at most
    // one block is held beyond it.
    const sf_count_t max_frames = static_cast<sf_count_t>(info.samplerate) * 60 * 20;
    std::vector<short> samples;
    for (;;) {
        const size_t at = samples.size();
        // libsndfile counts frames, the vector counts single samples. A stereo file of 20000
        // frames grows to 32768 samples, then by the remaining 3616 frames to 40000, and that
        // short read ends the loop.
        samples.resize(at + static_cast<size_t>(kBlock) * info.channels);
        const sf_count_t got = sf_readf_short(f, samples.data() + at, kBlock);
        // A negative count becomes 0, so the vector falls back to what was read before.
        samples.resize(at + static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
        if (got < kBlock) break;
        if (static_cast<sf_count_t>(samples.size() / info.channels) > max_frames) {
            sf_close(f);
            log::error(where + " is longer than 20 minutes");
            return nullptr;
        }
    }
    sf_close(f);
    if (samples.empty()) {
        log::error(where + " holds no readable samples");
        return nullptr;
    }
    return AudioClip::from_samples(std::move(name), std::move(samples), info.channels, info.samplerate);
}

// libsndfile's reads from a block of memory.
struct MemoryFile {
    std::string_view bytes;
    sf_count_t at = 0;
};
SF_VIRTUAL_IO memory_io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* m) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(m)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* m) {
        auto* f = static_cast<MemoryFile*>(m);
        const sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
        const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
        // Bounding the offset first keeps base + offset from overflowing. A refused seek leaves
        // the position alone: at 40 of 100 bytes, moving by -50 returns -1 and stays at 40.
        if (offset > size || offset < -size) return sf_count_t{-1};
        const sf_count_t to = base + offset;
        if (to < 0 || to > size) return sf_count_t{-1};
        return f->at = to;
    };
    io.read = [](void* ptr, sf_count_t count, void* m) {
        auto* f = static_cast<MemoryFile*>(m);
        // Seek and read both keep `at` within 0..size, so the upper bound is never negative. At 90
        // of 100 bytes a request for 16 yields 10, and at the end 0.
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(f->bytes.size()) - f->at);
        std::memcpy(ptr, f->bytes.data() + f->at, static_cast<size_t>(n));
        f->at += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void* m) { return static_cast<MemoryFile*>(m)->at; };
    return io;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::load(const std::filesystem::path& file) {
    const std::string where = "audio clip '" + file.string() + "'";
    SF_INFO info{};
    SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!f) {
        log::error(where + " is not a sound file that can be read: " + sf_strerror(nullptr));
        return nullptr;
    }
    return read_clip(f, info, where, file.filename().string());
}

std::shared_ptr<AudioClip> AudioClip::decode(std::string_view bytes, const std::string& name) {
    const std::string where = "audio clip '" + name + "'";
    // `memory` and `io` must outlive the open handle; read_clip closes it before they go out of
    // scope.
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io = memory_io();
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!f) {
        log::error(where + " is not a sound file that can be read: " + sf_strerror(nullptr));
        return nullptr;
    }
    return read_clip(f, info, where, name);
}

std::shared_ptr<AudioClip> AudioClip::from_samples(std::string name, std::vector<short> samples, int channels,
                                                   int sample_rate) {
    // The channel test comes first, so the remainder never divides by zero. An empty vector passes
    // and makes a clip of length 0.
    if (channels < 1 || channels > 2 || sample_rate <= 0 || samples.size() % channels != 0) {
        log::error("audio clip '" + name + "': samples must be whole mono or stereo frames at a positive rate");
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->samples_ = std::move(samples);
    c->channels_ = channels;
    c->sample_rate_ = sample_rate;
    return c;
}

// Also takes the clip out of the set, which would otherwise keep a dangling pointer.
AudioClip::~AudioClip() { release_clip_buffer(*this); }

// 88200 stereo samples are 44100 frames, which at 44100 Hz last 1 second.
float AudioClip::length() const {
    return static_cast<float>(static_cast<double>(samples_.size() / channels_) / sample_rate_);
}

unsigned AudioClip::al_buffer() const {
    if (!al_context::active()) return 0;
    if (al_context::live(buffer_generation_)) return buffer_;
    // OpenAL keeps an error until it is read; clearing it here makes the check below speak for
    // this upload alone.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples_.data(),
                 static_cast<ALsizei>(samples_.size() * sizeof(short)), sample_rate_);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        if (b) alDeleteBuffers(1, &b);
        log::error("audio clip '" + name_ + "' could not be handed to the audio device (AL error " +
                   std::to_string(err) + ")");
        return 0;
    }
    buffer_ = b;
    buffer_generation_ = al_context::generation();
    // Only a successful upload is listed; after a failure buffer_ stays 0 and the next call tries
    // again.
    clips_with_buffers().insert(this);
    return buffer_;
}

}  // namespace engine
