#pragma once
// The canvas and its widgets. A widget object needs a Canvas on itself or an ancestor; its rectangle
// (RectTransform) is anchored to its parent's rectangle, in canvas units scaled from the canvas's
// reference resolution to the window. Widgets hide with their object. Without a window everything
// keeps its state, hit testing still works on a virtual 1280x720 screen, and nothing is drawn.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"

namespace engine {

class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;  // 0 scale by width, 1 by height
    int sortingOrder = 0;
    // Canvas units to window pixels for a window of `size`.
    float scale_factor(Vec2 size) const;
};

// The rectangle of a widget. Anchors in 0..1 of the parent rectangle; with equal min and max the
// widget has `sizeDelta` as its size and sits at `anchoredPosition` from the anchor (y up).
class RectTransform final : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 localScale{1, 1};

    // The rectangle in canvas units (x, y, width, height), origin bottom left of the canvas.
    Vec4 canvas_rect() const;
};

// Fades a widget and its children (animation clips drive `alpha`).
class CanvasGroup final : public Component {
    ENGINE_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f;
    bool interactable = true;
};

class Sprite {
public:
    static std::shared_ptr<Sprite> load(const std::filesystem::path& file);  // PNG
    std::shared_ptr<Texture> texture;
    std::string name;
};

class Text final : public Component {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    float fontSize = 24;  // canvas units
    Color color{1, 1, 1, 1};
    int alignment = 4;    // 0..8: upper-left .. lower-right, 4 centre
    bool bold = false;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image final : public Component {
    ENGINE_COMPONENT(Image)
public:
    Color color{1, 1, 1, 1};
    Asset<Sprite> sprite;
    bool filled = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1
    bool raycastTarget = true;
    void set_sprite(std::shared_ptr<Sprite> s) { sprite.ptr = std::move(s); }
};

// A handler of a component bound by name: the component of type `component` on the object at
// `target` (a path from the scene root), its registered method `method`, with an optional argument.
struct WidgetBinding {
    std::string target;
    std::string component;
    std::string method;
    MethodArg arg;
    // Calls it; logs an error naming the binding when the target or method is missing.
    void invoke(const MethodArg& override_arg = {}) const;
};

class Button final : public Component {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;
    std::vector<WidgetBinding> onClick;    // press and release over the button
    std::vector<WidgetBinding> onPress;    // pointer went down on it
    std::vector<WidgetBinding> onRelease;  // pointer that went down on it went up
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};

    bool pressed() const { return pressed_; }
    // What a pointer does to the button; the widget system calls these.
    void press();
    void release(bool inside);
    void click() { press(); release(true); }

private:
    bool pressed_ = false;
};

class Slider final : public Component {
    ENGINE_COMPONENT(Slider)
public:
    float minValue = 0, maxValue = 1;
    bool interactable = true;
    std::vector<WidgetBinding> onValueChanged;  // called with the new value
    Ref<RectTransform> fillRect;
    float value() const { return value_; }
    void set_value(float v);  // clamped to min..max

private:
    float value_ = 0;
};

// Scrolls `content` along its axis: value 0 shows the start, 1 the end.
class Scrollbar final : public Component {
    ENGINE_COMPONENT(Scrollbar)
public:
    Ref<RectTransform> content;
    bool vertical = false;
    float size = 0.2f;  // handle size 0..1
    std::vector<WidgetBinding> onValueChanged;
    float value() const { return value_; }
    void set_value(float v);  // clamped to 0..1

private:
    float value_ = 0;
};

class Dropdown final : public Component {
    ENGINE_COMPONENT(Dropdown)
public:
    std::vector<std::string> options;
    std::vector<WidgetBinding> onValueChanged;  // called with the new index
    int value() const { return value_; }
    // Any index is kept as set (the game decides what an index means); the shown caption is
    // empty outside the options.
    void set_value(int v);
    bool expanded = false;

private:
    int value_ = 0;
};

}  // namespace engine
