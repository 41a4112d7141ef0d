#include "game/props/fps.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"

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

void FPS::start() { start_sequence("FPS", publish()); }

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
    accum = 0;
    frames = 1;
    for (;;) {
        float fps = accum / static_cast<float>(frames < 1 ? 1 : frames);
        sFPS = format(fps, nbDecimal);
        color = color_for(fps);
        accum = 0;
        frames = 0;
        co_await engine::wait_seconds(frequency);
    }
}

void FPS::on_gui() {
    if (!style) {
        style = engine::GUI::skin().label;
        style->textColor = {1, 1, 1, 1};
        style->alignment = 4;  // middle centre
    }
    engine::GUI::color = updateColor ? color : engine::Color{1, 1, 1, 1};
    startRect = engine::GUI::Window(0, startRect, [this](int id) { DoMyWindow(id); }, "");
}

void FPS::DoMyWindow(int) {
    engine::GUI::Label({0, 0, startRect.z, startRect.w}, sFPS + " FPS", style ? *style : engine::GUI::skin().label);
    if (allowDrag) {
        engine::Vec2 screen = engine::ui::screen_size();
        engine::GUI::DragWindow({0, 0, screen.x, screen.y});
    }
}

}  // namespace game
