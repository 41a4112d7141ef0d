// The cost of mixing: one second of sound from the 16 looping sources of a busy level (engine layers,
// wheels, boost, music) through OpenAL Soft's loopback device, against one second of a single source.
// The table's time for BM_Mix16 is the CPU time a real second of game sound takes.

#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "ratio_reporter.h"

namespace {

constexpr int kRate = 48000;

std::shared_ptr<engine::AudioClip> tone(float hz) {
    std::vector<short> s(44100);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<short>(8000 * std::sin(2 * M_PI * hz * i / 44100));
    return engine::AudioClip::from_samples("tone", std::move(s), 1, 44100);
}

void mix(benchmark::State& state, int sources) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    auto& sys = static_cast<engine::AudioSystem&>(e.add_subsystem(engine::AudioSystem::loopback(kRate, 2)));
    for (int i = 0; i < sources; ++i) {
        auto& obj = e.create_object(std::to_string(i));
        obj.transform().set_position({float(i), 0, float(i % 3)});
        auto& src = obj.add_component<engine::AudioSource>();
        src.set_clip(tone(100.0f + 37 * i));
        src.loop = true;
        src.spatialBlend = i % 2 ? 1.0f : 0.0f;
        src.set_pitch(1.0f + 0.1f * (i % 5));
        src.Play();
    }
    e.frame(1.0f / 60);
    for (auto _ : state) {
        auto out = sys.render_samples(kRate);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Mix16(benchmark::State& state) { mix(state, 16); }
void BM_Mix1(benchmark::State& state) { mix(state, 1); }
BENCHMARK(BM_Mix16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(argc, argv,
                                          {{"mix 1 s of 16 sources vs 1 s of one source", "BM_Mix16", "BM_Mix1", 0}});
}
