#pragma once
// A development aid, and the player's camera: each time the "Screenshot" control goes down (K),
// saves what the window shows as a PNG in `folder`, under a new name (an existing file is never
// overwritten), and the log says where.

#include <ctime>
#include <string>

#include "engine/core/component.h"

namespace engine {

class ScreenshotCapture final : public Component {
    ENGINE_COMPONENT(ScreenshotCapture)
public:
    enum class Naming { numbered, dated };

    std::string folder = "Assets/Screenshots";
    // numbered: "screenshot-0001.png", "screenshot-0002.png", ...; dated: PREFIX-YYYY-MM-DD_HH-MM-SS.png
    // in local time ("-2", "-3", ... added for a second picture within the same second).
    Naming naming = Naming::numbered;
    std::string prefix = "screenshot";

    // The next free file name in `folder`; `now` names a dated one.
    std::string next_file(std::time_t now = std::time(nullptr)) const;
    // Saves the next frame; false when there is no window to capture.
    bool Capture();
    void update() override;

private:
    bool told_headless_ = false;
};

}  // namespace engine
