// What the moving props cost a frame: 2,000 rotate_ props (a third turning, a third bobbing, a third
// gliding) in an engine frame, against the same transform work done in a plain loop.

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/common/mathf.h"
#include "game/props/rotate_.h"
#include "ratio_reporter.h"

namespace {

constexpr int kProps = 2000;
constexpr float kDt = 1.0f / 60.0f;

void BM_RotatePropsFrame(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    // The index modulo 3 picks the kind of motion, and the plain loop splits its transforms the
    // same way. The values set here reappear there as constants, so change both together.
    for (int i = 0; i < kProps; ++i) {
        auto& r = e.create_object(std::to_string(i)).add_component<game::rotate_>();
        r.obj_status = static_cast<game::rotate_::status>(i % 3);
        r.x = 10, r.y = 90, r.z = 5;
        r.center_val = 1, r.ping_pong_val = 2;
    }
    // One frame runs untimed before move_once_ is set, which keeps first-frame work out of the
    // measurement.
    e.frame(kDt);
    for (auto* r : e.find_objects_of_type<game::rotate_>()) r->move_once_ = true;
    for (auto _ : state) e.frame(kDt);
}
BENCHMARK(BM_RotatePropsFrame);

void BM_PlainTransformLoop(benchmark::State& state) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    e.reset_scene("Bench");
    std::vector<engine::Transform*> ts;
    for (int i = 0; i < kProps; ++i) ts.push_back(&e.create_object(std::to_string(i)).transform());
    double time = 0;
    for (auto _ : state) {
        // Time is summed by hand because this loop never runs an engine frame.
        time += kDt;
        for (size_t i = 0; i < ts.size(); ++i) {
            auto& t = *ts[i];
            if (i % 3 == 0) {
                // A turn of (10, 90, 5) / 60 a pass, so 1.5 about y.
                t.rotate(engine::Vec3(10, 90, 5) * kDt);
            } else {
                engine::Vec3 p = t.position();
                // Bobbing adds the centre, 1, to a ping-pong of length 2; gliding closes 1.2 / 60
                // = 2% of the remaining height each pass.
                p.y = i % 3 == 1 ? 1 + static_cast<float>(game::rotate_::ping_pong(time * 1.2, 2))
                                 : game::Lerp(p.y, 0, kDt * 1.2f);
                t.set_position(p);
            }
        }
        // Makes the compiler treat the written transforms as observed, so it cannot drop the
        // stores.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTransformLoop);

}  // namespace

int main(int argc, char** argv) {
    // Both names must match the registered benchmarks exactly, since an unknown name reads as 0
    // and its line is skipped. The goal is met at a ratio of 2.0 or less.
    return bench_support::run_with_ratios(
        argc, argv, {{"frame of 2,000 rotate_ props vs the same transform work in a loop", "BM_RotatePropsFrame",
                      "BM_PlainTransformLoop", 2.0}});
}
