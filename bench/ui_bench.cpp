// The widget system's cost per frame: a level-sized scene (5,000 plain objects) with a HUD canvas of
// 200 buttons under a held pointer, against the same frame without the widget system.

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "ratio_reporter.h"

namespace {

// Builds the same objects and components whether or not the widget system is present, so the two
// benchmarks differ by the system alone.
void build(engine::Engine& e) {
    e.reset_scene("Bench");
    for (int i = 0; i < 5000; ++i) e.create_object("Prop" + std::to_string(i));
    auto& canvas = e.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    for (int i = 0; i < 20; ++i) {
        std::string row_name = "Row";
        row_name += std::to_string(i);
        auto& row = e.create_object(row_name, &canvas.transform());
        auto& rt = row.add_component<engine::RectTransform>();
        // Rows stand 30 apart and are 28 high, from y = -300 for row 0 to y = 270 for row 19, so
        // they never overlap.
        rt.anchoredPosition = {0, -300.0f + 30 * i};
        rt.sizeDelta = {1200, 28};
        for (int j = 0; j < 10; ++j) {
            std::string name = "Button";
            name += std::to_string(j);
            auto& b = e.create_object(name, &row.transform());
            auto& brt = b.add_component<engine::RectTransform>();
            // Ten buttons 110 wide at a pitch of 120, from x = -540 to x = 540, leave a gap of 10
            // between neighbours.
            brt.anchoredPosition = {-540.0f + 120 * j, 0};
            brt.sizeDelta = {110, 28};
            b.add_component<engine::Image>();
            b.add_component<engine::Button>();
            b.add_component<engine::Text>().text = "Level";
        }
    }
}

void frames(benchmark::State& state, bool with_ui) {
    engine::log::set_stderr_enabled(false);
    engine::Engine e;
    if (with_ui) e.add_subsystem(std::make_unique<engine::UiSystem>(e));
    build(e);
    // One frame runs before the timed loop, which keeps the work of a scene's first frame out of
    // the result.
    e.frame(0.02f);
    // Two fingers held on the HUD, as on the bike's touch buttons.
    e.input().pointer_down(1, {300, 400});
    // Neither pointer is released, so both stay down through every timed frame, in the run without
    // widgets too.
    e.input().pointer_down(2, {700, 200});
    for (auto _ : state) e.frame(0.02f);
}

void BM_FrameWithWidgets(benchmark::State& state) { frames(state, true); }
void BM_FrameWithoutWidgets(benchmark::State& state) { frames(state, false); }
BENCHMARK(BM_FrameWithWidgets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace

// The ratio is looked up by benchmark name, so these strings have to change together with the
// functions registered above.
int main(int argc, char** argv) {
    return bench_support::run_with_ratios(
        argc, argv,
        {{"frame with a 200-button HUD under two held fingers vs without the widget system", "BM_FrameWithWidgets",
          "BM_FrameWithoutWidgets", 0}});
}
