/*
 * Builds a settings page in code and runs a small wait-for-input state machine on it. awake
 * creates the widgets and keeps references to the texts that change; refresh rewrites those texts
 * from the play settings and the input map, so handlers change the data first and then call it. A
 * row's button calls rebind, which names the waiting control; update then watches for a fresh
 * press and passes it to take, which edits the map, saves it and ends the wait. An empty waiting_
 * means that no control is being rebound.
 */
#include "game/frontend/controls_panel.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "game/common/controls.h"
#include "game/common/play_settings.h"

namespace game {

namespace {

using engine::Vec2;

// Auto breaks out to the last return instead of using a default label, so a value outside the enum
// also gets the Auto wording and the function has a result on every path.
const char* touch_words(settings::TouchControls t) {
    switch (t) {
        case settings::TouchControls::Always: return "TOUCH CONTROLS: ALWAYS";
        case settings::TouchControls::Never: return "TOUCH CONTROLS: NEVER";
        case settings::TouchControls::Auto: break;
    }
    return "TOUCH CONTROLS: ON A TOUCH";
}

// Lists the keys first and the controller inputs after them, separated by commas: two keys and one
// pad input give "a, b, c". A binding with neither gives "-", so the row never ends in a blank.
std::string describe(const engine::Binding& b) {
    std::string s;
    for (engine::Key k : b.keys) s += (s.empty() ? "" : ", ") + std::string(engine::key_name(k));
    for (auto& p : b.pad) s += (s.empty() ? "" : ", ") + engine::pad_input_name(p);
    return s.empty() ? "-" : s;
}

// Adds the RectTransform itself, so it is meant for an object that has just been created. The
// anchors stay at the component's defaults.
engine::RectTransform& place(engine::SceneObject& obj, Vec2 at, Vec2 size) {
    auto& rt = obj.add_component<engine::RectTransform>();
    rt.anchoredPosition = at;
    rt.sizeDelta = size;
    return rt;
}

// The text goes on a child of its own, because the object it labels already carries an Image.
// Anchors from 0 to 1 with a zero sizeDelta stretch the child over its parent, so the label
// follows the button's size.
engine::Text& label(engine::SceneObject& obj, const std::string& text, float size) {
    auto& child = obj.engine().create_object("Label", &obj.transform());
    auto& rt = child.add_component<engine::RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    auto& t = child.add_component<engine::Text>();
    t.text = text;
    t.fontSize = size;
    t.bold = true;
    return t;
}

}  // namespace

// The returned object has no caption yet; callers pass it to label. `arg` is handed to the method
// on a click, which is how all the rows can share one rebind handler.
engine::SceneObject& ControlsPanel::add_button(engine::SceneObject& parent, const std::string& name, Vec2 at,
                                               Vec2 size, const std::string& method, engine::MethodArg arg) {
    auto& obj = object().engine().create_object(name, &parent.transform());
    place(obj, at, size);
    obj.add_component<engine::Image>().color = {0.25f, 0.29f, 0.37f, 1};
    auto& b = obj.add_component<engine::Button>();
    // The click is bound by names, not by pointer: this object's path as it is now, the component
    // type and the method. The method must therefore be registered under exactly this name at the
    // end of the file.
    b.onClick = {{object().path(), "ControlsPanel", method, std::move(arg)}};
    return obj;
}

void ControlsPanel::awake() {
    auto& e = object().engine();
    // A RectTransform already on the object is kept with its own layout; without one the page is
    // stretched over its parent.
    if (!get_component<engine::RectTransform>()) {
        auto& rt = object().add_component<engine::RectTransform>();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
    }
    auto& shade = e.create_object("Shade", &transform());
    auto& srt = shade.add_component<engine::RectTransform>();
    srt.anchorMin = {0, 0};
    srt.anchorMax = {1, 1};
    srt.sizeDelta = {0, 0};
    shade.add_component<engine::Image>().color = {0.04f, 0.06f, 0.1f, 0.85f};
    auto& box = e.create_object("Box", &transform());
    place(box, {0, 0}, {1000, 660});
    box.add_component<engine::Image>().color = {0.1f, 0.12f, 0.17f, 1};
    auto& title = e.create_object("Title", &box.transform());
    place(title, {0, 290}, {900, 60});
    auto& tt = title.add_component<engine::Text>();
    tt.text = "CONTROLS";
    tt.fontSize = 40;
    tt.bold = true;
    tt.color = {1, 0.55f, 0.1f, 1};

    // Both switch labels start empty, since the refresh at the end of awake writes their words
    // from the current settings.
    gearbox_.reset(&label(add_button(box, "Gearbox", {-240, 215}, {460, 54}, "toggle_gearbox", {}), "", 22));
    touch_.reset(&label(add_button(box, "TouchControls", {240, 215}, {460, 54}, "cycle_touch_controls", {}), "", 22));
    // Two columns of rows, down from under the two switches.
    const auto& list = controls::rebindable();
    // Rounded up, so an odd count leaves the extra row on the left. With 9 controls, per_column is
    // 5: rows 0 to 4 go left and rows 5 to 8 go right.
    const size_t per_column = (list.size() + 1) / 2;
    for (size_t i = 0; i < list.size(); ++i) {
        const float x = i < per_column ? -240.0f : 240.0f;
        // The modulo starts the second column at the top again. With per_column 5, row 5 gets y =
        // 145 and row 4 gets 145 - 232 = -87. Seven rows fit in a column: the seventh is centred
        // at -203 and ends at -228, just above the note, whose top edge is at -231. An eighth
        // would run into the note.
        const float y = 145.0f - 58.0f * static_cast<float>(i % per_column);
        auto& row = add_button(box, list[i].control, {x, y}, {460, 50}, "rebind", std::string(list[i].control));
        auto& t = label(row, "", 19);
        t.alignment = 3;
        // Rows are stored in the order of the rebindable list; refresh relies on this when it
        // pairs rows_[i] with list[i].
        rows_.emplace_back(list[i].control, engine::Ref<engine::Text>(&t));
    }
    auto& note = e.create_object("Note", &box.transform());
    place(note, {0, -246}, {940, 30});
    auto& nt = note.add_component<engine::Text>();
    nt.fontSize = 20;
    nt.color = {1, 0.85f, 0.2f, 1};
    nt.alignment = 4;
    note_.reset(&nt);
    label(add_button(box, "Defaults", {-240, -290}, {300, 54}, "defaults", {}), "DEFAULTS", 24);
    label(add_button(box, "Close", {240, -290}, {300, 54}, "close", {}), "CLOSE", 24);
    refresh();
}

// Bindings and settings may have changed while the page was hidden, so the texts are read afresh.
void ControlsPanel::on_enable() { refresh(); }

// Abandons a pending wait, so that a page shown again does not take the next press for a control
// chosen earlier.
void ControlsPanel::on_disable() {
    waiting_.clear();
    if (auto* n = note_.get()) n->text.clear();
    armed_ = false;
}

// Tolerates a page that is not built yet: unset references are skipped, and with rows_ empty the
// loop does nothing.
void ControlsPanel::refresh() {
    const auto& play = settings::play();
    if (auto* g = gearbox_.get()) g->text = play.manual_gearbox ? "GEARBOX: MANUAL" : "GEARBOX: AUTOMATIC";
    if (auto* t = touch_.get()) t->text = touch_words(play.touch_controls);
    const auto& map = object().engine().input().map();
    const auto& list = controls::rebindable();
    for (size_t i = 0; i < rows_.size() && i < list.size(); ++i) {
        auto* text = rows_[i].second.get();
        if (!text) continue;
        const engine::Binding* b = map.find(rows_[i].first);
        // The waiting row shows the prompt in place of its binding. A control that the map does
        // not know shows "-", the same as one with no inputs.
        text->text = "  " + std::string(list[i].label) + ":  " +
                     (rows_[i].first == waiting_ ? std::string("press a key or button...") : b ? describe(*b) : "-");
    }
}

// Pressing another row during a wait simply moves the wait to that control. Disarming again makes
// update let one pass go by before it reads input.
void ControlsPanel::rebind(std::string control) {
    waiting_ = std::move(control);
    armed_ = false;
    refresh();
}

// Exactly one of `key` and `button` is set by the callers in update. `binding` is already
// complete, with the other kind of input carried over from the old binding.
void ControlsPanel::take(const engine::Binding& binding, std::optional<engine::Key> key,
                         std::optional<engine::PadInput> button) {
    auto& in = object().engine().input();
    auto& map = in.map();
    map.set(waiting_, binding);
    // A key or button rides with one control: the one it has just been given. The menu's own
    // controls (Enter, the arrows) are left alone; they act only where no one rides.
    std::string taken_from;
    const char* taken_to = "";
    for (const auto& r : controls::rebindable()) {
        if (r.control == waiting_) taken_to = r.label;
        const engine::Binding* had = map.find(r.control);
        if (r.control == waiting_ || !had) continue;
        // Works on a copy, so that comparing it with the original shows whether anything was
        // removed. A control that had the key among several keeps the others; one that had no
        // other input is left with an empty binding.
        engine::Binding rest = *had;
        if (key) std::erase(rest.keys, *key);
        if (button) std::erase(rest.pad, *button);
        if (rest == *had) continue;
        map.set(r.control, rest);
        taken_from += (taken_from.empty() ? "" : ", ") + std::string(r.label);
    }
    if (auto* n = note_.get()) {
        const std::string what = key ? std::string(engine::key_name(*key)) : button ? engine::pad_input_name(*button) : "";
        n->text = taken_from.empty() ? "" : what + " moved from " + taken_from + " to " + taken_to;
    }
    // Saved once, after the loop, so the stored controls include both the new binding and
    // everything taken from other controls.
    settings::save_controls(in);
    waiting_.clear();
    refresh();
}

void ControlsPanel::update() {
    auto& in = object().engine().input();
    std::array<bool, static_cast<size_t>(engine::PadButton::Count)> pad{};
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = in.get_pad_button(static_cast<engine::PadButton>(i));
    // Runs before any early return, so the previous pad state stays current even when nothing is
    // waiting. Otherwise a button held since before the wait could look newly pressed.
    const auto pad_before = std::exchange(pad_before_, pad);
    if (waiting_.empty()) return;
    if (!armed_) {
        // The key or button that pressed the row is not the one it waits for.
        armed_ = true;
        return;
    }
    const engine::Binding* now = in.map().find(waiting_);
    if (!now) {
        waiting_.clear();
        return;
    }
    // Must come before the key loop, which runs through the whole Key range and would otherwise
    // bind Escape.
    if (in.get_key_down(engine::Key::Escape)) {
        // Escape is the way back, never a control's key.
        waiting_.clear();
        refresh();
        return;
    }
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) {
        const auto key = static_cast<engine::Key>(k);
        if (!in.get_key_down(key)) continue;
        // The copy keeps the controller inputs while the new key replaces all the old keys. Keys
        // are tested before the pad, so if both go down in the same pass the key wins and the
        // button is ignored.
        engine::Binding b = *now;
        b.keys = {key};
        take(b, key, std::nullopt);
        return;
    }
    for (size_t i = 0; i < pad.size(); ++i) {
        // Accepts only the change from up to down. The engine call above reports whether a button
        // is held, so the edge is worked out from the two snapshots.
        if (!pad[i] || pad_before[i]) continue;
        const auto button = engine::PadInput::of(static_cast<engine::PadButton>(i));
        engine::Binding b = *now;
        b.pad = {button};
        take(b, std::nullopt, button);
        return;
    }
}

