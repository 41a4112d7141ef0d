#pragma once
// A development aid: each time K goes down, saves what the window shows as a PNG in `folder`,
// under a new name (an existing file is never overwritten).

#include <string>

#include "engine/core/component.h"

namespace engine {

class ScreenshotCapture final : public Component {
    ENGINE_COMPONENT(ScreenshotCapture)
public:
    std::string folder = "Assets/Screenshots";

    // The next free file name in `folder`: "screenshot-0001.png", "screenshot-0002.png", ...
    std::string next_file() const;
    // Saves the next frame; false when there is no window to capture.
    bool Capture();
    void update() override;

private:
    bool told_headless_ = false;
};

}  // namespace engine
