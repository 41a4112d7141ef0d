#pragma once
// The immediate-mode GUI for components' on_gui: windows the user can drag and text labels, in screen
// pixels with the origin at the top left. Inside a window's body, rectangles are relative to the
// window's top-left corner. Calls outside on_gui, or in a run without a window, are accepted: they
// draw nothing, a window's body still runs and its rectangle comes back as it was given.

#include <functional>
#include <string>

#include "engine/core/math.h"

namespace engine {

// How a label draws its text.
struct GuiStyle {
    float fontSize = 14;              // pixels
    int alignment = 0;                // 0..8: upper-left .. lower-right, 4 middle-centre
    Color textColor{0.9f, 0.9f, 0.9f, 1};
    bool bold = false;
    bool wordWrap = false;
};

struct GuiSkin {
    GuiStyle label;
    GuiStyle window{14, 1, {0.9f, 0.9f, 0.9f, 1}, false, false};  // the title
    Color windowColor{0.16f, 0.16f, 0.16f, 0.9f};                 // the window's background
};

class GUI {
public:
    // Tints everything drawn after it (window backgrounds and text); white again at every frame.
    static Color color;
    static GuiSkin& skin();

    // A window with `body(id)` drawing its contents; returns its rectangle, moved when the user has
    // dragged it by an area its body declared with DragWindow.
    static Vec4 Window(int id, Vec4 rect, std::function<void(int)> body, std::string title = "");
    static void Label(Vec4 rect, const std::string& text);
    static void Label(Vec4 rect, const std::string& text, const GuiStyle& style);
    // Inside a window's body: the part of the window (in window coordinates) that grabs it.
    static void DragWindow(Vec4 rect = {0, 0, 10000, 10000});
};

}  // namespace engine
