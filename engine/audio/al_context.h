#pragma once
// What the audio files share about the OpenAL context: whether one is current, and the hand-back of
// every AL object before the device that made them closes. Internal to engine/audio.

namespace engine::al_context {

// An AudioSystem has a device open and its context current.
bool active();
// Changes whenever a context opens or closes; AL names made under another generation are dead.
unsigned generation();
inline bool live(unsigned made_in) { return made_in != 0 && active() && made_in == generation(); }

// Deletes the AL sources of every audio source (they keep their state) / the buffers of every clip.
void release_sources();
void release_buffers();

}  // namespace engine::al_context
