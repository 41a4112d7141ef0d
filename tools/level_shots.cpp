// level_shots: rides a level with the autopilot in a window and saves what the follow camera shows
// as the ride starts, shortly after every checkpoint and just before the finish, at a chosen graphics
// quality. For whoever builds or changes a course: look at every picture. It also says what the
// frames cost on this machine's renderer (draw calls, triangles, milliseconds).
//
//   DISPLAY=:57 build/release/tools/level_shots --scene Level3 --quality 0 --out /tmp/shots
//
// Options: --scene NAME (required), --quality 0..5 (default 5), --vehicle N, --out DIR (default "."),
// --after SECONDS after a checkpoint (default 0.6), --limit SECONDS of level time (default 300),
// --data DIR. Exit 0 when the autopilot finished the level.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/quality.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "game/level/game_manager.h"
#include "game/vehicle/bike_control.h"

namespace {

struct Shot {
    int frame;
    std::string label;
};

std::string point_label(const engine::Transform* t) {
    if (!t) return "none";
    const engine::Transform* named = t->object().name() == "Marker" && t->parent() ? t->parent() : t;
    return named->object().name();
}

int usage() {
    std::fprintf(stderr,
                 "usage: level_shots --scene NAME [--quality 0..5] [--vehicle N] [--out DIR] [--after S] [--limit S] "
                 "[--data DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    options.fps = 60;
    options.autopilot = true;
    options.host = "none";
    int quality = 5;
    std::filesystem::path out = ".";
    float after = 0.6f, limit = 300;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        ++i;
        if (!std::strcmp(a, "--scene")) options.scene = v;
        else if (!std::strcmp(a, "--quality")) quality = std::atoi(v);
        else if (!std::strcmp(a, "--vehicle")) options.vehicle = std::atoi(v);
        else if (!std::strcmp(a, "--out")) out = v;
        else if (!std::strcmp(a, "--after")) after = static_cast<float>(std::atof(v));
        else if (!std::strcmp(a, "--limit")) limit = static_cast<float>(std::atof(v));
        else if (!std::strcmp(a, "--data")) options.data = v;
        else return usage();
    }
    if (options.scene.empty() || !engine::Quality::set_level(quality)) return usage();
    std::filesystem::create_directories(out);

    engine::Engine e;
    app::Running running;
    // The player's key and controller mapping would change what the rider's inputs do, and nothing
    // of a ride made for pictures belongs in their settings: the defaults, kept for the run only.
    app::Platform platform;
    platform.keep_settings = false;
    if (auto status = app::start_game(e, options, running, platform)) return *status;
    engine::Window* window = e.subsystem<engine::Window>();
    engine::Renderer* renderer = e.subsystem<engine::Renderer>();
    if (!window || !renderer) {
        std::fprintf(stderr, "level_shots: no window to draw in (is DISPLAY set?)\n");
        return 1;
    }
    window->set_vsync(false);

    const float dt = 1.0f / *options.fps;
    const engine::Transform* last_spawn = nullptr;
    const engine::Transform* last_reposition = nullptr;
    std::vector<Shot> pending{{static_cast<int>(2.5f / dt), "start"}};
    int shots = 0, finished_at = -1;
    double frame_ms = 0;
    int timed_frames = 0;
    for (int frame = 0; frame < static_cast<int>(limit / dt); ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        e.frame(dt);
        if (frame > 60) {
            frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++timed_frames;
        }
        game::Game_Manager* gm = game::Game_Manager::instance.get();
        game::BikeControl* bike = nullptr;
        if (gm)
            if (auto* car = gm->current_car.get()) bike = car->get_component<game::BikeControl>();
        if (bike) {
            const int when = frame + static_cast<int>(after / dt);
            if (bike->spawn_point.get() != last_spawn) {
                last_spawn = bike->spawn_point.get();
                if (frame > 10) pending.push_back({when, point_label(last_spawn)});
            }
            if (bike->reposition_point.get() != last_reposition) {
                last_reposition = bike->reposition_point.get();
                if (frame > 10) pending.push_back({when, point_label(last_reposition)});
            }
        }
        if (gm && finished_at < 0 && gm->current_Status == game::GameStatus::Halt && gm->completeDialogue &&
            gm->completeDialogue->active_self()) {
            finished_at = frame;
            pending.push_back({frame + 1, "finish"});
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->frame != frame) {
                ++it;
                continue;
            }
            char name[256];
            std::snprintf(name, sizeof name, "%s-q%d-%02d-%s.png", options.scene.c_str(), quality, shots++,
                          it->label.c_str());
            const auto& s = renderer->stats();
            std::printf("%6.1f s  %-40s %4d draws %8lld triangles %6.1f ms a frame so far\n", frame * dt, name,
                        s.draw_calls, s.triangles, timed_frames ? frame_ms / timed_frames : 0.0);
            window->request_screenshot((out / name).string());
            it = pending.erase(it);
        }
        if (finished_at >= 0 && frame > finished_at + 30) break;
    }
    std::printf("%s at quality %d: %s; %.1f ms a frame on average\n", options.scene.c_str(), quality,
                finished_at >= 0 ? "finished" : "not finished", timed_frames ? frame_ms / timed_frames : 0.0);
    app::finish_trace(running);
    return finished_at >= 0 ? 0 : 1;
}
