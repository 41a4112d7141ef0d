/*
 * Works out where widgets sit on the screen, runs their state changes and handlers, and registers
 * their fields for loading. Layout recurses from an object up to its outermost canvas, then
 * combines position and scale on the way back down, starting from one screen size shared by the
 * whole program. Slider and scroll bar setters pass through an apply step that checks and stores
 * the value and moves the linked rectangles; handlers run after that, once the state is settled.
 * Handlers are found by name at the moment of the call and may change or destroy the widget, which
 * is why code that follows a handler checks the widget again. The "value" properties are written
 * through the setters that do not notify.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_set.h"
#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/ui/layout.h"

namespace engine {

// --- layout ----------------------------------------------------------------------------------------

namespace ui {
namespace {
Vec2 g_screen = kVirtualScreen;
}

Vec2 screen_size() { return g_screen; }
void set_screen_size(Vec2 size) {
    // A size with a zero or negative side is dropped and the last good one stays, so layout keeps
    // a usable rectangle.
    if (size.x > 0 && size.y > 0) g_screen = size;
}

// The walk goes on to the top instead of stopping at the first hit, so the outermost canvas wins.
// The object's own canvas counts too; the result is null when there is none.
Canvas* root_canvas(const SceneObject& obj) {
    Canvas* found = nullptr;
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (auto* c = t->object().get_component<Canvas>()) found = c;
    return found;
}

// Gives x, y, width and height from the parent's bottom left corner, before the widget's own
// scale. With a parent 200 wide, anchors 0 and 1, sizeDelta.x -20 and a centred pivot, the width
// is 200 - 20 = 180, the pivot lands at 100 and x is 100 - 90 = 10: a margin of 10 on both sides.
Vec4 local_rect(const RectTransform& rt, Vec2 parent_size) {
    Vec2 amin = rt.anchorMin * parent_size;
    Vec2 amax = rt.anchorMax * parent_size;
    Vec2 size = amax - amin + rt.sizeDelta;
    Vec2 pivot_at = amin + (amax - amin) * rt.pivot + rt.anchoredPosition;
    Vec2 min = pivot_at - rt.pivot * size;
    return {min.x, min.y, size.x, size.y};
}

RectFrame frame_of(const SceneObject& obj, Vec2 screen) {
    const Transform* parent = obj.transform().parent();
    // A canvas nested in another one fails this test and is laid out as an ordinary rectangle;
    // otherwise the window scale would be applied twice. The outermost canvas returns here, so a
    // RectTransform on it has no effect on its frame.
    if (obj.get_component<Canvas>() && !(parent && root_canvas(parent->object()))) {
        float s = obj.get_component<Canvas>()->scale_factor(screen);
        // The canvas size is the window in canvas units: 1920x1080 against a reference of 1280x720
        // has scale 1.5, which gives 1280x720 units.
        return {{0, 0}, {1, 1}, screen / s};
    }
    if (!parent) return {{0, 0}, {1, 1}, screen};
    RectFrame pf = frame_of(parent->object(), screen);
    const RectTransform* rt = obj.get_component<RectTransform>();
    // An object without a rectangle hands its parent's frame on, so plain grouping objects do not
    // disturb the layout of their children.
    if (!rt) return pf;
    Vec4 r = local_rect(*rt, pf.size);
    Vec2 size{r.z, r.w};
    Vec2 pivot_at = Vec2{r.x, r.y} + rt->pivot * size;
    // The own scale turns about the pivot; children lay out in the unscaled rectangle.
    Vec2 local_origin = pivot_at - rt->localScale * rt->pivot * size;
    // Scales multiply down the tree while the size stays unscaled. A child at x 50, 100 wide, with
    // a centred pivot and scale 2 has its pivot at 100 and its origin at 100 - 2 * 50 = 0, so it
    // covers 0 to 200 around the same pivot.
    return {pf.origin + pf.scale * local_origin, pf.scale * rt->localScale, size};
}

}  // namespace ui

float Canvas::scale_factor(Vec2 size) const {
    // Keeps zero and negative sizes away from the division and the logarithm; such input means a
    // scale of 1.
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0 && size.x > 0 && size.y > 0)) return 1.0f;
    float w = std::log2(size.x / referenceResolution.x);
    float h = std::log2(size.y / referenceResolution.y);
    // For a 1280x360 window and a 1280x720 reference, w is 0 and h is -1. Expand takes 0.5, a
    // canvas of 2560x720; Shrink takes 1, a canvas of 1280x360.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(w, h));
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::exp2(std::max(w, h));
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending the logarithms makes opposite changes cancel: twice the reference width and half
    // its height give 1 and -1, so an even match yields a scale of 1, where averaging the plain
    // ratios would give 1.25.
    return std::exp2(w + (h - w) * m);
}

Vec4 RectTransform::canvas_rect() const { return ui::frame_of(object(), ui::screen_size()).rect(); }

// The UI system walks these sets, not the scene: its cost follows the size of the UI.
void Canvas::on_enable() { set_of(*this).add(*this); }
void Canvas::on_disable() { set_of(*this).remove(*this); }
void Text::on_enable() { set_of(*this).add(*this); }
void Text::on_disable() { set_of(*this).remove(*this); }
void Image::on_enable() { set_of(*this).add(*this); }
void Image::on_disable() { set_of(*this).remove(*this); }
void Button::on_enable() { set_of(*this).add(*this); }
void Button::on_disable() {
    // release() ignores a disabled button, so a press still held here would never be counted down
    // and the button would look pressed when enabled again.
    cancel_presses();
    set_of(*this).remove(*this);
}
void Slider::on_enable() { set_of(*this).add(*this); }
void Slider::on_disable() { set_of(*this).remove(*this); }
void Scrollbar::on_enable() { set_of(*this).add(*this); }
void Scrollbar::on_disable() { set_of(*this).remove(*this); }
void Dropdown::on_enable() { set_of(*this).add(*this); }
void Dropdown::on_disable() { set_of(*this).remove(*this); }

// The quoted names here and in the registrations below are the names the fields go by in data;
// renaming a member leaves data intact as long as its string stays.
ENGINE_REGISTER_COMPONENT(Canvas) {
    type.field("referenceResolution", &Canvas::referenceResolution)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

ENGINE_REGISTER_COMPONENT(RectTransform) {
    type.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("pivot", &RectTransform::pivot)
        .field("localScale", &RectTransform::localScale);
}

ENGINE_REGISTER_COMPONENT(CanvasGroup) {
    type.field("alpha", &CanvasGroup::alpha).field("interactable", &CanvasGroup::interactable);
}

// --- sprites, text, images -------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::load(const std::filesystem::path& file) {
    std::string bytes, error;
    std::shared_ptr<Texture> tex;
    // Reading and decoding report into the same string, so the single log line below covers both
    // failures.
    if (read_file_bounded(file, Texture::kMaxFileBytes, &bytes, &error)) tex = Texture::decode(bytes, &error);
    if (!tex) {
        log::error("sprite '" + file.string() + "' " + error);
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(tex);
    sprite->name = file.stem().string();
    return sprite;
}

ENGINE_REGISTER_COMPONENT(Text) {
    type.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold);
}

ENGINE_REGISTER_COMPONENT(Image) {
    type.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("filled", &Image::filled)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("rotation", &Image::rotation)
        .field("raycastTarget", &Image::raycastTarget);
}

// --- bindings --------------------------------------------------------------------------------------

namespace {
std::string describe(const WidgetBinding& b) {
    return b.target + (b.component.empty() ? "" : "/" + b.component) + "." + b.method;
}
}  // namespace

void WidgetBinding::invoke(const MethodArg& override_arg) const {
    Engine* e = Engine::current_or_null();
    // Without a current engine there is nothing to look the target up in, and the call does
    // nothing, without a log entry.
    if (!e) return;
    // A bare name also finds a nested object, as long as it is active.
    SceneObject* obj = e->find_by_path(target);
    if (!obj) obj = e->find(target);
    if (!obj) {
        log::error("widget handler " + describe(*this) + ": no object '" + target + "'");
        return;
    }
    // An empty override means the caller has no value to pass, as with a click, and the binding's
    // own argument is used. A slider's new value replaces the stored argument.
    const MethodArg& arg = std::holds_alternative<std::monostate>(override_arg) ? this->arg : override_arg;
    // Without a component name the method goes to the object as a message; it is an error when
    // nothing there takes it.
    if (component.empty()) {
        if (!e->send_message(*obj, method, arg))
            log::error("widget handler " + describe(*this) + ": no component of '" + target + "' has '" + method + "'");
        return;
    }
    Component* c = obj->get_component_by_type(component);
    if (!c) {
        log::error("widget handler " + describe(*this) + ": '" + target + "' has no " + component);
        return;
    }
    if (!e->call_method(*c, method, arg))
        log::error("widget handler " + describe(*this) + ": " + component + " has no method '" + method + "'");
}

template <>
struct FieldTraits<WidgetBinding> {
    static void read(WidgetBinding& v, const Json& j, LoadContext&) {
        if (!j.is_object()) throw FieldError("expected a handler {\"target\", \"component\", \"method\", \"arg\"}");
        // A missing key and an explicit null count as the same thing: an error for a required key,
        // an empty text for an optional one. Another type throws in both cases.
        auto text = [&](const char* key, bool required) -> std::string {
            auto it = j.find(key);
            if (it == j.end() || it->is_null()) {
                if (required) throw FieldError(std::string("handler needs \"") + key + "\"");
                return {};
            }
            if (!it->is_string()) throw FieldError(std::string("handler \"") + key + "\" must be a text");
            return it->get<std::string>();
        };
        // Filled on the side and moved into place at the end, so a throw halfway leaves the old
        // binding untouched.
        WidgetBinding b;
        b.target = text("target", true);
        b.component = text("component", false);
        b.method = text("method", true);
        if (auto it = j.find("arg"); it != j.end()) {
            if (it->is_boolean()) b.arg = it->get<bool>();
            else if (it->is_number()) b.arg = detail::json_number(*it);
            else if (it->is_string()) b.arg = it->get<std::string>();
            else if (!it->is_null()) throw FieldError("handler \"arg\" must be true/false, a number or a text");
        }
        // Rejects misspelt keys: an unnoticed "componet" would turn the binding into a message to
        // the whole object.
        for (auto& [key, value] : j.items())
            if (key != "target" && key != "component" && key != "method" && key != "arg")
                throw FieldError("handler has an unknown key '" + key + "'");
        v = std::move(b);
    }
    static Json write(const WidgetBinding& v) {
        Json j = {{"target", v.target}, {"method", v.method}};
        // An empty component and an empty argument are left out, which read() turns back into the
        // same empty values.
        if (!v.component.empty()) j["component"] = v.component;
        if (auto* b = std::get_if<bool>(&v.arg)) j["arg"] = *b;
        else if (auto* f = std::get_if<float>(&v.arg)) j["arg"] = *f;
        else if (auto* s = std::get_if<std::string>(&v.arg)) j["arg"] = *s;
        return j;
    }
};

namespace {
// Handlers may change the widget (or destroy it at once): call from a copy.
void invoke_all(std::vector<WidgetBinding> bindings, const MethodArg& arg = {}) {
    // The argument is built from the value at the call, so later handlers in the list still
    // receive it when an earlier one sets the widget to something else.
    for (auto& b : bindings) b.invoke(arg);
}
}  // namespace

bool widget_accepts_input(const Component& widget) {
    // A handler may have destroyed it at once earlier in the frame.
    if (!widget.alive() || !widget.object().alive() || !widget.is_active_and_enabled()) return false;
    // Starts at the widget's own object. One enabled group with interaction off blocks everything
    // below it, and an interactable group further down cannot undo that; a disabled group has no
    // say. The widget's own interactable flag is left to the callers.
    for (const Transform* t = &widget.transform(); t; t = t->parent())
        for (auto* g : t->object().get_components<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

// --- button ----------------------------------------------------------------------------------------

void Button::press() {
    if (!interactable || !widget_accepts_input(*this)) return;
    // A count rather than a flag, since several pointers can hold the button at once. It is raised
    // before the handlers run so that they see pressed() as true.
    ++holds_;
    invoke_all(onPress);
}

void Button::release(bool inside) {
    // A release without a counted press is ignored, so a press the button refused leads to no
    // click. The interactable flag is not tested here: a button switched off while held still
    // lowers its count and runs onRelease, but does not click.
    if (holds_ == 0 || !is_active_and_enabled()) return;
    --holds_;
    invoke_all(onRelease);
    // A handler may have hidden or disabled it.
    if (inside && interactable && widget_accepts_input(*this)) invoke_all(onClick);
}

Color Button::current_color() const {
    if (!interactable || !widget_accepts_input(*this)) return disabledColor;
    return pressed() ? pressedColor : normalColor;
}

ENGINE_REGISTER_COMPONENT(Button) {
    type.field("interactable", &Button::interactable)
        .field("navigable", &Button::navigable)
        .field("onClick", &Button::onClick)
        .field("onPress", &Button::onPress)
        .field("onRelease", &Button::onRelease)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
}

// --- slider ----------------------------------------------------------------------------------------

float Slider::normalized_value() const {
    float span = maxValue - minValue;
    // Equal limits would divide by zero. Reversed limits work: from 10 down to 0, the value 7.5
    // gives -2.5 / -10 = 0.25.
    return span == 0 ? 0.0f : std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

bool Slider::apply(float v) {
    if (!std::isfinite(v)) {
        log::warning("slider '" + object().path() + "': value is not a number; kept " + std::to_string(value_));
        return false;
    }
    // std::clamp needs its bounds in order, and minValue may be the larger one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Compared after clamping and rounding, so a drag from 3.2 to 3.4 on a whole-number slider
    // stays at 3 and notifies nobody.
    bool changed = v != value_;
    value_ = v;
    // The parts are laid out even when the value is the same, so setting the current value again
    // brings them in line with changed limits.
    float t = normalized_value();
    if (auto* fill = fillRect.get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = t;
    }
    // Equal anchors keep the handle's width at its sizeDelta while it moves.
    if (auto* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
    return changed;
}

void Slider::set_value(float v) {
    if (apply(v)) invoke_all(onValueChanged, value_);
}

void Slider::set_value_without_notify(float v) { apply(v); }

ENGINE_REGISTER_COMPONENT(Slider) {
    type.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("interactable", &Slider::interactable)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("backgroundColor", &Slider::backgroundColor)
        .field("fillColor", &Slider::fillColor)
        .property<float>("value", [](const Slider& s) { return s.value(); },
                         [](Slider& s, const float& v) { s.set_value_without_notify(v); });
}

// --- scroll bar ------------------------------------------------------------------------------------

bool Scrollbar::apply(float v) {
    if (!std::isfinite(v)) {
        log::warning("scroll bar '" + object().path() + "': value is not a number; kept " + std::to_string(value_));
        return false;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    bool changed = v != value_;
    value_ = v;
    float s = std::clamp(size, 0.0f, 1.0f);
    if (auto* handle = handleRect.get()) {
        if (vertical) {
            // The handle travels over what its size leaves free, so it stays within the track.
            // With value 0.25 and size 0.2 its top is at 1 - 0.25 * 0.8 = 0.8 and its bottom at
            // 0.6; value 0 puts it at the top because y points up.
            handle->anchorMax.y = 1 - value_ * (1 - s);
            handle->anchorMin.y = handle->anchorMax.y - s;
        } else {
            handle->anchorMin.x = value_ * (1 - s);
            handle->anchorMax.x = handle->anchorMin.x + s;
        }
    }
    return changed;
}

void Scrollbar::set_value(float v) {
    // The content below is placed even when the value did not change or was refused, so setting
    // the same value again realigns content that has been resized.
    bool changed = apply(v);
    if (auto* c = content.get()) {
        // The viewport is the content's parent rectangle; the content slides by the part that
        // does not fit.
        const Transform* parent = c->transform().parent();
        Vec2 viewport = parent ? ui::frame_of(parent->object(), ui::screen_size()).size : ui::screen_size();
        Vec4 r = ui::local_rect(*c, viewport);
        // The content's own scale counts towards its length, and its edge is found about the pivot
        // in the same way as in frame_of.
        Vec2 extent = Vec2{r.z, r.w} * c->localScale;
        Vec2 pivot_at = Vec2{r.x, r.y} + c->pivot * Vec2{r.z, r.w};
        Vec2 min = pivot_at - c->localScale * c->pivot * Vec2{r.z, r.w};
        if (vertical) {
            float overflow = std::max(0.0f, extent.y - viewport.y);
            float top = min.y + extent.y;
            // Adds the distance between the wanted and the present top edge, so repeated calls do
            // not drift. With a viewport 100 high, content 300 high and value 0.5, the overflow is
            // 200 and the top belongs at 100 + 100 = 200. Content that fits has no overflow and
            // stays lined up with the top.
            c->anchoredPosition.y += viewport.y + value_ * overflow - top;
        } else {
            float overflow = std::max(0.0f, extent.x - viewport.x);
            c->anchoredPosition.x += -value_ * overflow - min.x;
        }
    }
    if (changed) invoke_all(onValueChanged, value_);
}

// Moves the handle but not the content, and calls no handler.
void Scrollbar::set_value_without_notify(float v) { apply(v); }

ENGINE_REGISTER_COMPONENT(Scrollbar) {
    type.field("content", &Scrollbar::content)
        .field("handleRect", &Scrollbar::handleRect)
        .field("vertical", &Scrollbar::vertical)
        .field("size", &Scrollbar::size)
        .field("interactable", &Scrollbar::interactable)
        .field("onValueChanged", &Scrollbar::onValueChanged)
        .field("backgroundColor", &Scrollbar::backgroundColor)
        .field("handleColor", &Scrollbar::handleColor)
        .property<float>("value", [](const Scrollbar& s) { return s.value(); },
                         [](Scrollbar& s, const float& v) { s.set_value_without_notify(v); });
}

// --- drop-down -------------------------------------------------------------------------------------

void Dropdown::set_value(int v) {
    // Closes the list before the comparison, so choosing the current entry again closes it too,
    // without calling the handlers.
    expanded = false;
    if (v == value_) return;
    set_value_without_notify(v);
    invoke_all(onValueChanged, static_cast<float>(value_));
}

void Dropdown::set_value_without_notify(int v) {
    // Stored before the caption is fetched, because caption() reads it.
    value_ = v;
    if (auto* t = captionText.get()) t->text = caption();
}

std::string Dropdown::caption() const {
    // With three options, -1 and 3 both give an empty caption. The cast keeps the comparison
    // signed.
    return value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_] : std::string();
}

ENGINE_REGISTER_COMPONENT(Dropdown) {
    type.field("options", &Dropdown::options)
        .field("onValueChanged", &Dropdown::onValueChanged)
        .field("interactable", &Dropdown::interactable)
        .field("captionText", &Dropdown::captionText)
        .field("fontSize", &Dropdown::fontSize)
        .field("color", &Dropdown::color)
        .field("textColor", &Dropdown::textColor)
        .property<int>("value", [](const Dropdown& d) { return d.value(); },
                       [](Dropdown& d, const int& v) { d.set_value_without_notify(v); });
}

}  // namespace engine
