#pragma once
// The frame-rate overlay: a small window, movable with the pointer, that shows the average real frame
// rate of the last half second, tinted green (30 and above), red (between 10 and 30) or yellow (10
// and below). It shows a figure only once it has measured one, and keeps off the widgets on the
// screen: where its place holds one, it moves to the nearest free spot along the top or the bottom
// edge (until the player drags it somewhere).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/gui.h"

namespace game {

class FPS : public engine::Component {
    ENGINE_COMPONENT(FPS)
public:
    engine::Vec4 startRect{10, 10, 75, 50};  // window x, y, width, height in screen pixels; follows drags
    bool updateColor = true;                 // tint by the rate; white when false
    bool allowDrag = true;
    float frequency = 0.5f;                  // s of game time between two shown values
    std::int32_t nbDecimal = 1;              // decimals shown, 0..10

    float accum = 0;        // sum of the frames' real rates since the last value
    std::int32_t frames = 0;  // frames counted since the last value
    engine::Color color{1, 1, 1, 1};
    std::string sFPS;       // empty until the first half second has been measured
    std::optional<engine::GuiStyle> style;  // made at the first drawing

    void on_enable() override;
    void update() override;
    void on_gui() override;
    void DoMyWindow(int windowID);

    // Tints by rate. Frame times are floats, so a steady 30 a second reads 29.999998: rates within
    // kRateTolerance of a boundary count as the boundary itself.
    static constexpr float kRateTolerance = 1e-3f;
    static engine::Color color_for(float fps);
    // `fps` with `decimals` clamped to 0..10, as "59.7".
    static std::string format(float fps, int decimals);

    // Where the window is drawn, screen pixels: startRect, or a free place near it.
    engine::Vec4 place() const { return place_; }

private:
    engine::Task publish();
    // `here` when no widget drawn on the screen touches it; else the first free rectangle of
    // startRect's size from startRect's own place on, along the top edge and then the bottom one;
    // startRect when none is free.
    engine::Vec4 free_place(engine::Vec4 here) const;

    engine::Vec4 place_{};
    bool placed_ = false;
    bool dragged_ = false;  // the player chose its place
};

}  // namespace game
