#pragma once
// Draws the canvases and the immediate GUI with Dear ImGui on top of the frame: widgets on ImGui's
// background draw list, GUI windows on its foreground list. Exists only while there is a window.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace engine {

class Window;
class Texture;

class UiRenderer {
public:
    // Sets up ImGui on the window's GL context; fonts that cannot be read fall back to ImGui's own
    // (after a logged error). `fallback_font` gives the glyphs the two others lack (Chinese texts):
    // they are added to the font atlas as the texts that need them are drawn, from the next frame
    // on. Nullptr, logged, when the backends cannot start.
    static std::unique_ptr<UiRenderer> create(Window& window, const std::filesystem::path& regular_font,
                                              const std::filesystem::path& bold_font,
                                              const std::filesystem::path& fallback_font = {});
    ~UiRenderer();

    Window& window() const { return window_; }
    void begin_frame();
    void end_frame();

    enum class Layer { Widgets, Gui };
    // All in screen pixels, origin top left; rectangles are (x, y, width, height).
    void fill_rect(Layer layer, Vec4 rect, Color color, float rounding = 0);
    void outline_rect(Layer layer, Vec4 rect, Color color, float thickness = 1);
    void triangle(Layer layer, Vec2 a, Vec2 b, Vec2 c, Color color);
    // A rectangle of an image, optionally textured and only partly filled (0..1 of `fill`):
    // method 0 from the left, 1 from the bottom, 2 a clockwise sweep from the bottom. A whole image
    // may be turned by `rotation` degrees clockwise about its centre.
    void image(Layer layer, Vec4 rect, Color color, Texture* texture, int fill_method, float fill,
               float rotation = 0);
    // Text laid out in `rect` by `alignment` (0..8 upper-left .. lower-right), wrapped at its width
    // when `wrap`.
    void text(Layer layer, Vec4 rect, const std::string& text, float size, Color color, int alignment, bool bold,
              bool wrap);
    void push_clip(Layer layer, Vec4 rect);
    void pop_clip(Layer layer);

private:
    explicit UiRenderer(Window& window);
    ImDrawList* list(Layer layer) const;
    ImFont* font(bool bold, float size) const;
    unsigned texture_id(Texture& t);
    // (Re)builds the font atlas: the two fonts at every size, each with the fallback's glyphs that
    // texts have asked for merged in.
    void build_fonts();
    // Notes the glyphs of `s` that `f` lacks and the fallback may have.
    void want_glyphs(const ImFont* f, const std::string& s);

    Window& window_;
    int hook_ = -1;
    struct FontSet;
    std::unique_ptr<FontSet> fonts_;
    bool rebuild_fonts_ = false;
    void* context_ = nullptr;
};

}  // namespace engine
