// sfx_synth: synthesises every sound of the game into OUT_DIR (normally build/<preset>/content/sounds).
// The output is the same on every run: all randomness comes from fixed seeds.
//
//   sfx_synth OUT_DIR
//
// Files (16-bit PCM WAV, 44100 Hz mono), as scenes refer to them ("sounds/engine_idle.wav"):
//
//   engine_idle.wav            engine layer at idle, loops        (bike IdleEngine)
//   engine_low.wav             engine layer low revs, loops       (bike LowEngine)
//   engine_high.wav            engine layer high revs, loops      (bike HighEngine)
//   gear.wav                   gear change click                  (bike switchGear)
//   impact.wav                 crash thud                         (bike lowCrash)
//   nitro.wav                  boost roar, loops                  (bike nitro)
//   skid.wav                   tyre skid, loops                   (surface brakeSound)
//   gravel.wav                 gravel roll, loops                 (surface groundSound)
//   click.wav                  interface click
//   music.wav                  background music, 32 s, loops
//
// One clip for each clip field of the sound manager, named after the field:
//
//   buttonClickSound.wav       button click (the same sound as click.wav)
//   buttonOneSound.wav         countdown "one": the high go beep
//   buttonTwoSound.wav         countdown "two" beep
//   buttonThreeSound.wav       countdown "three" beep
//   buttonWhooshSound.wav      panel whoosh
//   buttonWrongWaySound.wav    wrong-way buzzer
//   buttonStatAnimationSound.wav  rising ticks while a rating bar fills
//   buttonNosPickUpSound.wav   boost pick-up chime
//
// Further interface sounds for screens that want them:
//
//   back.wav                   back / close
//   level_select.wav           level chosen
//   purchase.wav               cash spent in the store
//   fail.wav                   level failed
//   complete.wav               level complete fanfare
//
// Looping clips hold a whole number of cycles of every periodic part and are rendered circularly
// (a note or pulse that runs past the end continues at the start), so the loop point is seamless.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

using Buffer = std::vector<double>;

// A small fixed generator so that every run and every platform gives the same noise.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0..1
    double noise() { return uniform() * 2 - 1; }                      // -1..1

private:
    uint32_t s_;
};

int samples_for(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Adds `fn(t)` for t in [0, duration) at `start` seconds; circular wraps past the end to the start.
void add(Buffer& out, double start, double duration, bool circular, const std::function<double(double)>& fn) {
    const int n = static_cast<int>(out.size());
    const int first = samples_for(start);
    const int count = samples_for(duration);
    for (int i = 0; i < count; ++i) {
        int idx = first + i;
        if (circular) {
            idx %= n;
            if (idx < 0) idx += n;
        } else if (idx < 0 || idx >= n) {
            continue;
        }
        out[idx] += fn(static_cast<double>(i) / kRate);
    }
}

void normalise(Buffer& b, double peak) {
    double m = 0;
    for (double v : b) m = std::max(m, std::abs(v));
    if (m > 0)
        for (double& v : b) v *= peak / m;
}

// Short fades so that one-shots start and end at rest.
void fade_edges(Buffer& b, double in_s, double out_s) {
    const int n = static_cast<int>(b.size());
    const int fi = std::min(n, samples_for(in_s)), fo = std::min(n, samples_for(out_s));
    for (int i = 0; i < fi; ++i) b[i] *= static_cast<double>(i) / fi;
    for (int i = 0; i < fo; ++i) b[n - 1 - i] *= static_cast<double>(i) / fo;
}

// One-pole low-pass run around the buffer twice so that its state at the loop point is settled.
void lowpass(Buffer& b, double cutoff_hz, bool circular) {
    const double a = 1 - std::exp(-kTau * cutoff_hz / kRate);
    double y = 0;
    const int passes = circular ? 2 : 1;
    for (int p = 0; p < passes; ++p)
        for (double& v : b) {
            y += a * (v - y);
            if (p == passes - 1) v = y;
        }
}

void highpass(Buffer& b, double cutoff_hz, bool circular) {
    Buffer low = b;
    lowpass(low, cutoff_hz, circular);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

// Two-pole resonant band-pass (state-variable filter), circular like lowpass.
void bandpass(Buffer& b, const std::function<double(int)>& centre_hz, double q, bool circular) {
    double low = 0, band = 0;
    const int passes = circular ? 2 : 1;
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < b.size(); ++i) {
            const double f = 2 * std::sin(kPi * std::min(centre_hz(static_cast<int>(i)), kRate / 6.0) / kRate);
            const double high = b[i] - low - band / q;
            band += f * high;
            low += f * band;
            if (p == passes - 1) b[i] = band;
        }
}

Buffer noise(int n, uint32_t seed) {
    Rng r(seed);
    Buffer b(n);
    for (double& v : b) v = r.noise();
    return b;
}

bool write_wav(const std::filesystem::path& file, const Buffer& b) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "sfx_synth: cannot write %s: %s\n", file.string().c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<short> pcm(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767));
    const sf_count_t written = sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    return written == static_cast<sf_count_t>(pcm.size());
}

