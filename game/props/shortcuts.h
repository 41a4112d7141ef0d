#pragma once
// Keys that work in every scene: the screenshot (K) and the frame-rate overlay (F3). One persistent
// object carries them for the whole run, beside the screenshot capture and the overlay they drive.

#include "engine/core/component.h"

namespace engine {
class Engine;
}

namespace game {

class Shortcuts final : public engine::Component {
    ENGINE_COMPONENT(Shortcuts)
public:
    void update() override;
};

// The persistent "Shortcuts" object: screenshots dated into the user's pictures folder, and the
// frame-rate overlay, off until its key is pressed. Made once, before the first scene loads.
void install_shortcuts(engine::Engine& engine);

}  // namespace game
