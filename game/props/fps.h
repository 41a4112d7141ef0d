#pragma once
// The frame-rate overlay: a small window, movable with the pointer, that shows the average real frame
// rate of the last half second, tinted green (30 and above), red (between 10 and 30) or yellow (10
// and below).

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
    std::string sFPS;
    std::optional<engine::GuiStyle> style;  // made at the first drawing

    void start() override;
    void update() override;
    void on_gui() override;
    void DoMyWindow(int windowID);

    // Tints by rate. Frame times are floats, so a steady 30 a second reads 29.999998: rates within
    // kRateTolerance of a boundary count as the boundary itself.
    static constexpr float kRateTolerance = 1e-3f;
    static engine::Color color_for(float fps);
    // `fps` with `decimals` clamped to 0..10, as "59.7".
    static std::string format(float fps, int decimals);

private:
    engine::Task publish();
};

}  // namespace game