// --- engine layers -----------------------------------------------------------------------------------

// A single-cylinder thump: every firing is an exhaust pulse (a hard low knock with a resonant
// ring of the pipe and a breath of noise) on top of the harmonics of the firing rate. The firing
// rate fits a whole number of times into the loop. Harmonics stop well below what a pitch of 3
// would fold back. `bright` (0..1) flattens the harmonic fall-off and raises the pipe ring: the
// layers for higher revs rasp more.
Buffer engine_layer(double seconds, double firing_hz, double pipe_hz, double roughness, double bright,
                    uint32_t seed) {
    const int n = samples_for(seconds);
    const int cycles = std::max(1, static_cast<int>(std::lround(firing_hz * seconds)));
    const double f0 = static_cast<double>(cycles) * kRate / n;  // exact: cycles per loop
    Buffer b(n, 0.0);

    // Harmonic body: strong low orders, falling off, odd ones a little louder (a blatty exhaust).
    Rng phase_rng(seed);
    const int max_h = std::max(4, static_cast<int>(5500.0 / (f0 * 3)));
    std::vector<double> amp(max_h + 1), phase(max_h + 1);
    for (int h = 1; h <= max_h; ++h) {
        amp[h] = (h % 2 ? 1.0 : 0.7) / std::pow(h, 1.3 - 0.5 * bright);
        phase[h] = phase_rng.uniform() * kTau;
    }
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int h = 1; h <= max_h; ++h) v += amp[h] * std::sin(kTau * h * f0 * t + phase[h]);
        b[i] = 0.55 * v;
    }

    // Firing pulses, each a little different; the pipe ring sits at a multiple of the firing rate
    // so that it is as periodic as the rest.
    Rng r(seed * 7919u + 13u);
    const double ring = std::max(2.0, std::round(pipe_hz / f0)) * f0;
    const double pulse_len = std::min(0.06, 3.0 / f0);
    const double tau_knock = 0.35 / f0, tau_ring = 0.9 / f0;
    for (int k = 0; k < cycles; ++k) {
        const double start = k / f0;
        const double a = 1.0 + roughness * r.noise();
        Rng grain(seed + 101u * static_cast<uint32_t>(k));
        add(b, start, pulse_len, true, [&](double t) {
            const double knock = std::exp(-t / tau_knock) * std::sin(kTau * f0 * 1.5 * t) * 1.2;
            const double pipe = std::exp(-t / tau_ring) * std::sin(kTau * ring * t) * (0.25 + 0.4 * bright);
            const double breath = std::exp(-t / (0.5 * tau_knock)) * grain.noise() * 0.25 * (0.5 + roughness);
            return a * (knock + pipe + breath);
        });
    }
    lowpass(b, 4200, true);
    highpass(b, 25, true);
    normalise(b, 0.8);
    return b;
}

// --- effects -------------------------------------------------------------------------------------------

