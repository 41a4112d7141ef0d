// Moving through widgets with keys or a controller, and scrolling lists with the mouse wheel. The
// focus goes only to widgets a pointer at their centre would reach, so a dialog's shade keeps it off
// the screen below and a lock keeps it off a locked level; buttons a level rides with stay out.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

Vec2 centre_of(Vec4 r) { return {r.x + r.z / 2, r.y + r.w / 2}; }

bool inside(Vec2 p, Vec4 r) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w; }

bool under(const SceneObject& obj, const SceneObject& ancestor) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (&t->object() == &ancestor) return true;
    return false;
}

// Keys and a controller act on the focus; a mouse or a finger puts it away.
bool keys_in_use(const Input& in) {
    return in.last_device() == InputDevice::Keyboard || in.last_device() == InputDevice::Controller;
}

}  // namespace

Component* UiSystem::focused() const {
    const Entry* e = entry_for(focus_.get());
    return e && focusable(*e) ? focus_.get() : nullptr;
}

void UiSystem::set_focus(Component* widget) {
    if (widget && widget != focus_.get()) log::debug("focus on '" + widget->object().path() + "'");
    focus_.reset(widget);
    if (const Entry* e = entry_for(widget)) scroll_into_view(*e);
}

const UiSystem::Entry* UiSystem::scroller_of(const SceneObject& obj) const {
    for (auto& e : entries_)
        if (e.scrollbar && e.scrollbar->content && under(obj, e.scrollbar->content->object())) return &e;
    return nullptr;
}

bool UiSystem::focusable(const Entry& e) const {
    Component* w = e.widget();
    if (!w || e.scrollbar || e.alpha <= 0.01f || !widget_accepts_input(*w)) return false;
    if (e.button && (!e.button->navigable || !e.button->interactable)) return false;
    if (e.slider && !e.slider->interactable) return false;
    if (e.dropdown && !e.dropdown->interactable) return false;
    const Vec4 r = e.frame.rect();
    if (r.z <= 0 || r.w <= 0) return false;
    const Vec2 c = centre_of(r);
    const Vec2 at{c.x * e.scale, screen_.y - c.y * e.scale};
    // A widget off the screen is out of reach unless a list scrolls it into view.
    const bool on_screen = at.x >= 0 && at.y >= 0 && at.x <= screen_.x && at.y <= screen_.y;
    if (!on_screen && !scroller_of(*e.object)) return false;
    const Entry* top = hit(at);
    return top && top->object == e.object;
}

const UiSystem::Entry* UiSystem::first_focusable() const {
    // Only on a screen that stands still: a panel sliding in shows its last buttons first.
    // A screen that holds a list is there for it: its first entry, before the buttons around it.
    // Then the top-most on the screen, then the left-most: where a reader starts.
    const Entry* best = nullptr;
    bool best_listed = false;
    float best_y = 0, best_x = 0;
    for (auto& e : entries_) {
        if (moving_.count(e.object) || !focusable(e)) continue;
        const Vec4 r = e.frame.rect();
        const Vec2 c = centre_of(r) * e.scale;
        // An entry the list has scrolled out of view is not where the screen starts.
        const bool shown = c.x >= 0 && c.y >= 0 && c.x <= screen_.x && c.y <= screen_.y;
        const bool listed = shown && scroller_of(*e.object) != nullptr;
        if (best_listed && !listed) continue;
        if (listed && !best_listed) best = nullptr;
        best_listed = listed;
        const float top = (r.y + r.w) * e.scale, left = r.x * e.scale;
        if (!best || top > best_y + 1 || (std::abs(top - best_y) <= 1 && left < best_x)) {
            best = &e;
            best_y = top;
            best_x = left;
        }
    }
    return best;
}

void UiSystem::move_focus(const Entry& from, Vec2 direction) {
    const Vec4 fr = from.frame.rect();
    const Vec2 start = centre_of(fr) * from.scale;
    const Entry* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (auto& e : entries_) {
        if (&e == &from || !focusable(e)) continue;
        const Vec2 d = centre_of(e.frame.rect()) * e.scale - start;
        const float along = d.x * direction.x + d.y * direction.y;
        if (along <= 1) continue;
        const float aside = std::abs(d.x * direction.y - d.y * direction.x);
        // Straight ahead before off to a side: a column's next entry, not a nearer one beside it.
        const float score = along + 2 * aside;
        if (score < best_score) {
            best_score = score;
            best = &e;
        }
    }
    if (best) set_focus(best->widget());
}

void UiSystem::next_focus(const Entry& from) {
    // The next in the order the scene lists them, round to the first.
    std::vector<const Entry*> all;
    for (auto& e : entries_)
        if (focusable(e)) all.push_back(&e);
    auto it = std::find(all.begin(), all.end(), &from);
    if (it == all.end() || all.size() < 2) return;
    ++it;
    set_focus((it == all.end() ? all.front() : *it)->widget());
}

