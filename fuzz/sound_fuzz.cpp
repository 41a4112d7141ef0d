// Sound files (WAV, OGG): decoded as the game decodes them, played by a source.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    auto clip = engine::AudioClip::decode(fuzz::bytes(data, size), "fuzz.wav");
    if (!clip) return 0;
    auto e = fuzz::game_engine();
    auto& source = e->create_object("Speaker").add_component<engine::AudioSource>();
    source.set_clip(clip);
    source.set_pitch(2);
    source.Play();
    source.PlayOneShot(clip, 0.5f);
    fuzz::run(*e, 3);
    return 0;
}