Buffer gear_click() {
    Buffer b(samples_for(0.09), 0.0);
    Rng r(31);
    add(b, 0, 0.006, false, [&](double t) { return r.noise() * (1 - t / 0.006); });
    add(b, 0.002, 0.08, false, [](double t) {
        return std::exp(-t / 0.012) * (0.7 * std::sin(kTau * 2300 * t) + 0.4 * std::sin(kTau * 3710 * t));
    });
    add(b, 0.0, 0.05, false, [](double t) { return std::exp(-t / 0.01) * std::sin(kTau * 180 * t) * 0.8; });
    fade_edges(b, 0.0005, 0.01);
    normalise(b, 0.7);
    return b;
}

Buffer impact() {
    const double len = 0.7;
    Buffer b(samples_for(len), 0.0);
    add(b, 0, len, false, [](double t) {
        // A pitch drop from 130 Hz to 40 Hz: the phase is the integral of the falling frequency.
        const double phase = kTau * (40 * t + 90 * 0.05 * (1 - std::exp(-t / 0.05)));
        return std::exp(-t / 0.16) * std::sin(phase);
    });
    Buffer crash = noise(samples_for(len), 77);
    lowpass(crash, 2500, false);
    for (size_t i = 0; i < crash.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[i] += 0.9 * crash[i] * std::exp(-t / 0.09);
    }
    // A metallic rattle after the hit.
    add(b, 0.03, 0.4, false, [](double t) {
        return 0.15 * std::exp(-t / 0.1) * (std::sin(kTau * 1130 * t) + std::sin(kTau * 1720 * t + 1));
    });
    fade_edges(b, 0.001, 0.05);
    normalise(b, 0.9);
    return b;
}

// A steady rushing roar that the bike fades in and out; its band drifts with a period that fits the
// loop.
Buffer nitro_loop() {
    const double len = 2.0;
    const int n = samples_for(len);
    Buffer b = noise(n, 4242);
    bandpass(b, [n](int i) { return 1400 + 500 * std::sin(kTau * 2 * i / n); }, 1.2, true);
    Buffer rumble = noise(n, 99);
    lowpass(rumble, 180, true);
    normalise(rumble, 1);
    for (int i = 0; i < n; ++i) b[i] = b[i] * 3 + 0.6 * rumble[i];
    highpass(b, 40, true);
    normalise(b, 0.7);
    return b;
}

Buffer skid_loop() {
    const double len = 1.5;
    const int n = samples_for(len);
    Buffer b(n, 0.0);
    // Squeal: a wavering tone whose vibrato completes whole cycles in the loop.
    const double base = std::round(920 * len) / len;
    const double vibrato_hz = 6 / len, depth_hz = 35;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double phase = kTau * (base * t + depth_hz / (kTau * vibrato_hz) * (1 - std::cos(kTau * vibrato_hz * t)));
        b[i] = 0.35 * std::sin(phase) + 0.12 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase);
    }
    Buffer hiss = noise(n, 555);
    bandpass(hiss, [](int) { return 2600.0; }, 0.8, true);
    for (int i = 0; i < n; ++i) b[i] += 0.8 * hiss[i];
    normalise(b, 0.7);
    return b;
}

Buffer gravel_loop() {
    const double len = 2.0;
    const int n = samples_for(len);
    Buffer b = noise(n, 8080);
    lowpass(b, 600, true);
    normalise(b, 0.5);
    // Stones: short bright ticks at random places, wrapping round the loop.
    Rng r(123);
    for (int k = 0; k < 170; ++k) {
        const double at = r.uniform() * len;
        const double amp = 0.2 + 0.5 * r.uniform();
        const double f = 1500 + 3000 * r.uniform();
        add(b, at, 0.015, true, [=](double t) { return amp * std::exp(-t / 0.003) * std::sin(kTau * f * t); });
    }
    highpass(b, 60, true);
    normalise(b, 0.6);
    return b;
}

// --- interface sounds --------------------------------------------------------------------------------

Buffer ui_click() {
    Buffer b(samples_for(0.05), 0.0);
    add(b, 0, 0.05, false, [](double t) {
        return std::exp(-t / 0.006) * (std::sin(kTau * 1750 * t) + 0.4 * std::sin(kTau * 3500 * t));
    });
    fade_edges(b, 0.0003, 0.005);
    normalise(b, 0.6);
    return b;
}

