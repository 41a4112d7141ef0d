#pragma once
// Where widgets are: the screen the canvases fill, and the rectangles of RectTransforms within their
// canvas. Canvas units have their origin at the bottom left, y up; screen pixels (pointers, the
// immediate GUI) have theirs at the top left, y down.

#include "engine/core/math.h"
#include "engine/platform/application.h"

namespace engine {

class Canvas;
class RectTransform;
class SceneObject;

namespace ui {

// Size of the screen the canvases fill: the window's, or without one the application's screen
// (a virtual 1280x720 unless a phone gave its own).
inline constexpr Vec2 kVirtualScreen = Application::kDefaultScreen;
Vec2 screen_size();
void set_screen_size(Vec2 size);

// A rectangle and the mapping of its local space into canvas units: a point p of the rectangle's
// local space (0..size) sits at origin + scale * p.
struct RectFrame {
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};
    Vec2 size{0, 0};

    Vec4 rect() const { return {origin.x, origin.y, size.x * scale.x, size.y * scale.y}; }
    bool contains(Vec2 p) const {
        Vec4 r = rect();
        return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w && r.z > 0 && r.w > 0;
    }
};

// The outermost canvas above or on `obj` (nested canvases belong to it), or nullptr.
Canvas* root_canvas(const SceneObject& obj);
// The frame of `obj` in canvas units for `screen`. Objects without a RectTransform take their
// parent's rectangle; the root canvas fills the screen.
RectFrame frame_of(const SceneObject& obj, Vec2 screen);
// The rectangle of `rt` in its parent's local space (x, y, width, height), before its own scale.
Vec4 local_rect(const RectTransform& rt, Vec2 parent_size);

// Between screen pixels and canvas units of a canvas scaled by `scale`.
inline Vec2 screen_to_canvas(Vec2 p, Vec2 screen, float scale) { return {p.x / scale, (screen.y - p.y) / scale}; }

}  // namespace ui
}  // namespace engine
