#pragma once
// The loading screen: whenever its object is enabled, fills its slider from 0 to 1, one hundredth a
// frame, and then loads the scene `level_name`.

#include <string>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Load_level final : public engine::Component {
    ENGINE_COMPONENT(Load_level)
public:
    std::string level_name;                    // "" loads nothing
    engine::Ref<engine::Slider> loading_slider;  // may be absent

    void on_enable() override;
    engine::Task loading_animation();

private:
    void load_level_();
};

// The fade panel: whenever its object is enabled, shrinks its image's fill from 0.15 to 0 and then
// fails the level, closing the respawn offer if it is up.
class fade_out final : public engine::Component {
    ENGINE_COMPONENT(fade_out)
public:
    void on_enable() override;
    engine::Task _Update();

    float fill() const { return fill_amount; }

private:
    engine::Ref<engine::Image> img;
    float fill_amount = 0.15f;
};

}  // namespace game
