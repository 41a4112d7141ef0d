#pragma once
// The canvas and its widgets. A widget object needs a Canvas on itself or an ancestor; its rectangle
// (RectTransform) is anchored to its parent's rectangle, in canvas units scaled from the canvas's
// reference resolution to the window. Widgets hide with their object. Without a window everything
// keeps its state, hit testing still works on a virtual 1280x720 screen, and nothing is drawn.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/method_arg.h"
#include "engine/render/components.h"

namespace engine {

class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
    // How the reference resolution meets a window of another shape.
    enum class ScreenMatchMode {
        MatchWidthOrHeight,  // between scaling by width and by height, as matchWidthOrHeight says
        Expand,              // the canvas is never smaller than the reference in either direction
        Shrink,              // the canvas is never larger than the reference in either direction
    };
    Vec2 referenceResolution{1280, 720};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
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

    // The rectangle in canvas units (x, y, width, height), origin bottom left of the canvas, for the
    // current screen (the window, or the virtual 1280x720 screen without one).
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
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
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
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
    Color color{1, 1, 1, 1};
    Asset<Sprite> sprite;
    bool filled = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1
    bool raycastTarget = true;
    float rotation = 0;  // degrees clockwise about its centre; drawn turned, hit-tested as its rectangle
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

// Whether a widget takes input now: its object is active in the hierarchy, the component is enabled,
// and no CanvasGroup above it has switched interaction off.
bool widget_accepts_input(const Component& widget);

// A button tints the Image on its own object with the colour of its state.
class Button final : public Component {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;
    // Reached by moving the focus with keys or a controller. Buttons that have keys of their own
    // (a level's riding controls) leave the arrows to the ride.
    bool navigable = true;
    std::vector<WidgetBinding> onClick;    // press and release over the button
    std::vector<WidgetBinding> onPress;    // pointer went down on it
    std::vector<WidgetBinding> onRelease;  // pointer that went down on it went up
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Held by at least one pointer (or a scripted press).
    bool pressed() const { return holds_ > 0; }
    // What a pointer does to the button; the widget system calls these. A hidden or non-interactable
    // button ignores a press; a release reaches a button that was pressed and is still shown, and
    // clicks it when it happened inside and the button is still interactable.
    void press();
    void release(bool inside);
    void click() { press(); release(true); }
    // Forgets held presses without calling anything (the button was hidden while held).
    void cancel_presses() { holds_ = 0; }
    Color current_color() const;

    void on_enable() override;
    void on_disable() override;

private:
    int holds_ = 0;
};

class Slider final : public Component {
    ENGINE_COMPONENT(Slider)
public:
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
    float minValue = 0, maxValue = 1;
    bool interactable = true;
    bool wholeNumbers = false;
    std::vector<WidgetBinding> onValueChanged;  // called with the new value
    // Optional parts the slider lays out along x as its value changes: the fill stretches from the
    // left to the value, the handle sits at the value. Without either the slider draws its own.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Color backgroundColor{0.25f, 0.25f, 0.25f, 1};  // the drawn track (when it has no parts)
    Color fillColor{0.3f, 0.6f, 1.0f, 1};

    float value() const { return value_; }
    float normalized_value() const;
    void set_value(float v);  // clamped to min..max; tells onValueChanged when it changed
    void set_value_without_notify(float v);

private:
    bool apply(float v);
    float value_ = 0;
};

// Scrolls `content` along its axis: value 0 shows the start, 1 the end.
// Vertical bars start at the top. `content` is a child of its viewport (its parent rectangle); at 0
// its start edge lines up with the viewport's, at 1 its end edge does.
class Scrollbar final : public Component {
    ENGINE_COMPONENT(Scrollbar)
public:
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
    Ref<RectTransform> content;
    Ref<RectTransform> handleRect;  // optional: laid out by value and size; else the bar draws its own
    bool vertical = false;
    float size = 0.2f;  // handle size 0..1
    bool interactable = true;
    std::vector<WidgetBinding> onValueChanged;
    Color backgroundColor{0.25f, 0.25f, 0.25f, 1};
    Color handleColor{0.8f, 0.8f, 0.8f, 1};

    float value() const { return value_; }
    void set_value(float v);  // clamped to 0..1; moves the content, tells onValueChanged when it changed
    void set_value_without_notify(float v);

private:
    bool apply(float v);
    float value_ = 0;
};

// A closed box showing the chosen option; a click opens the list below it, a click on an entry
// chooses it, a click anywhere else closes the list.
class Dropdown final : public Component {
    ENGINE_COMPONENT(Dropdown)
public:
    // Joins the UI system's set of its kind while enabled (engine/core/component_set.h).
    void on_enable() override;
    void on_disable() override;
    std::vector<std::string> options;
    std::vector<WidgetBinding> onValueChanged;  // called with the new index
    bool interactable = true;
    Ref<Text> captionText;  // optional: shows the caption; else the drop-down draws it itself
    float fontSize = 24;    // canvas units, for what the drop-down draws itself
    Color color{0.95f, 0.95f, 0.95f, 1};
    Color textColor{0.1f, 0.1f, 0.1f, 1};

    int value() const { return value_; }
    // Any index is kept as set (the game decides what an index means); the shown caption is
    // empty outside the options.
    void set_value(int v);
    void set_value_without_notify(int v);
    std::string caption() const;
    bool expanded = false;

private:
    int value_ = 0;
};

}  // namespace engine