// A soft bell-like tone: a few partials with their own decays.
double bell(double t, double f, double decay) {
    return std::exp(-t / decay) * std::sin(kTau * f * t) + 0.35 * std::exp(-t / (decay * 0.5)) * std::sin(kTau * f * 2.01 * t) +
           0.15 * std::exp(-t / (decay * 0.3)) * std::sin(kTau * f * 3.02 * t);
}

Buffer beep(double f, double len) {
    Buffer b(samples_for(len), 0.0);
    add(b, 0, len, false, [=](double t) {
        const double env = std::min(1.0, t / 0.005) * (t < len * 0.7 ? 1.0 : std::max(0.0, (len - t) / (len * 0.3)));
        return env * (std::sin(kTau * f * t) + 0.2 * std::sin(kTau * 2 * f * t));
    });
    normalise(b, 0.6);
    return b;
}

Buffer whoosh(double len, bool rising) {
    const int n = samples_for(len);
    Buffer b = noise(n, rising ? 9001 : 9002);
    bandpass(b, [=](int i) {
        const double x = static_cast<double>(i) / n;
        return rising ? 400 + 2600 * x * x : 3000 - 2500 * x;
    }, 1.5, false);
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        b[i] *= std::sin(kPi * x) * std::sin(kPi * x);
    }
    normalise(b, 0.6);
    return b;
}

Buffer wrong_way() {
    Buffer b(samples_for(0.6), 0.0);
    auto buzz = [](double f, double len) {
        return [=](double t) {
            double v = 0;
            for (int h = 1; h <= 9; h += 2) v += std::sin(kTau * f * h * t) / h;  // square-ish
            return v * std::min(1.0, t / 0.005) * std::min(1.0, (len - t) / 0.02);
        };
    };
    add(b, 0.0, 0.25, false, buzz(440, 0.25));
    add(b, 0.3, 0.28, false, buzz(330, 0.28));
    lowpass(b, 3000, false);
    normalise(b, 0.55);
    return b;
}

Buffer stat_ticks() {
    Buffer b(samples_for(0.8), 0.0);
    for (int k = 0; k < 10; ++k) {
        const double f = 700 * std::pow(2.0, k / 12.0 * 1.5);
        add(b, k * 0.07, 0.06, false, [=](double t) { return std::exp(-t / 0.012) * std::sin(kTau * f * t); });
    }
    fade_edges(b, 0.0005, 0.02);
    normalise(b, 0.5);
    return b;
}

Buffer pickup_chime() {
    Buffer b(samples_for(0.9), 0.0);
    const double notes[] = {784, 988, 1175, 1568};  // G5 B5 D6 G6
    for (int k = 0; k < 4; ++k) add(b, k * 0.06, 0.7, false, [=](double t) { return bell(t, notes[k], 0.2); });
    fade_edges(b, 0.001, 0.05);
    normalise(b, 0.6);
    return b;
}

Buffer back_sound() {
    Buffer b(samples_for(0.12), 0.0);
    add(b, 0, 0.12, false, [](double t) {
        const double phase = kTau * (1400 * t - 0.5 * 5000 * t * t);  // falling blip
        return std::exp(-t / 0.03) * std::sin(phase);
    });
    fade_edges(b, 0.0005, 0.01);
    normalise(b, 0.55);
    return b;
}

Buffer level_select_sound() {
    Buffer b(samples_for(0.5), 0.0);
    add(b, 0.0, 0.45, false, [](double t) { return bell(t, 659, 0.12); });
    add(b, 0.08, 0.4, false, [](double t) { return bell(t, 988, 0.12); });
    fade_edges(b, 0.001, 0.03);
    normalise(b, 0.6);
    return b;
}

