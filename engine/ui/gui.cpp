/*
 * Immediate-mode windows and labels, drawn as they are called, with just enough state kept between
 * frames to drag a window. begin() picks the frame's pointer and marks every drag unseen, each
 * Window() call marks its own as seen, and end() forgets the rest. The stack of open windows gives
 * calls made inside a body their window: Label() takes its position from the top entry and
 * DragWindow() leaves its area there.
 */
#include "engine/ui/gui.h"

#include "engine/ui/gui_context.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

namespace detail {
GuiContext* g_gui = nullptr;
}

Color GUI::color{1, 1, 1, 1};

GuiSkin& GUI::skin() {
    static GuiSkin s;
    return s;
}

namespace {
Color tint(Color c) { return {c.r * GUI::color.r, c.g * GUI::color.g, c.b * GUI::color.b, c.a * GUI::color.a}; }

bool inside(Vec4 r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w; }

// Rectangles that don't overlap give a zero size, never a negative one.
Vec4 intersect(Vec4 a, Vec4 b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
}  // namespace

void GuiContext::begin(const std::vector<Pointer>& pointers, UiRenderer* r) {
    renderer = r;
    open.clear();
    press_taken = false;
    mouse.reset();
    // Id -1 wins wherever it stands in the list; otherwise the first pointer is used. Ids 3, 5, -1
    // give -1, while 3, 5 give 3.
    for (auto& p : pointers)
        if (p.id == -1 || !mouse) {
            mouse = p;
            if (p.id == -1) break;
        }
    for (auto& [id, d] : drags) d.seen = false;
}

void GuiContext::end() {
    // A window not drawn this frame lets go.
    std::erase_if(drags, [](auto& kv) { return !kv.second.seen; });
    open.clear();
    renderer = nullptr;
}

Vec4 GUI::Window(int id, Vec4 rect, std::function<void(int)> body, std::string title) {
    GuiContext* g = detail::g_gui;
    // Without a context the body still runs, so its side effects don't depend on the GUI being
    // there.
    if (!g) {
        if (body) body(id);
        return rect;
    }
    using L = UiRenderer::Layer;
    if (UiRenderer* r = g->renderer) {
        r->fill_rect(L::Gui, rect, tint(skin().windowColor), 4);
        if (!title.empty()) {
            const GuiStyle& ts = skin().window;
            r->text(L::Gui, {rect.x, rect.y + 2, rect.z, ts.fontSize + 4}, title, ts.fontSize, tint(ts.textColor),
                    ts.alignment, ts.bold, false);
        }
        r->push_clip(L::Gui, rect);
    }
    g->open.push_back({id, rect, std::nullopt});
    if (body) body(id);
    // Read only after the body has run, since DragWindow() sets drag_area from inside it.
    GuiContext::OpenWindow w = g->open.back();
    g->open.pop_back();
    if (g->renderer) g->renderer->pop_clip(L::Gui);

    auto& drag = g->drags[id];
    drag.seen = true;
    if (!g->mouse) {
        drag.dragging = false;
        return rect;
    }
    const Pointer& m = *g->mouse;
    if (drag.dragging) {
        if (m.down) {
            // The offset taken at the press keeps the same point under the pointer: a window at
            // (100, 50) pressed at (110, 60) has grab (10, 10), so a pointer at (200, 90) moves it
            // to (190, 80). This frame is already drawn; the move shows when the caller passes the
            // returned rect back in.
            rect.x = m.position.x - drag.grab.x;
            rect.y = m.position.y - drag.grab.y;
        } else {
            drag.dragging = false;
        }
    } else if (m.pressed && !g->press_taken && w.drag_area) {
        Vec4 area = *w.drag_area;
        // The area is relative to the window and cut to it, so an oversized one is fine: {0, 0,
        // 10000, 20} in a window {100, 50, 200, 100} becomes {100, 50, 200, 20}.
        Vec4 grab = intersect({rect.x + area.x, rect.y + area.y, area.z, area.w}, rect);
        if (inside(grab, m.position)) {
            drag.dragging = true;
            drag.grab = m.position - Vec2{rect.x, rect.y};
            // One press starts at most one drag, that of the first window called whose area holds
            // it.
            g->press_taken = true;
        }
    }
    return rect;
}

void GUI::Label(Vec4 rect, const std::string& text) { Label(rect, text, skin().label); }

void GUI::Label(Vec4 rect, const std::string& text, const GuiStyle& style) {
    GuiContext* g = detail::g_gui;
    if (!g || !g->renderer) return;
    // Only the innermost window's corner is added, since Window() draws its own rect without any
    // parent offset.
    if (!g->open.empty()) {
        rect.x += g->open.back().rect.x;
        rect.y += g->open.back().rect.y;
    }
    g->renderer->text(UiRenderer::Layer::Gui, rect, text, style.fontSize, tint(style.textColor), style.alignment,
                      style.bold, style.wordWrap);
}

void GUI::DragWindow(Vec4 rect) {
    GuiContext* g = detail::g_gui;
    if (!g || g->open.empty()) return;
    // A later call in the same body replaces the earlier area.
    g->open.back().drag_area = rect;
}

}  // namespace engine
