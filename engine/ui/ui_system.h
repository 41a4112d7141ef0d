#pragma once
// The widget system: turns pointers, touches and scripted widget events into button, slider,
// scroll-bar and drop-down events, draws the canvases and runs the immediate GUI. Without a window
// it keeps all of that working on the virtual 1280x720 screen and draws nothing.
//
// Widgets stack in hierarchy order within a canvas (later siblings and children on top), canvases by
// sortingOrder (then scene order). A pointer goes to the top-most widget rectangle under it, or to the
// widget above a raycast-target Image it hits; an Image without a widget above it blocks. Scripted
// widget events are pointers at the widget's centre on the screen, with what they hit logged.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/subsystem.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine {

class UiRenderer;
struct GuiContext;

// The font files text is drawn with; the fallback gives every widget the glyphs the two lack (the
// game's Chinese texts).
struct UiFonts {
    std::filesystem::path regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::filesystem::path fallback = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

class UiSystem final : public Subsystem {
public:
    using Fonts = UiFonts;
    explicit UiSystem(Engine& engine, Fonts fonts = Fonts());
    ~UiSystem() override;

    void begin_frame() override;
    void before_update() override;
    void gui_begin() override;
    void gui_end() override;
    void scene_unloading() override;

    // The widget (Button, Slider, Scrollbar or Dropdown) a pointer at `screen_point` would reach, or
    // nullptr when nothing or a blocking image is there.
    Component* widget_at(Vec2 screen_point);
    // Draws for real: a window exists and the drawing backend is up.
    bool drawing() const { return renderer_ != nullptr; }

    // The widget that keys and a controller move between and press (NavUp, NavDown, NavLeft,
    // NavRight, NavNext and Submit), framed while they are in use; nullptr when none can take it.
    // Only a widget a pointer at its centre would reach takes the focus.
    Component* focused() const;
    void set_focus(Component* widget);

    // One widget object in stacking order, with what its ancestors give it.
    struct Entry {
        SceneObject* object = nullptr;
        Canvas* canvas = nullptr;
        float scale = 1;        // canvas units to screen pixels
        ui::RectFrame frame;    // in canvas units
        float alpha = 1;        // CanvasGroups above, multiplied
        Button* button = nullptr;
        Slider* slider = nullptr;
        Scrollbar* scrollbar = nullptr;
        Dropdown* dropdown = nullptr;
        Image* image = nullptr;
        Text* text = nullptr;
        Component* widget() const {
            if (button) return button;
            if (slider) return slider;
            if (scrollbar) return scrollbar;
            if (dropdown) return dropdown;
            return nullptr;
        }
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    struct PointerState {
        Ref<Component> target;
        int option = -1;      // the drop-down entry pressed
        float grab = -1;      // where along a scroll bar's handle it was taken, canvas units
        bool swallowed = false;
    };

    void collect();
    size_t canvas_rank(const Canvas* c) const;
    void collect_object(SceneObject& obj, Canvas* canvas, float scale, const ui::RectFrame& parent, float alpha);
    void warn_once(const Component& c, const std::string& text);
    void warn_outside_canvases();
    void handle_script_event(const WidgetEvent& e);
    // Where on the screen a scripted event for `path` presses; nullopt, with the reason, when the
    // widget (or the drop-down entry) is not on the screen.
    std::optional<Vec2> script_point(const std::string& path, std::string* why) const;
    void handle_pointers();
    void press(int id, Vec2 screen_point);
    void drag(int id, Vec2 screen_point);
    void release(int id, Vec2 screen_point);
    const Entry* entry_for(const Component* widget) const;
    const Entry* entry_for_object(const SceneObject& obj) const;
    void draw();
    void draw_entry(const Entry& e);
    void draw_open_list(const Entry& e);
    const Entry* hit(Vec2 screen_point) const;
    Dropdown* open_dropdown() const;
    // The rectangle of entry i of an open drop-down, canvas units.
    static Vec4 option_rect(const Entry& e, int i);
    int option_at(const Entry& e, Vec2 screen_point) const;
    void set_slider_from(Slider& s, const Entry& e, Vec2 canvas_point);
    void set_scrollbar_from(Scrollbar& s, const Entry& e, Vec2 canvas_point, float grab);
    // The focus and the mouse wheel (ui_focus.cpp).
    void navigate();
    bool focusable(const Entry& e) const;
    const Entry* first_focusable() const;
    void move_focus(const Entry& from, Vec2 direction);
    void next_focus(const Entry& from);
    // The scroll bar whose content holds `obj`, or nullptr.
    const Entry* scroller_of(const SceneObject& obj) const;
    void scroll_into_view(const Entry& e);
    void scroll_lists();
    void draw_focus();
    // Which widgets stand elsewhere on the screen than a frame ago (a panel sliding in).
    void note_movement();

    Engine& engine_;
    Fonts fonts_;
    Vec2 screen_ = ui::kVirtualScreen;
    std::vector<Entry> entries_;
    std::unordered_map<const SceneObject*, size_t> index_;
    std::vector<const Canvas*> canvases_;  // root canvases in scene order
    std::map<int, PointerState> pointers_;
    Ref<Component> focus_;
    std::unordered_map<const SceneObject*, Vec4> last_rects_;  // screen pixels, at the last frame
    std::unordered_set<const SceneObject*> moving_;
    // The drop-down whose open list the arrows go through, and the entry it had when they started.
    Ref<Dropdown> browsing_;
    int browsing_from_ = 0;
    // Scripted pointers: ids clear of the mouse's and the fingers'; the ones held by a press.
    struct ScriptedPress {
        int id;
        Vec2 at;
    };
    std::map<std::string, ScriptedPress> scripted_;
    int next_script_pointer_ = Input::kScriptedPointers;
    std::map<const Component*, std::weak_ptr<char>> warned_;
    std::unique_ptr<GuiContext> gui_;
    std::unique_ptr<UiRenderer> renderer_;
    bool renderer_failed_ = false;
};

}  // namespace engine