void UiSystem::scroll_into_view(const Entry& e) {
    const Entry* bar = scroller_of(*e.object);
    if (!bar) return;
    Scrollbar& s = *bar->scrollbar;
    const SceneObject& content = s.content->object();
    const Transform* port = content.transform().parent();
    if (!port) return;
    const Vec4 c = ui::frame_of(content, screen_).rect();
    const Vec4 v = ui::frame_of(port->object(), screen_).rect();
    const Vec4 w = e.frame.rect();
    float lo = 0, hi = 1;
    if (s.vertical) {
        const float travel = c.w - v.w;
        if (travel <= 0) return;
        const float from_top = (c.y + c.w) - (w.y + w.w);
        lo = (from_top + w.w - v.w) / travel;
        hi = from_top / travel;
    } else {
        const float travel = c.z - v.z;
        if (travel <= 0) return;
        const float from_start = w.x - c.x;
        lo = (from_start + w.z - v.z) / travel;
        hi = from_start / travel;
    }
    const float value = std::clamp(std::clamp(s.value(), lo, std::max(lo, hi)), 0.0f, 1.0f);
    if (value != s.value()) s.set_value(value);
}

void UiSystem::scroll_lists() {
    const Input& in = engine_.input();
    const float notches = in.scroll();
    if (notches == 0) return;
    const auto& pointers = in.pointers();
    auto mouse = std::find_if(pointers.begin(), pointers.end(), [](const Pointer& p) { return p.id == -1; });
    if (mouse == pointers.end()) return;
    // The top-most list under the mouse: its viewport or its bar.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Scrollbar* s = it->scrollbar;
        if (!s || !s->content || !s->interactable || !widget_accepts_input(*s)) continue;
        const SceneObject& content = s->content->object();
        const Transform* port = content.transform().parent();
        if (!port) continue;
        const Vec2 p = ui::screen_to_canvas(mouse->position, screen_, it->scale);
        const Vec4 v = ui::frame_of(port->object(), screen_).rect();
        if (!inside(p, v) && !it->frame.contains(p)) continue;
        const Vec4 c = ui::frame_of(content, screen_).rect();
        const float view = s->vertical ? v.w : v.z;
        const float travel = (s->vertical ? c.w : c.z) - view;
        if (travel <= 0) return;
        // A notch moves the list a third of what it shows; away from the player goes back to the start.
        s->set_value(s->value() - notches * view / 3 / travel);
        return;
    }
}

void UiSystem::navigate() {
    Input& in = engine_.input();
    scroll_lists();
    const bool up = in.get_button_down("NavUp"), down = in.get_button_down("NavDown");
    const bool left = in.get_button_down("NavLeft"), right = in.get_button_down("NavRight");
    const bool submit = in.get_button_down("Submit"), next = in.get_button_down("NavNext");

    if (Dropdown* open = open_dropdown()) {
        // An open list: the arrows go through it and Enter takes the entry they are on, as a click
        // on it would.
        if (browsing_.get() != open) {
            browsing_.reset(open);
            browsing_from_ = open->value();
        }
        const int last = static_cast<int>(open->options.size()) - 1;
        if ((up || down) && last >= 0)
            open->set_value_without_notify(std::clamp(open->value() + (down ? 1 : -1), 0, last));
        if (submit) {
            const int chosen = open->value();
            open->set_value_without_notify(browsing_from_);
            open->set_value(chosen);
            browsing_.reset();
        }
        return;
    }
    browsing_.reset();
    const Entry* current = entry_for(focus_.get());
    if (!current || !focusable(*current)) {
        current = nullptr;
        focus_.reset();
        // A player on keys finds the focus on the first widget of what has just opened; the key that
        // brings it there does nothing more.
        // It does not scroll a list: what shows stays where it is.
        if (keys_in_use(in))
            if (const Entry* first = first_focusable()) {
                log::debug("focus on '" + first->object->path() + "'");
                focus_.reset(first->widget());
            }
        return;
    }
    if (submit) {
        if (current->button) {
            current->button->click();
        } else if (Dropdown* d = current->dropdown) {
            for (auto& other : entries_)
                if (other.dropdown) other.dropdown->expanded = false;
            d->expanded = true;
        }
        return;
    }
    if (Slider* s = current->slider; s && (left || right)) {
        const float step = s->wholeNumbers ? 1.0f : (s->maxValue - s->minValue) / 10;
        s->set_value(s->value() + (right ? step : -step));
        return;
    }
    if (next) next_focus(*current);
    // Canvas units, y up.
    else if (up) move_focus(*current, {0, 1});
    else if (down) move_focus(*current, {0, -1});
    else if (left) move_focus(*current, {-1, 0});
    else if (right) move_focus(*current, {1, 0});
}

void UiSystem::draw_focus() {
    if (!keys_in_use(engine_.input())) return;
    const Entry* e = entry_for(focused());
    if (!e || e->alpha <= 0) return;
    const Vec4 r = e->frame.rect();
    const float pad = 3 * e->scale;
    const Vec4 px{r.x * e->scale - pad, screen_.y - (r.y + r.w) * e->scale - pad, r.z * e->scale + 2 * pad,
                  r.w * e->scale + 2 * pad};
    renderer_->outline_rect(UiRenderer::Layer::Widgets, px, {1.0f, 0.85f, 0.2f, e->alpha}, std::max(2.0f, 3 * e->scale));
}

}  // namespace engine
