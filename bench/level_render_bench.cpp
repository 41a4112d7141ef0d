// Every shipped level, riding, against one plain full-screen lit layer: both drawn in the same process
// into a real 1280x720 window on a virtual display by Mesa's software rasteriser (LP_NUM_THREADS=2
// unless set), so that their ratio does not depend on how busy the machine is. The level runs as the
// game does (its store's quality, the HUD, the bike ridden by the autopilot with the window's vsync
// off), its 3D pass at the preset's fixed render scale; the layer is a 40-line GL program shading one
// full-screen quad with a sun, ambient light and fog. Time is CPU of every thread a frame, the frame
// finished (glFinish) and presented.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/subsystem.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "ratio_reporter.h"
#include "support/shipped_levels.h"
#include "support/virtual_display.h"

namespace {

double process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A display the size a 1280x720 window fits in (80% of it), and settings of our own.
void prepare_display() {
    static testing_support::VirtualDisplay display{1600, 900};
    static const std::string config = [] {
        auto dir = std::filesystem::temp_directory_path() / ("level_render_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    engine::log::set_stderr_enabled(false);
}

const char* kLayerVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
out vec3 v_world;
out vec3 v_normal;
void main() {
    v_world = vec3(a_position.x * 20.0, 0.0, 10.0 + a_position.y * 10.0);
    v_normal = normalize(vec3(a_position * 0.1, 1.0));
    gl_Position = vec4(a_position, 0.5, 1.0);
}
)";

const char* kLayerFragment = R"(#version 330 core
precision highp float;
in vec3 v_world;
in vec3 v_normal;
uniform vec3 u_sun_dir;
uniform vec3 u_camera;
out vec4 o_color;
void main() {
    vec3 albedo = vec3(0.35, 0.36, 0.38);
    vec3 n = normalize(v_normal);
    float sun = max(dot(n, u_sun_dir), 0.0);
    vec3 light = mix(vec3(0.09, 0.07, 0.05), vec3(0.18, 0.23, 0.34), n.y * 0.5 + 0.5) + vec3(1.1) * sun;
    vec3 c = albedo * albedo * light;
    float f = 0.009 * length(v_world - u_camera);
    c = mix(c, vec3(0.74, 0.75, 0.71), 1.0 - exp(-f * f));
    o_color = vec4(sqrt(c), 1.0);
}
)";

GLuint shader(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

void BM_FullScreenLitLayer(benchmark::State& state) {
    prepare_display();
    engine::Engine e;
    auto window = engine::Window::open(e, engine::WindowOptions{.title = "layer", .width = 1280, .height = 720});
    if (!window) {
        state.SkipWithError("no window (Xvfb and Mesa are needed)");
        return;
    }
    window->set_vsync(false);
    GLuint program = glCreateProgram();
    GLuint vs = shader(GL_VERTEX_SHADER, kLayerVertex), fs = shader(GL_FRAGMENT_SHADER, kLayerFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glUseProgram(program);
    glUniform3f(glGetUniformLocation(program, "u_sun_dir"), 0.3f, 0.8f, 0.5f);
    glUniform3f(glGetUniformLocation(program, "u_camera"), 0, 2, -5);
    glViewport(0, 0, 1280, 720);
    glEnable(GL_DEPTH_TEST);
    const bool layer = state.range(0) != 0;
    for (auto _ : state) {
        const double before = process_cpu();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (layer) glDrawArrays(GL_TRIANGLES, 0, 6);
        glFinish();
        window->present();
        state.SetIterationTime(process_cpu() - before);
    }
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(program);
}
// 1: the layer; 0: the clear and the present alone, what every frame costs before it draws anything.
BENCHMARK(BM_FullScreenLitLayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

struct Attentive final : engine::Subsystem {
    engine::Engine& engine;
    explicit Attentive(engine::Engine& e) : engine(e) {}
    void before_update() override {
        if (engine.input().focus_lost()) engine.input().begin_frame();
    }
};

// A level as the game runs it, ridden along its course line from the start: two seconds to get going,
// then the frames measured.
void BM_Level(benchmark::State& state, const std::string& scene) {
    prepare_display();
    engine::Engine e;
    app::Options options;
    options.scene = scene;
    options.no_vsync = true;
    options.host = "none";
    options.autopilot = true;  // rides the course line, as a player would
    options.frames = 1;  // a run that ends: no display would be no error, only no picture
    options.data = MOTO_GENERATED_CONTENT;
    app::Running running;
    if (app::start_game(e, options, running)) {
        state.SkipWithError("the level did not start");
        return;
    }
    auto* renderer = e.subsystem<engine::Renderer>();
    if (!renderer) {
        state.SkipWithError("no window (Xvfb and Mesa are needed)");
        return;
    }
    renderer->set_dynamic_resolution(false);
    // A virtual display has no window manager to keep the window's focus, and a level pauses when
    // its window loses it: the frame's input is cleared again before the level looks at it.
    e.add_subsystem(std::make_unique<Attentive>(e));
    e.run_frames(120);
    if (engine::Engine::current().time_scale() == 0) {
        state.SkipWithError("the level paused");
        return;
    }
    for (auto _ : state) {
        const double before = process_cpu();
        e.frame(1.0f / 60);
        glFinish();
        state.SetIterationTime(process_cpu() - before);
    }
    if (e.time_scale() == 0) state.SkipWithError("the level paused while measured");
    state.counters["render_scale"] = renderer->stats().render_scale;
    state.counters["draw_calls"] = renderer->stats().draw_calls;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench_support::Ratio> ratios;
    for (const std::string& level : testing_support::shipped_levels()) {
        benchmark::RegisterBenchmark(("BM_Level/" + level).c_str(), [level](benchmark::State& s) { BM_Level(s, level); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3)
            ->UseManualTime();
        ratios.push_back({level + " riding vs one full-screen lit layer", "BM_Level/" + level + "/min_time:3.000/manual_time",
                          "BM_FullScreenLitLayer/1/min_time:2.000/manual_time", 1.5});
    }
    return bench_support::run_with_ratios(argc, argv, ratios);
}