Buffer purchase_sound() {
    Buffer b(samples_for(0.8), 0.0);
    // Coins: two bright rings, then a register bell.
    add(b, 0.0, 0.3, false, [](double t) { return bell(t, 2093, 0.05); });
    add(b, 0.07, 0.3, false, [](double t) { return bell(t, 2637, 0.05); });
    add(b, 0.16, 0.6, false, [](double t) { return bell(t, 1568, 0.18) + 0.6 * bell(t, 2349, 0.15); });
    fade_edges(b, 0.001, 0.05);
    normalise(b, 0.6);
    return b;
}

double soft_tone(double t, double f, double len) {
    const double env = std::min(1.0, t / 0.02) * std::exp(-t / (len * 0.8)) * std::min(1.0, std::max(0.0, (len - t) / 0.05));
    return env * (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t) + 0.12 * std::sin(kTau * 3 * f * t));
}

Buffer fail_sound() {
    Buffer b(samples_for(1.4), 0.0);
    const double notes[] = {392, 370, 349, 294};  // sliding down
    const double lens[] = {0.25, 0.25, 0.25, 0.6};
    double at = 0;
    for (int k = 0; k < 4; ++k) {
        add(b, at, lens[k], false, [=](double t) { return soft_tone(t, notes[k], lens[k]); });
        at += k < 3 ? 0.24 : 0;
    }
    fade_edges(b, 0.001, 0.05);
    normalise(b, 0.6);
    return b;
}

Buffer complete_sound() {
    Buffer b(samples_for(1.6), 0.0);
    const double notes[] = {523, 659, 784, 1047};
    for (int k = 0; k < 3; ++k)
        add(b, k * 0.12, 0.2, false, [=](double t) { return soft_tone(t, notes[k], 0.2); });
    for (double f : {523.0, 659.0, 784.0, 1047.0})
        add(b, 0.36, 1.2, false, [=](double t) { return 0.6 * soft_tone(t, f, 1.2); });
    fade_edges(b, 0.001, 0.08);
    normalise(b, 0.65);
    return b;
}

// --- music ---------------------------------------------------------------------------------------------

