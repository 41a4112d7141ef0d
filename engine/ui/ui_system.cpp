/*
 * Flattens the enabled canvases into one back-to-front list of entries, which hit testing, pointer
 * handling, drop-down lists and drawing all read. collect() builds the list: the walk hands
 * canvas, scale, frame and alpha down from parent to child, and hit() reads the result backwards
 * while draw() reads it forwards. The entries hold raw pointers, so the list is rebuilt before
 * input, again before drawing, and cleared when a scene unloads. A press stores its target under
 * the pointer's id, drags and the release look it up there, and layout and hit tests share the
 * screen size that collect() took.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "engine/core/component_set.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/window.h"
#include "engine/ui/gui.h"
#include "engine/ui/gui_context.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

namespace {

// The error_code overload reports failure by returning false instead of throwing, so a missing
// path, a directory or a failed lookup all count as not readable.
bool readable(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Scales only the alpha, so a faded canvas group thins a colour without darkening it.
Color tinted(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

UiSystem::UiSystem(Engine& engine, Fonts fonts)
    : engine_(engine), fonts_(std::move(fonts)), gui_(std::make_unique<GuiContext>()) {
    // Said at once, window or not: text would fall back to ImGui's own small font.
    for (auto* f : {&fonts_.regular, &fonts_.bold})
        if (!readable(*f)) log::error("font '" + f->string() + "' not found; text is drawn with the built-in font");
    // An empty fallback path is a valid choice and stays silent, unlike the two main fonts.
    if (!fonts_.fallback.empty() && !readable(fonts_.fallback))
        log::error("font '" + fonts_.fallback.string() + "' not found; Chinese text is drawn as question marks");
    // Gives layout a size before the first frame; the frame methods below set it again from the
    // window when there is one.
    ui::set_screen_size(Application::screen_size());
}

UiSystem::~UiSystem() {
    // Clears the global only while it points at this system's own context, so another system's
    // active context is left alone.
    if (detail::g_gui == gui_.get()) detail::g_gui = nullptr;
    renderer_.reset();
}

// Drops what refers to the old scene's objects. A pointer still held down loses its state here, so
// its later drag and release find nothing in pointers_ and do nothing.
void UiSystem::scene_unloading() {
    pointers_.clear();
    focus_.reset();
    entries_.clear();
    index_.clear();
}

void UiSystem::warn_once(const Component& c, const std::string& text) {
    // The map is keyed by address, and a new component may get the address of a dead one. The weak
    // life token tells them apart: while it lives the message was already given, and once it has
    // expired the component counts as new and is reported again.
    auto [it, fresh] = warned_.try_emplace(&c, c.life_token());
    if (!fresh && !it->second.expired()) return;
    it->second = c.life_token();
    log::error(text);
}

// --- what is on the screen -------------------------------------------------------------------------

void UiSystem::collect() {
    // Taken once per pass, so that frames, hit tests and drawing all convert with the same size
    // even if the global changes in between.
    screen_ = ui::screen_size();
    entries_.clear();
    index_.clear();
    canvases_.clear();
    // From each enabled canvas that no other canvas holds, not from every object of the scene: the
    // walk costs what the UI holds. Canvas groups above a canvas still fade it.
    for (Canvas* canvas : engine_.enabled_set<Canvas>().items()) {
        // The climb does two jobs: it finds out whether an enabled canvas stands above, and it
        // multiplies the groups on the way. Groups of 0.5 and 0.4 above a canvas start it at alpha
        // 0.2.
        float alpha = 1;
        bool inner = false;
        for (const Transform* t = canvas->transform().parent(); t && !inner; t = t->parent()) {
            for (auto& cp : t->object().components()) {
                const Component* c = cp.get();
                if (!c->alive() || !c->enabled()) continue;
                if (typeid(*c) == typeid(Canvas)) inner = true;
                else if (typeid(*c) == typeid(CanvasGroup)) alpha *= std::clamp(static_cast<const CanvasGroup*>(c)->alpha, 0.0f, 1.0f);
            }
        }
        // An inner canvas is skipped because the walk from the outer one reaches it as a child;
        // starting here too would list its widgets twice. The scale 1 and the frame are only
        // starting values, replaced as soon as collect_object meets the canvas.
        if (!inner && !canvas->object().destroyed())
            collect_object(canvas->object(), nullptr, 1, {{0, 0}, {1, 1}, screen_}, alpha);
    }
    // Within a canvas the hierarchy order stands; canvases stack by sortingOrder, then scene order.
    if (canvases_.size() > 1)
        std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
            // Two entries compare equal only within one canvas, where the stable sort keeps the
            // walk's order. With sortingOrder 0, 5, 0 in canvases_, the first canvas comes first,
            // then the third, and the second ends on top.
            return std::pair(a.canvas->sortingOrder, canvas_rank(a.canvas)) <
                   std::pair(b.canvas->sortingOrder, canvas_rank(b.canvas));
        });
    // Filled after the sort, since sorting changes the positions it stores.
    for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].object] = i;
    warn_outside_canvases();
}

// A widget with no canvas above it is not shown: said once for each, as the scene is built.
void UiSystem::warn_outside_canvases() {
    auto check = [&](const auto& widgets) {
        for (const Component* w : widgets) {
            // The index answers for shown widgets without a climb. Absence alone is no proof of a
            // missing canvas, so the ancestors are searched before anything is logged.
            if (index_.count(&w->object())) continue;
            bool held = false;
            for (const Transform* t = &w->transform(); t && !held; t = t->parent())
                if (const Canvas* c = t->object().get_component<Canvas>(); c && c->enabled()) held = true;
            if (!held)
                warn_once(*w, std::string(w->type_name()) + " on '" + w->object().path() +
                                  "' has no Canvas above it; it is not shown and takes no input");
        }
    };
    check(engine_.enabled_set<Button>().items());
    check(engine_.enabled_set<Slider>().items());
    check(engine_.enabled_set<Scrollbar>().items());
    check(engine_.enabled_set<Dropdown>().items());
    check(engine_.enabled_set<Image>().items());
    check(engine_.enabled_set<Text>().items());
}

// A canvas that is not in the list gets the list's size as its rank, behind all the others.
// Entries carry their root canvas, so inner canvases do not come up here.
size_t UiSystem::canvas_rank(const Canvas* c) const {
    return static_cast<size_t>(std::find(canvases_.begin(), canvases_.end(), c) - canvases_.begin());
}

// Adds the object before its children, which puts children above their parent and later siblings
// above earlier ones. Canvas, scale and alpha are passed by value, so what one branch changes does
// not reach its siblings. An inactive object cuts off its whole subtree.
void UiSystem::collect_object(SceneObject& obj, Canvas* canvas, float scale, const ui::RectFrame& parent,
                              float alpha) {
    if (!obj.active_self() || obj.destroyed()) return;
    Entry e;
    e.object = &obj;
    const RectTransform* rt = nullptr;
    bool any = false;
    for (auto& cp : obj.components()) {
        Component* c = cp.get();
        if (!c->alive() || !c->enabled()) continue;
        // The widget classes are final and the program is linked statically, so each has exactly one
        // type_info: comparing addresses is exact, and far cheaper than comparing names.
        const std::type_info* t = &typeid(*c);
        if (t == &typeid(Canvas)) {
            // Only the outermost canvas sets the scale. One met further down changes nothing, and
            // its object is laid out like any other.
            if (!canvas) {
                canvas = static_cast<Canvas*>(c);
                scale = canvas->scale_factor(screen_);
                canvases_.push_back(canvas);
            }
        } else if (t == &typeid(RectTransform)) {
            rt = static_cast<RectTransform*>(c);
        } else if (t == &typeid(CanvasGroup)) {
            alpha *= std::clamp(static_cast<CanvasGroup*>(c)->alpha, 0.0f, 1.0f);
        } else if (t == &typeid(Button)) {
            e.button = static_cast<Button*>(c), any = true;
        } else if (t == &typeid(Slider)) {
            e.slider = static_cast<Slider*>(c), any = true;
        } else if (t == &typeid(Scrollbar)) {
            e.scrollbar = static_cast<Scrollbar*>(c), any = true;
        } else if (t == &typeid(Dropdown)) {
            e.dropdown = static_cast<Dropdown*>(c), any = true;
        } else if (t == &typeid(Image)) {
            e.image = static_cast<Image*>(c), any = true;
        } else if (t == &typeid(Text)) {
            e.text = static_cast<Text*>(c), any = true;
        }
    }
    ui::RectFrame frame = parent;
    if (canvas && &canvas->object() == &obj) {
        // The root canvas covers the screen in its own units, whatever its RectTransform says:
        // 1280x720 pixels at scale 2 make a frame of 640x360.
        frame = {{0, 0}, {1, 1}, screen_ / scale};
    } else if (rt) {
        // The size stays unscaled for laying out children, while the scale goes into the frame and
        // is applied about the pivot. A rect (100, 50, 200, 40) with pivot 0.5 and localScale 2
        // under a plain parent has its pivot at (200, 70); the origin becomes (0, 30), and the
        // doubled 400x80 area is still centred on (200, 70).
        Vec4 r = ui::local_rect(*rt, parent.size);
        Vec2 size{r.z, r.w};
        Vec2 pivot_at = Vec2{r.x, r.y} + rt->pivot * size;
        frame = {parent.origin + parent.scale * (pivot_at - rt->localScale * rt->pivot * size),
                 parent.scale * rt->localScale, size};
    }
    // An object with no widget, image or text gets no entry, but its frame and alpha still count
    // for its children. One without a RectTransform hands on its parent's frame.
    if (any) {
        {
            e.canvas = canvas;
            e.scale = scale;
            e.frame = frame;
            e.alpha = alpha;
            // Parts of sliders, scroll bars and drop-downs that the scene or a handler may have moved
            // follow the values again.
            if (e.slider) e.slider->set_value_without_notify(e.slider->value());
            // Done before the children are walked, so parts that are children get their frames
            // from the new positions in the same pass.
            if (e.scrollbar) e.scrollbar->set_value_without_notify(e.scrollbar->value());
            if (e.dropdown && e.dropdown->captionText) e.dropdown->captionText->text = e.dropdown->caption();
            entries_.push_back(e);
        }
    }
    for (Transform* child : obj.transform().children())
        collect_object(child->object(), canvas, scale, frame, alpha);
}

// The result points into entries_ and is valid only until the next collect().
const UiSystem::Entry* UiSystem::entry_for_object(const SceneObject& obj) const {
    auto it = index_.find(&obj);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const UiSystem::Entry* UiSystem::entry_for(const Component* widget) const {
    return widget ? entry_for_object(widget->object()) : nullptr;
}

// Goes through the list from the end, so the first match is the top-most one.
const UiSystem::Entry* UiSystem::hit(Vec2 screen_point) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const Entry& e = *it;
        // Handlers may have switched objects off since the list was built.
        if (!e.object->alive() || !e.object->active_in_hierarchy()) continue;
        // Text alone does not stop a pointer, and neither does an image whose raycastTarget is
        // off; what lies behind them is tried next.
        bool target = e.widget() || (e.image && e.image->raycastTarget);
        if (!target) continue;
        // Converted anew for each candidate, because canvases can differ in scale.
        if (!e.frame.contains(ui::screen_to_canvas(screen_point, screen_, e.scale))) continue;
        // The widget on this object or the nearest one above it, within the canvas, takes it.
        for (const Transform* t = &e.object->transform(); t; t = t->parent()) {
            // The climb begins at the object itself, so a widget is its own owner, while an image
            // inside a button yields the button's entry. The canvas object is still tested before
            // the loop stops there.
            if (const Entry* owner = entry_for_object(t->object()); owner && owner->widget()) return owner;
            if (&t->object() == &e.canvas->object()) break;
        }
        return &e;  // a blocking image
    }
    return nullptr;
}

// Rebuilds the list so that the answer fits the scene as it is now; Entry pointers obtained
// earlier are invalid afterwards.
Component* UiSystem::widget_at(Vec2 screen_point) {
    collect();
    const Entry* e = hit(screen_point);
    return e ? e->widget() : nullptr;
}

// --- drop-down lists ---------------------------------------------------------------------------------

Dropdown* UiSystem::open_dropdown() const {
    // If several lists are marked open, the top-most one counts.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->dropdown && it->dropdown->expanded && it->object->active_in_hierarchy()) return it->dropdown;
    return nullptr;
}

// Canvas y runs upwards, so entries below the drop-down have a smaller y. At y 100 and height 30,
// three options end at y 10, with entry 0 at 70 and entry 2 at 10. A fourth would end at -20, so
// the whole list flips and entry 0 lies at 130.
Vec4 UiSystem::option_rect(const Entry& e, int i) {
    Vec4 r = e.frame.rect();
    float below = r.y - (i + 1) * r.w;
    float lowest = r.y - static_cast<float>(e.dropdown->options.size()) * r.w;
    // A list that would leave the bottom of the canvas opens upwards.
    if (lowest < 0) return {r.x, r.y + (i + 1) * r.w, r.z, r.w};
    return {r.x, below, r.z, r.w};
}

int UiSystem::option_at(const Entry& e, Vec2 screen_point) const {
    Vec2 p = ui::screen_to_canvas(screen_point, screen_, e.scale);
    for (int i = 0; i < static_cast<int>(e.dropdown->options.size()); ++i) {
        Vec4 r = option_rect(e, i);
        // Both edges count as inside, and on an edge shared by two entries the lower index wins.
        if (p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w) return i;
    }
    return -1;
}

// --- input -----------------------------------------------------------------------------------------

// Scripted widget events become pointers here, before the host's overlays and the widgets see the
// frame's input: a scripted click is a press and release at the widget's centre on the screen, and
// reaches whatever a mouse there would.
void UiSystem::begin_frame() {
    auto events = engine_.input().take_widget_events();
    // Without events the extra collect() is saved, since before_update() makes its own.
    if (events.empty()) return;
    Window* w = Window::current();
    ui::set_screen_size(w ? w->window_size() : Application::screen_size());
    collect();
    for (auto& e : events) handle_script_event(e);
}

void UiSystem::before_update() {
    Window* w = Window::current();
    ui::set_screen_size(w ? w->window_size() : Application::screen_size());
    // The order matters from here on: layout needs the screen size set above, and movement,
    // pointers and focus all read the fresh entries.
    collect();
    note_movement();
    // Events pushed after the start of the frame still play, a frame's input late for the host.
    for (auto& e : engine_.input().take_widget_events()) handle_script_event(e);
    handle_pointers();
    navigate();
}

// Meant to run once per frame: a second call would compare the rectangles with themselves and find
// nothing moving.
void UiSystem::note_movement() {
    moving_.clear();
    std::unordered_map<const SceneObject*, Vec4> now;
    now.reserve(entries_.size());
    for (auto& e : entries_) {
        // Compared in pixels, so a change of canvas scale counts as movement as well.
        const Vec4 r = e.frame.rect() * e.scale;
        now.emplace(e.object, r);
        auto it = last_rects_.find(e.object);
        // An object seen for the first time has no earlier rectangle and does not count as moving.
        if (it != last_rects_.end() && it->second != r) moving_.insert(e.object);
    }
    // Replacing the whole map also forgets the objects that have left the list.
    last_rects_ = std::move(now);
}

std::optional<Vec2> UiSystem::script_point(const std::string& path, std::string* why) const {
    SceneObject* obj = engine_.find_by_path(path);
    if (!obj) obj = engine_.find(path);
    if (!obj) {
        // "Canvas/Quality/2" or "Canvas/Quality/High": an entry of an open drop-down's list.
        size_t slash = path.rfind('/');
        // A path without a slash gets no parent and returns below, so the cut after the slash is
        // only made when there is one.
        SceneObject* parent = slash == std::string::npos ? nullptr : engine_.find_by_path(path.substr(0, slash));
        Dropdown* d = parent ? parent->get_component<Dropdown>() : nullptr;
        if (!d) {
            *why = "no object there";
            return std::nullopt;
        }
        const std::string last = path.substr(slash + 1);
        int option = -1;
        // The entry's text is tried before its number: with the options "2", "1", "0", a path
        // ending in "/2" means entry 0.
        auto at = std::find(d->options.begin(), d->options.end(), last);
        if (at != d->options.end()) {
            option = static_cast<int>(at - d->options.begin());
        } else {
            int i = -1;
            auto [p, ec] = std::from_chars(last.data(), last.data() + last.size(), i);
            // The number must use up the whole text and lie in range, so "2x", "-1" and, with
            // three options, "3" are all refused.
            if (ec == std::errc() && p == last.data() + last.size() && i >= 0 && i < static_cast<int>(d->options.size()))
                option = i;
        }
        const Entry* e = entry_for(d);
        if (option < 0) {
            *why = "the drop-down has no such entry";
            return std::nullopt;
        }
        // Must be the very list open_dropdown() returns, because press() offers the point to no
        // other list.
        if (!e || open_dropdown() != d) {
            *why = "the drop-down's list is not open";
            return std::nullopt;
        }
        Vec4 r = option_rect(*e, option);
        return Vec2{(r.x + r.z / 2) * e->scale, screen_.y - (r.y + r.w / 2) * e->scale};
    }
    const Entry* e = entry_for_object(*obj);
    if (!e || !obj->active_in_hierarchy()) {
        *why = "it is not shown";
        return std::nullopt;
    }
    Vec4 r = e->frame.rect();
    // The centre, with y turned over from canvas to screen. For a rect (100, 50, 200, 40) at scale
    // 2 on a screen 720 high it is (400, 580).
    Vec2 p{(r.x + r.z / 2) * e->scale, screen_.y - (r.y + r.w / 2) * e->scale};
    if (p.x < 0 || p.y < 0 || p.x > screen_.x || p.y > screen_.y) {
        *why = "its centre is off the screen";
        return std::nullopt;
    }
    return p;
}

void UiSystem::handle_script_event(const WidgetEvent& ev) {
    const char* what = ev.kind == WidgetEvent::Kind::Click ? "click" : ev.kind == WidgetEvent::Kind::Press ? "press" : "release";
    Input& in = engine_.input();
    // A release looks nothing up in the scene: it uses the id and position stored by the press, so
    // it works even when the widget has since moved or gone. The path must be spelled as it was
    // for the press.
    if (ev.kind == WidgetEvent::Kind::Release) {
        auto held = scripted_.find(ev.path);
        if (held == scripted_.end()) {
            log::error(std::string("scripted release of '") + ev.path + "': it was not pressed");
            return;
        }
        in.pointer_up(held->second.id, held->second.at);
        scripted_.erase(held);
        return;
    }
    std::string why;
    std::optional<Vec2> at = script_point(ev.path, &why);
    if (!at) {
        log::error(std::string("scripted ") + what + " on '" + ev.path + "': " + why);
        return;
    }
    // What a mouse there reaches, for the trace; a warning when that is not the widget asked for (it
    // is covered, or the path names no widget).
    const Entry* top = hit(*at);
    std::string hits = "nothing";
    if (top) hits = "'" + top->object->path() + "'" + (top->widget() ? "" : ", which takes no input");
    char where[48];
    std::snprintf(where, sizeof where, "(%.0f, %.0f)", static_cast<double>(at->x), static_cast<double>(at->y));
    const std::string line = std::string("scripted ") + what + " on '" + ev.path + "' at " + where + " hits " + hits;
    const SceneObject* asked = engine_.find_by_path(ev.path);
    if (!asked) asked = engine_.find(ev.path);
    const bool as_asked = top && top->widget() && (top->object == asked || (!asked && top->dropdown));
    if (as_asked)
        log::debug(line);
    else
        log::warning(line);
    // A fresh id per press lets several scripted pointers be held at the same time.
    const int id = next_script_pointer_++;
    in.pointer_down(id, *at);
    if (ev.kind == WidgetEvent::Kind::Click) {
        in.pointer_up(id, *at);
    } else {
        // A second press on a path lets go of the first; otherwise the stored id would be
        // overwritten and that pointer would stay down.
        if (auto held = scripted_.find(ev.path); held != scripted_.end()) in.pointer_up(held->second.id, held->second.at);
        scripted_[ev.path] = {id, *at};
    }
}

void UiSystem::handle_pointers() {
    const auto& pointers = engine_.input().pointers();
    // Pointers that went away without going up (a lost touch) let go outside.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool present = std::any_of(pointers.begin(), pointers.end(), [&](const Pointer& p) { return p.id == it->first; });
        if (present) {
            ++it;
            continue;
        }
        // A button has a pressed state to undo, and false keeps this from counting as a click. For
        // the other widgets, forgetting the pointer is enough.
        if (auto* b = dynamic_cast<Button*>(it->second.target.get())) b->release(false);
        it = pointers_.erase(it);
    }
    for (const Pointer& p : pointers) {
        // A pointer pressed and released within one frame runs both steps in this order, so a fast
        // click is not lost. A fresh press is not dragged as well, since press() already uses its
        // position.
        if (p.pressed) press(p.id, p.position);
        else if (p.down) drag(p.id, p.position);
        if (p.released) release(p.id, p.position);
    }
}

// Decides what the pointer holds until it goes up. An open list is asked before the widgets,
// because it is drawn over them.
void UiSystem::press(int id, Vec2 at) {
    PointerState st;
    if (Dropdown* open = open_dropdown()) {
        const Entry* e = entry_for(open);
        int option = e ? option_at(*e, at) : -1;
        if (option >= 0) {
            // The press only marks the entry; release() chooses it if the pointer is still there.
            st.target.reset(open);
            st.option = option;
        } else {
            // A press anywhere else closes the list and goes no further; on the drop-down itself the
            // release would open it again, so it is swallowed too.
            open->expanded = false;
            st.swallowed = true;
        }
        pointers_[id] = st;
        return;
    }
    const Entry* e = hit(at);
    Component* w = e ? e->widget() : nullptr;
    if (w && widget_accepts_input(*w)) {
        Vec2 p = ui::screen_to_canvas(at, screen_, e->scale);
        if (e->button) {
            e->button->press();
            // Only a button that took the press becomes the target.
            if (e->button->pressed()) st.target.reset(e->button);
        } else if (e->slider && e->slider->interactable) {
            st.target.reset(e->slider);
            // The value jumps to the pressed point at once, so a click without a drag is enough.
            set_slider_from(*e->slider, *e, p);
        } else if (e->scrollbar && e->scrollbar->interactable) {
            Scrollbar& s = *e->scrollbar;
            Vec4 r = e->frame.rect();
            float length = s.vertical ? r.w : r.z;
            float handle = std::clamp(s.size, 0.0f, 1.0f) * length;
            // Position along the bar, counted from the left or, when vertical, from the top. A bar
            // of length 200 with size 0.25 and value 0.5 has a 50 long handle from 75 to 125. A
            // press at 90 gives grab 15 and leaves the value at 0.5; a press at 150 gives grab 25
            // and the value 125 / 150, about 0.83.
            float start = (length - handle) * s.value();
            float along = s.vertical ? r.y + r.w - p.y : p.x - r.x;
            // Taken by the handle it drags from there; elsewhere the handle jumps to centre on it.
            st.grab = along >= start && along <= start + handle ? along - start : handle / 2;
            st.target.reset(&s);
            set_scrollbar_from(s, *e, p, st.grab);
        } else if (e->dropdown && e->dropdown->interactable) {
            // Opening waits for the release over the same drop-down.
            st.target.reset(e->dropdown);
        }
    }
    // Stored even without a target, so a pointer pressed on empty space does not start acting on a
    // widget it is later dragged across.
    pointers_[id] = st;
}

void UiSystem::drag(int id, Vec2 at) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Component* target = it->second.target.get();
    // Checked on each drag, since the target may have died or stopped taking input since the
    // press.
    if (!target || !widget_accepts_input(*target)) return;
    const Entry* e = entry_for(target);
    if (!e) return;
    // There is no hit test here, so a slider or scroll bar keeps following a pointer that has left
    // its rectangle.
    Vec2 p = ui::screen_to_canvas(at, screen_, e->scale);
    if (e->slider == target) set_slider_from(*e->slider, *e, p);
    else if (e->scrollbar == target) set_scrollbar_from(*e->scrollbar, *e, p, it->second.grab);
}

void UiSystem::release(int id, Vec2 at) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied and erased before any widget is told, so the early returns leave no stale state and
    // nothing below depends on the map.
    PointerState st = it->second;
    pointers_.erase(it);
    Component* target = st.target.get();
    if (!target || st.swallowed) return;
    if (auto* b = dynamic_cast<Button*>(target)) {
        const Entry* e = hit(at);
        // Counts as a click only when the button is still what the pointer reaches; sliding off
        // before letting go cancels it.
        b->release(e && e->widget() == b);
        return;
    }
    auto* d = dynamic_cast<Dropdown*>(target);
    if (!d || !widget_accepts_input(*d) || !d->interactable) return;
    const Entry* e = entry_for(d);
    if (!e) return;
    if (st.option >= 0) {
        // Letting go on another entry than the pressed one leaves the value as it was.
        if (option_at(*e, at) == st.option) d->set_value(st.option);
        return;
    }
    const Entry* over = hit(at);
    if (over && over->dropdown == d) {
        // Read before the loop, which closes this drop-down along with the others. Afterwards at
        // most this one is open.
        bool open = !d->expanded;
        for (auto& other : entries_)
            if (other.dropdown) other.dropdown->expanded = false;
        d->expanded = open;
    }
}

void UiSystem::set_slider_from(Slider& s, const Entry& e, Vec2 p) {
    Vec4 r = e.frame.rect();
    // A bar without width would lead to a division by zero.
    if (r.z <= 0) return;
    // With x 100, width 200 and a range of 0 to 10, a pointer at 150 gives t 0.25 and the value
    // 2.5; beyond either end it stays at that end.
    float t = std::clamp((p.x - r.x) / r.z, 0.0f, 1.0f);
    s.set_value(s.minValue + t * (s.maxValue - s.minValue));
}

void UiSystem::set_scrollbar_from(Scrollbar& s, const Entry& e, Vec2 p, float grab) {
    Vec4 r = e.frame.rect();
    float length = s.vertical ? r.w : r.z;
    float travel = length * (1 - std::clamp(s.size, 0.0f, 1.0f));
    // A handle as long as the bar has nowhere to go, and the division below needs a positive
    // travel.
    if (travel <= 0) return;
    float along = s.vertical ? r.y + r.w - p.y : p.x - r.x;
    s.set_value((along - grab) / travel);
}

// --- drawing and the immediate GUI -----------------------------------------------------------------

namespace {
// Canvas units (origin bottom left) to screen pixels (origin top left).
Vec4 to_screen(Vec4 r, float scale, Vec2 screen) {
    // The top edge, r.y + r.w, becomes the screen y: (10, 20, 100, 30) at scale 2 on a screen 720
    // high gives (20, 620, 200, 60).
    return {r.x * scale, screen.y - (r.y + r.w) * scale, r.z * scale, r.w * scale};
}
}  // namespace

// List order is paint order. The open list comes after all entries so that no widget covers it,
// and the focus frame goes on last.
void UiSystem::draw() {
    for (auto& e : entries_) draw_entry(e);
    if (Dropdown* d = open_dropdown())
        if (const Entry* e = entry_for(d)) draw_open_list(*e);
    draw_focus();
}

void UiSystem::draw_entry(const Entry& e) {
    using L = UiRenderer::Layer;
    // Only the drawing is skipped; hit() does not look at alpha.
    if (e.alpha <= 0) return;
    Vec4 px = to_screen(e.frame.rect(), e.scale, screen_);
    if (e.image) {
        Image& im = *e.image;
        Color c = im.color;
        // The button's current colour multiplies the image's, so a white image shows the button's
        // colour unchanged.
        if (e.button) c = times(c, e.button->current_color());
        Texture* tex = im.sprite ? im.sprite->texture.get() : nullptr;
        int method = im.filled ? static_cast<int>(im.fillMethod) : 0;
        renderer_->image(L::Widgets, px, tinted(c, e.alpha), tex, method, im.filled ? im.fillAmount : 1.0f, im.rotation);
    }
    // The built-in look stands in only when the slider has no parts of its own; such parts are
    // separate objects with entries of their own. An image on the same object takes the place of
    // the track's background.
    if (Slider* s = e.slider; s && !s->fillRect && !s->handleRect) {
        Vec4 track{px.x, px.y + px.w * 0.35f, px.z, px.w * 0.3f};
        if (!e.image) renderer_->fill_rect(L::Widgets, track, tinted(s->backgroundColor, e.alpha), track.w / 2);
        float t = s->normalized_value();
        renderer_->fill_rect(L::Widgets, {track.x, track.y, track.z * t, track.w}, tinted(s->fillColor, e.alpha), track.w / 2);
        // In a slider 20 pixels high the track is 6 high and the knob 16 across. The knob is
        // centred on the value, so at either end half of it sticks out past the rectangle.
        float knob = px.w * 0.8f;
        renderer_->fill_rect(L::Widgets, {px.x + px.z * t - knob / 2, px.y + px.w * 0.1f, knob, knob},
                             tinted({1, 1, 1, 1}, e.alpha), knob / 2);
    }
    if (Scrollbar* s = e.scrollbar; s && !s->handleRect) {
        if (!e.image) renderer_->fill_rect(L::Widgets, px, tinted(s->backgroundColor, e.alpha));
        float size = std::clamp(s->size, 0.0f, 1.0f);
        // Screen y runs downwards, so value 0 puts a vertical handle at the top, matching how
        // press() measures along the bar.
        Vec4 h = s->vertical ? Vec4{px.x, px.y + px.w * (1 - size) * s->value(), px.z, px.w * size}
                             : Vec4{px.x + px.z * (1 - size) * s->value(), px.y, px.z * size, px.w};
        renderer_->fill_rect(L::Widgets, h, tinted(s->handleColor, e.alpha), 2);
    }
    if (Dropdown* d = e.dropdown; d && !d->captionText) {
        if (!e.image) renderer_->fill_rect(L::Widgets, px, tinted(d->color, e.alpha), 3);
        float size = d->fontSize * e.scale;
        // The width leaves room for the arrow: at size 20 the text ends 24 pixels from the right
        // edge and the arrow covers 23 to 9. Alignment 3 is left, vertically centred.
        renderer_->text(L::Widgets, {px.x + size * 0.4f, px.y, px.z - size * 1.6f, px.w}, d->caption(), size,
                        tinted(d->textColor, e.alpha), 3, false, false);
        float a = size * 0.35f;
        Vec2 c{px.x + px.z - size * 0.8f, px.y + px.w / 2};
        renderer_->triangle(L::Widgets, {c.x - a, c.y - a / 2}, {c.x + a, c.y - a / 2}, {c.x, c.y + a / 2},
                            tinted(d->textColor, e.alpha));
    }
    // Comes last, so an object's text lies over its own image.
    if (e.text && !e.text->text.empty()) {
        Text& t = *e.text;
        renderer_->text(L::Widgets, px, t.text, t.fontSize * e.scale, tinted(t.color, e.alpha), t.alignment, t.bold, true);
    }
}

void UiSystem::draw_open_list(const Entry& e) {
    using L = UiRenderer::Layer;
    Dropdown& d = *e.dropdown;
    float size = d.fontSize * e.scale;
    for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
        // Uses the same option_rect() as option_at(), so the rows on the screen are the rows a
        // press finds.
        Vec4 px = to_screen(option_rect(e, i), e.scale, screen_);
        Color bg = i == d.value() ? Color{0.8f, 0.87f, 1.0f, 1} : d.color;
        renderer_->fill_rect(L::Widgets, px, tinted(bg, e.alpha));
        renderer_->outline_rect(L::Widgets, px, tinted({0.6f, 0.6f, 0.6f, 1}, e.alpha));
        renderer_->text(L::Widgets, {px.x + size * 0.4f, px.y, px.z - size * 0.8f, px.w}, d.options[i], size,
                        tinted(d.textColor, e.alpha), 3, false, false);
    }
}

void UiSystem::gui_begin() {
    Window* w = Window::current();
    // A renderer belongs to the window it was made for, so it is dropped when the window changes
    // or goes away.
    if (renderer_ && &renderer_->window() != w) renderer_.reset();
    if (w && !renderer_ && !renderer_failed_) {
        renderer_ = UiRenderer::create(*w, fonts_.regular, fonts_.bold, fonts_.fallback);
        // A failed start is remembered and not tried again, which would repeat the attempt and its
        // log message every frame.
        renderer_failed_ = !renderer_;
    }
    if (w) ui::set_screen_size(w->window_size());
    // Set until gui_end(), so immediate GUI calls made in between reach this system's context.
    detail::g_gui = gui_.get();
    // A tint left over from the last frame must not colour this one.
    GUI::color = {1, 1, 1, 1};
    gui_->begin(engine_.input().pointers(), renderer_.get());
    // Without a renderer the GUI has still begun and keeps working on the input; only the drawing
    // is left out.
    if (!renderer_) return;
    renderer_->begin_frame();
    // Updates since before_update() may have moved, hidden or destroyed objects, so drawing needs
    // a new list.
    collect();
    draw();
}

void UiSystem::gui_end() {
    gui_->end();
    if (detail::g_gui == gui_.get()) detail::g_gui = nullptr;
    // Runs under the same condition as begin_frame() in gui_begin(), which keeps the two calls
    // paired.
    if (renderer_) renderer_->end_frame();
}

}  // namespace engine
