// Frames per second of a course of 2,000 static boxes under a shadowed sun at 1280x720, in a real
// window on a virtual display rendered by Mesa's software rasteriser (LP_NUM_THREADS=2 unless set):
// batched at every quality level, unbatched at 0, 3 and 5. Draw calls are reported beside each, and
// the CPU a frame takes over all threads, which does not depend on how busy the machine is.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/quality.h"
#include "engine/core/scene_object.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batching.h"
#include "ratio_reporter.h"
#include "support/virtual_display.h"

namespace {

using namespace engine;

constexpr int kBoxes = 2000;

struct Course {
    testing_support::VirtualDisplay display{1280, 720};
    std::unique_ptr<Engine> engine;
    Window* window = nullptr;
    SceneObject* root = nullptr;

    explicit Course(bool batched, int boxes = kBoxes) {
        log::set_stderr_enabled(false);
        engine = std::make_unique<Engine>();
        engine->reset_scene("Bench");
        auto w = Window::open(*engine, "render bench", 1280, 720);
        if (!w) return;
        window = w.get();
        window->set_vsync(false);
        engine->add_subsystem(std::move(w));
        engine->add_subsystem(std::make_unique<Renderer>(*window));

        SceneObject& sun = engine->create_object("Sun");
        sun.transform().set_euler_angles({50, -30, 0});
        auto& l = sun.add_component<Light>();
        l.type = LightType::Directional;
        l.color = {1, 0.95f, 0.85f, 1};
        l.shadows = true;

        SceneObject& ground = engine->create_object("Ground");
        ground.transform().set_position({0, 0, 400});
        ground.transform().set_local_scale({60, 1, 100});
        auto& g = ground.add_component<MeshRenderer>();
        g.mesh = "plane";
        g.color = {0.35f, 0.6f, 0.3f, 1};
        g.is_static = true;

        SceneObject& cam = engine->create_object("Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 4, -10});
        cam.transform().look_at(Vec3(0, 1, 30));
        cam.add_component<Camera>();

        // A winding course: blocks, walls and steps either side of a line 1 km long.
        root = &engine->create_object("Course");
        const Color colours[] = {{0.9f, 0.3f, 0.2f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.95f, 0.85f, 0.3f, 1}, {0.7f, 0.7f, 0.75f, 1}};
        unsigned seed = 7;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < boxes; ++i) {
            float z = i * 0.5f;
            float centre = 12 * std::sin(z / 60.0f);
            float x = centre + (rnd() - 0.5f) * 30;
            Vec3 size{0.5f + rnd() * 2, 0.4f + rnd() * 2.5f, 0.5f + rnd() * 2};
            SceneObject& b = engine->create_object("Block", &root->transform());
            b.transform().set_position({x, size.y * 0.5f, z});
            b.transform().set_euler_angles({0, rnd() * 90, 0});
            b.transform().set_local_scale(size);
            auto& mr = b.add_component<MeshRenderer>();
            mr.color = colours[i % 4];
            mr.is_static = true;
        }
        if (batched) combine_static_meshes(*root);
        engine->run_frames(3);
    }
};

void run(benchmark::State& state, bool batched, int quality, int boxes = kBoxes) {
    setenv("LP_NUM_THREADS", "2", 0);
    Quality::set_level(quality);
    Course course(batched, boxes);
    if (!course.window) {
        state.SkipWithError("no window (Xvfb and Mesa are needed)");
        return;
    }
    auto process_cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec * 1e-9;
    };
    const double cpu_before = process_cpu();
    for (auto _ : state) course.engine->frame(1.0f / 60);
    const double cpu_per_frame = (process_cpu() - cpu_before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    const auto& s = Renderer::current()->stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["shadow_calls"] = s.shadow_draw_calls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    // CPU of every thread (the game's and the rasteriser's) a frame; on a busy machine the frame rate
    // falls with the share of the cores it gets, this does not. Two free cores give about 2 / cpu fps.
    state.counters["cpu_ms"] = cpu_per_frame * 1000;
    state.counters["fps_2_cores"] = cpu_per_frame > 0 ? 2.0 / cpu_per_frame : 0;
    Quality::set_level(5);
}

// What showing a frame costs by itself: clear and present, no renderer.
void BM_PresentOnly(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    testing_support::VirtualDisplay display{1280, 720};
    log::set_stderr_enabled(false);
    Engine e;
    e.reset_scene("Bench");
    auto w = Window::open(e, "render bench", 1280, 720);
    if (!w) {
        state.SkipWithError("no window (Xvfb and Mesa are needed)");
        return;
    }
    w->set_vsync(false);
    e.add_subsystem(std::move(w));
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();

// The floor: sky, ground and the sun, no blocks.
void BM_EmptyCourse(benchmark::State& state) { run(state, true, static_cast<int>(state.range(0)), 0); }
// At quality levels 0, 3 and 5 (the default).
void BM_CourseUnbatched(benchmark::State& state) { run(state, false, static_cast<int>(state.range(0))); }
void BM_CourseBatched(benchmark::State& state) { run(state, true, static_cast<int>(state.range(0))); }

BENCHMARK(BM_EmptyCourse)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();
BENCHMARK(BM_CourseUnbatched)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CourseBatched)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv,
        {{"2,000 boxes at quality 0: batched vs unbatched", "BM_CourseBatched/0/min_time:2.000/real_time",
          "BM_CourseUnbatched/0/min_time:2.000/real_time", 0},
         {"2,000 boxes at quality 3: batched vs unbatched", "BM_CourseBatched/3/min_time:2.000/real_time",
          "BM_CourseUnbatched/3/min_time:2.000/real_time", 0},
         {"2,000 boxes at quality 5: batched vs unbatched", "BM_CourseBatched/5/min_time:2.000/real_time",
          "BM_CourseUnbatched/5/min_time:2.000/real_time", 0}});
}
