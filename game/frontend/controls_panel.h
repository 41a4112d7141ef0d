#pragma once
// The settings' CONTROLS page: the gearbox (automatic or manual), when the touch controls show, and
// every control a player may rebind, each on a button that names its keys and controller inputs.
// A press of one waits for the next key or controller button, which then replaces that kind of
// input for the control and leaves any other control that had it (a line on the page says which);
// DEFAULTS gives every control its own back. What is chosen is kept in the
// user's settings at once. The page lays out its own widgets under its object.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input_map.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace game {

class ControlsPanel final : public engine::Component {
    ENGINE_COMPONENT(ControlsPanel)
public:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    // Handlers of its buttons.
    void rebind(std::string control);
    void toggle_gearbox();
    void cycle_touch_controls();
    void defaults();
    void open();
    void close();

    // The control waiting for its key, or "".
    const std::string& waiting() const { return waiting_; }

private:
    engine::SceneObject& add_button(engine::SceneObject& parent, const std::string& name, engine::Vec2 at,
                                    engine::Vec2 size, const std::string& method, engine::MethodArg arg);
    void refresh();
    // Gives the waiting control `binding`, which holds the newly pressed `key` or `button`.
    void take(const engine::Binding& binding, std::optional<engine::Key> key, std::optional<engine::PadInput> button);

    engine::Ref<engine::Text> gearbox_;
    engine::Ref<engine::Text> touch_;
    engine::Ref<engine::Text> note_;  // what the last rebinding took from another control
    std::vector<std::pair<std::string, engine::Ref<engine::Text>>> rows_;
    std::string waiting_;
    bool armed_ = false;  // the press that asked for a key is over
    std::array<bool, static_cast<size_t>(engine::PadButton::Count)> pad_before_{};
};

}  // namespace game