// Changes a copy and hands it back through set_play, then refreshes, because the label is read
// from the stored settings. cycle_touch_controls works the same way.
void ControlsPanel::toggle_gearbox() {
    auto play = settings::play();
    play.manual_gearbox = !play.manual_gearbox;
    settings::set_play(play);
    refresh();
}

void ControlsPanel::cycle_touch_controls() {
    auto play = settings::play();
    using T = settings::TouchControls;
    // The cycle is Auto, Always, Never and back to Auto; any other value also lands on Auto.
    play.touch_controls = play.touch_controls == T::Auto ? T::Always : play.touch_controls == T::Always ? T::Never : T::Auto;
    settings::set_play(play);
    refresh();
}

void ControlsPanel::defaults() {
    auto& in = object().engine().input();
    const engine::InputMap fresh = engine::InputMap::defaults();
    // Goes through every control in the default map, not just the rebindable ones, so the menu's
    // own are reset too. A control with no default entry keeps its binding.
    for (auto& [name, binding] : fresh.controls()) in.map().set(name, binding);
    settings::save_controls(in);
    waiting_.clear();
    if (auto* n = note_.get()) n->text.clear();
    refresh();
}

void ControlsPanel::open() { object().set_active(true); }

void ControlsPanel::close() { object().set_active(false); }

// The method names here are the strings that add_button puts into its click bindings, so renaming
// one means changing both places. `waiting` can be read by name, but writing it throws.
ENGINE_REGISTER_COMPONENT(ControlsPanel) {
    type.method("rebind", &ControlsPanel::rebind)
        .method("toggle_gearbox", &ControlsPanel::toggle_gearbox)
        .method("cycle_touch_controls", &ControlsPanel::cycle_touch_controls)
        .method("defaults", &ControlsPanel::defaults)
        .method("open", &ControlsPanel::open)
        .method("close", &ControlsPanel::close)
        .property<std::string>("waiting", [](const ControlsPanel& p) { return p.waiting(); },
                               [](ControlsPanel&, const std::string&) {
                                   throw engine::FieldError("waiting follows the player's presses");
                               });
}

}  // namespace game
