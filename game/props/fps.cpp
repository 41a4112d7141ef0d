#include "game/props/fps.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FPS) {
    type.field("startRect", &FPS::startRect)
        .field("updateColor", &FPS::updateColor)
        .field("allowDrag", &FPS::allowDrag)
        .field("frequency", &FPS::frequency)
        .field("nbDecimal", &FPS::nbDecimal)
        .field("accum", &FPS::accum)
        .field("frames", &FPS::frames)
        .field("color", &FPS::color)
        .field("sFPS", &FPS::sFPS);
}

namespace {
constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kYellow{1, 0.92f, 0.016f, 1};
}  // namespace

engine::Color FPS::color_for(float fps) {
    if (fps >= 30 - kRateTolerance) return kGreen;
    if (fps > 10 + kRateTolerance) return kRed;
    return kYellow;
}

std::string FPS::format(float fps, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 10), static_cast<double>(fps));
    return buf;
}

void FPS::on_enable() {
    // A figure from before the overlay was last hidden is not this moment's.
    sFPS.clear();
    color = {1, 1, 1, 1};
    accum = 0;
    frames = 0;
    stop_sequence("FPS");
    start_sequence("FPS", publish());
}

void FPS::update() {
    // The real rate is time scale over scaled step. At time scale 0 both are 0; the frame still took
    // real time, so it counts at its real rate, and the value shown after a pause stays a true one.
    float scaled = engine::Time::delta_time();
    float rate = 0;
    if (scaled > 0) {
        rate = engine::Time::time_scale() / scaled;
    } else {
        float real = engine::Time::unscaled_delta_time();
        if (!(real > 0)) return;  // a frame that took no time has no rate
        rate = 1.0f / real;
    }
    accum += rate;
    ++frames;
}

engine::Task FPS::publish() {
    for (;;) {
        co_await engine::wait_seconds(frequency);
        if (frames < 1) continue;  // nothing measured yet: no figure to show
        float fps = accum / static_cast<float>(frames);
        sFPS = format(fps, nbDecimal);
        color = color_for(fps);
        accum = 0;
        frames = 0;
    }
}

namespace {

bool touches(engine::Vec4 a, engine::Vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

}  // namespace

engine::Vec4 FPS::free_place(engine::Vec4 here) const {
    const engine::Vec2 screen = engine::ui::screen_size();
    std::vector<engine::Vec4> taken;
    if (auto* ui = object().engine().subsystem<engine::UiSystem>())
        for (auto& e : ui->entries()) {
            if (!(e.image || e.text || e.widget()) || e.alpha <= 0.01f || !e.object->active_in_hierarchy()) continue;
            const engine::Vec4 r = e.frame.rect();
            const engine::Vec4 px{r.x * e.scale, screen.y - (r.y + r.w) * e.scale, r.z * e.scale, r.w * e.scale};
            // A layer that fills the screen to hold the rest is not a widget.
            if (px.x <= 1 && px.y <= 1 && px.z >= screen.x - 2 && px.w >= screen.y - 2) continue;
            taken.push_back(px);
        }
    // A widget's edge and the window keep a few pixels between them.
    constexpr float kMargin = 4, kStep = 8;
    auto free = [&](engine::Vec4 at) {
        if (at.x < 0 || at.y < 0 || at.x + at.z > screen.x || at.y + at.w > screen.y) return false;
        const engine::Vec4 around{at.x - kMargin, at.y - kMargin, at.z + 2 * kMargin, at.w + 2 * kMargin};
        return std::none_of(taken.begin(), taken.end(), [&](const engine::Vec4& t) { return touches(around, t); });
    };
    if (free(here)) return here;
    if (free(startRect)) return startRect;
    const float w = startRect.z, h = startRect.w;
    for (float y : {startRect.y, screen.y - h - startRect.y}) {
        // Outwards from startRect's column, alternately right and left.
        for (float d = kStep; d < screen.x; d += kStep)
            for (float x : {startRect.x + d, startRect.x - d})
                if (free({x, y, w, h})) return {x, y, w, h};
    }
    return startRect;
}

void FPS::on_gui() {
    if (!style) {
        style = engine::GUI::skin().label;
        style->textColor = {1, 1, 1, 1};
        style->alignment = 4;  // middle centre
    }
    engine::GUI::color = updateColor ? color : engine::Color{1, 1, 1, 1};
    if (!dragged_) {
        // Stays where it is while that is free, so it does not wander as widgets come and go.
        place_ = free_place(placed_ ? place_ : startRect);
        placed_ = true;
    }
    const engine::Vec4 drawn = engine::GUI::Window(0, place_, [this](int id) { DoMyWindow(id); }, "");
    if (drawn != place_) {
        startRect = place_ = drawn;
        dragged_ = true;
    }
}

void FPS::DoMyWindow(int) {
    const std::string text = sFPS.empty() ? "FPS" : sFPS + " FPS";
    engine::GUI::Label({0, 0, startRect.z, startRect.w}, text, style ? *style : engine::GUI::skin().label);
    if (allowDrag) {
        engine::Vec2 screen = engine::ui::screen_size();
        engine::GUI::DragWindow({0, 0, screen.x, screen.y});
    }
}

}  // namespace game
