#pragma once
// What the immediate GUI keeps between its calls: window drags, the window being drawn, the mouse,
// and where it draws (nothing without a window).

#include <map>
#include <optional>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/math.h"

namespace engine {

class UiRenderer;

struct GuiContext {
    struct Drag {
        bool dragging = false;
        Vec2 grab{0, 0};  // pointer position within the window when it was taken
        bool seen = false;
    };
    struct OpenWindow {
        int id = 0;
        Vec4 rect{0, 0, 0, 0};
        std::optional<Vec4> drag_area;  // window coordinates
    };

    std::map<int, Drag> drags;
    std::vector<OpenWindow> open;
    std::optional<Pointer> mouse;  // the mouse, else the first finger
    bool press_taken = false;      // a window took this frame's press
    UiRenderer* renderer = nullptr;

    void begin(const std::vector<Pointer>& pointers, UiRenderer* r);
    void end();
};

namespace detail {
// The context of the GUI pass under way, or nullptr outside it.
extern GuiContext* g_gui;
}

}  // namespace engine
