#pragma once
// Draws the desktop host's ads over the game: an interstitial's card until the player closes it, a
// rewarded video's countdown. Installed after the desktop host, it draws in the immediate GUI's pass
// after the widgets', so the overlay covers them whatever the window's size. Headless it draws
// nothing.

#include "engine/core/subsystem.h"

namespace engine {

class Engine;

class HostOverlay final : public Subsystem {
public:
    explicit HostOverlay(Engine& engine) : engine_(engine) {}
    void gui_begin() override;

private:
    Engine& engine_;
};

}  // namespace engine