double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// 16 bars at 120 beats a minute (32 s): C G Am F four times, with bass, a pad, a lead that enters
// in the second half of each round, and a simple beat. Every note that rings past the end continues
// at the start.
Buffer music() {
    const double beat = 0.5, bar = 4 * beat;
    const int bars = 16;
    const double len = bars * bar;
    Buffer b(samples_for(len), 0.0);

    const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};  // C G Am F
    const int roots[4] = {36, 43, 45, 41};

    // Pad: three voices, gently detuned, slow attack.
    for (int i = 0; i < bars; ++i) {
        const auto& c = chords[i % 4];
        for (int v = 0; v < 3; ++v) {
            const double f = midi_hz(c[v]);
            add(b, i * bar, bar + 0.3, true, [=](double t) {
                const double env = std::min(1.0, t / 0.3) * std::min(1.0, std::max(0.0, (bar + 0.3 - t) / 0.4));
                const double s = std::sin(kTau * f * t) + 0.6 * std::sin(kTau * f * 1.003 * t) +
                                 0.25 * std::sin(kTau * 2 * f * t) + 0.1 * std::sin(kTau * 3 * f * t);
                return 0.045 * env * s;
            });
        }
    }

    // Bass: root on the beat, octave on the off-beats, plucked.
    for (int i = 0; i < bars; ++i) {
        for (int e = 0; e < 8; ++e) {
            const int note = roots[i % 4] + ((e % 2) ? 12 : 0) + 12;
            const double f = midi_hz(note);
            add(b, i * bar + e * beat / 2, 0.3, true, [=](double t) {
                const double env = std::exp(-t / 0.12) * std::min(1.0, t / 0.004) * std::min(1.0, (0.3 - t) / 0.02);
                return 0.16 * env * (std::sin(kTau * f * t) + 0.5 * std::sin(kTau * 2 * f * t) + 0.2 * std::sin(kTau * 3 * f * t));
            });
        }
    }

    // Lead: a C major pentatonic tune over bars 3-4 and 7-8 of every 8-bar round, as eighth notes
    // (-1 a rest), with a soft square-ish tone and a little vibrato.
    const int tune_a[16] = {76, 79, 81, 79, 76, 74, 72, -1, 74, 76, 79, 76, 74, 72, 74, -1};
    const int tune_b[16] = {72, 74, 76, 79, 81, 84, 81, 79, 76, -1, 79, 76, 74, 72, 72, -1};
    for (int round = 0; round < 2; ++round) {
        for (int half = 0; half < 2; ++half) {
            const int* tune = half == 0 ? tune_a : tune_b;
            const double start = (round * 8 + half * 4 + 2) * bar;
            for (int k = 0; k < 16; ++k) {
                if (tune[k] < 0) continue;
                const double f = midi_hz(tune[k]);
                const double dur = beat * 0.95;
                add(b, start + k * beat, dur, true, [=](double t) {
                    const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.6) * std::min(1.0, (dur - t) / 0.04);
                    const double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.2);
                    const double p = kTau * f * vib * t;
                    return 0.07 * env * (std::sin(p) + 0.3 * std::sin(3 * p) + 0.12 * std::sin(5 * p));
                });
            }
        }
    }

    // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hat on the eighths.
    for (int i = 0; i < bars; ++i) {
        for (int q = 0; q < 4; ++q) {
            const double at = i * bar + q * beat;
            if (q % 2 == 0)
                add(b, at, 0.3, true, [](double t) {
                    const double phase = kTau * (50 * t + 110 * 0.03 * (1 - std::exp(-t / 0.03)));
                    return 0.45 * std::exp(-t / 0.11) * std::sin(phase);
                });
            else {
                Rng sn(static_cast<uint32_t>(1000 + i * 4 + q));
                add(b, at, 0.2, true, [sn](double t) mutable {
                    return 0.16 * std::exp(-t / 0.05) * sn.noise() + 0.1 * std::exp(-t / 0.03) * std::sin(kTau * 190 * t);
                });
            }
        }
        for (int e = 0; e < 8; ++e) {
            Rng hh(static_cast<uint32_t>(5000 + i * 8 + e));
            double prev = 0;
            const double amp = (e % 2) ? 0.035 : 0.05;
            add(b, i * bar + e * beat / 2, 0.05, true, [hh, prev, amp](double t) mutable {
                const double w = hh.noise();
                const double v = w - prev;  // crude high-pass: the bright part of the noise
                prev = w;
                return amp * std::exp(-t / 0.012) * v;
            });
        }
    }
    highpass(b, 30, true);
    normalise(b, 0.85);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sfx_synth OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sfx_synth: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }

    struct Output {
        const char* name;
        std::function<Buffer()> make;
    };
    const Output outputs[] = {
        {"engine_idle.wav", [] { return engine_layer(2.0, 24, 380, 0.25, 0.0, 1); }},
        {"engine_low.wav", [] { return engine_layer(2.0, 33, 460, 0.15, 0.4, 2); }},
        {"engine_high.wav", [] { return engine_layer(2.0, 46, 620, 0.08, 0.9, 3); }},
        {"gear.wav", gear_click},
        {"impact.wav", impact},
        {"nitro.wav", nitro_loop},
        {"skid.wav", skid_loop},
        {"gravel.wav", gravel_loop},
        {"click.wav", ui_click},
        {"buttonClickSound.wav", ui_click},
        {"buttonOneSound.wav", [] { return beep(1320, 0.45); }},
        {"buttonTwoSound.wav", [] { return beep(880, 0.25); }},
        {"buttonThreeSound.wav", [] { return beep(880, 0.25); }},
        {"buttonWhooshSound.wav", [] { return whoosh(0.45, true); }},
        {"buttonWrongWaySound.wav", wrong_way},
        {"buttonStatAnimationSound.wav", stat_ticks},
        {"buttonNosPickUpSound.wav", pickup_chime},
        {"back.wav", back_sound},
        {"level_select.wav", level_select_sound},
        {"purchase.wav", purchase_sound},
        {"fail.wav", fail_sound},
        {"complete.wav", complete_sound},
        {"music.wav", music},
    };
    for (const auto& o : outputs)
        if (!write_wav(dir / o.name, o.make())) return 1;
    return 0;
}
