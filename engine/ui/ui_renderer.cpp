/*
 * Turns shapes, images and text given in screen pixels into ImGui draw-list commands and renders
 * them with the OpenGL 3 backend. The renderer has an ImGui context of its own, which is made
 * current again before each frame starts and ends. Drawing calls belong between begin_frame and
 * end_frame, because the draw lists they fill last for one ImGui frame. Text also feeds the fonts:
 * a character its font lacks is noted while drawing, and the next begin_frame rebuilds the atlas
 * with it, so it shows a frame late.
 */
#include "engine/ui/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"

namespace engine {

namespace {

// Latin-1, general punctuation (dashes, quotes, ellipsis) and the euro sign.
constexpr ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x20AC, 0x20AC, 0};
// Text is drawn from the nearest loaded size at or above the one asked for, scaled down.
constexpr std::array<float, 4> kSizes{14, 24, 40, 64};

ImU32 to_u32(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

// A whole TrueType file (or collection, whose first face is used), or empty (after saying why) when
// it is not one.
std::vector<char> read_font(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char kTrueType[] = {0, 1, 0, 0};
    // The length test comes first, so the four-byte compares cannot read past a short file.
    bool ok = data.size() > 12 && (std::memcmp(data.data(), kTrueType, 4) == 0 || std::memcmp(data.data(), "true", 4) == 0 ||
                                   std::memcmp(data.data(), "OTTO", 4) == 0 || std::memcmp(data.data(), "ttcf", 4) == 0);
    if (!ok) {
        // Reading through stream buffer iterators leaves the stream's state alone, so `in` still
        // tells whether the file opened.
        if (in || std::filesystem::exists(file))
            log::error("font '" + file.string() + "' is not a TrueType font; text is drawn with the built-in font");
        data.clear();
    }
    return data;
}

}  // namespace

// The two arrays run parallel to kSizes. Their pointers belong to the ImGui atlas and die when it
// is cleared, so build_fonts refills both.
struct UiRenderer::FontSet {
    std::array<ImFont*, kSizes.size()> regular{};
    std::array<ImFont*, kSizes.size()> bold{};
    // The files, read once; the atlas reads them where they are each time it is built.
    std::vector<char> regular_data, bold_data, fallback_data;
    // Shared by both weights and all sizes, without duplicates; want_glyphs relies on the order
    // for its binary search.
    std::vector<ImWchar> wanted;  // glyphs asked of the fallback, sorted
    std::vector<ImWchar> ranges;  // `wanted` as ImGui's ranges, alive while the atlas is built
};

namespace {
// Walks kGlyphs as first and last pairs up to the closing zero: 0x2014 falls in the second pair,
// 0x4E2D in none.
bool in_base_glyphs(unsigned c) {
    for (size_t i = 0; kGlyphs[i]; i += 2)
        if (c >= kGlyphs[i] && c <= kGlyphs[i + 1]) return true;
    return false;
}
}  // namespace

UiRenderer::UiRenderer(Window& window) : window_(window) {}

// On success the new context stays current. On failure the caller gets nullptr, with the context
// that was current before put back.
std::unique_ptr<UiRenderer> UiRenderer::create(Window& window, const std::filesystem::path& regular_font,
                                               const std::filesystem::path& bold_font,
                                               const std::filesystem::path& fallback_font) {
    std::unique_ptr<UiRenderer> r(new UiRenderer(window));
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* ctx = ImGui::CreateContext();
    r->context_ = ctx;
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI is kept between runs
    io.LogFilename = nullptr;
    // The game owns the cursor; ImGui only draws.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();

    r->fonts_ = std::make_unique<FontSet>();
    // Missing files were said when the widget system started.
    auto read = [](const std::filesystem::path& file) {
        return !file.empty() && std::filesystem::exists(file) ? read_font(file) : std::vector<char>{};
    };
    r->fonts_->regular_data = read(regular_font);
    r->fonts_->bold_data = read(bold_font);
    r->fonts_->fallback_data = read(fallback_font);
    r->build_fonts();

    if (!ImGui_ImplSDL2_InitForOpenGL(window.sdl_window(), window.gl_context())) {
        log::error("ui: the GUI cannot start on this window; nothing of the UI is drawn");
        ImGui::DestroyContext(ctx);
        ImGui::SetCurrentContext(previous);
        // Clearing the pointer makes the destructor return at once when `r` goes out of scope;
        // otherwise it would shut down backends and a context that are already gone.
        r->context_ = nullptr;
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        log::error("ui: the GUI cannot draw with this OpenGL; nothing of the UI is drawn");
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(ctx);
        ImGui::SetCurrentContext(previous);
        r->context_ = nullptr;
        return nullptr;
    }
    // Events may arrive while another context is current, hence the switch. The hook holds the raw
    // context pointer, so the destructor removes it before destroying the context.
    r->hook_ = window.add_event_hook([ctx](const SDL_Event& ev) {
        ImGui::SetCurrentContext(ctx);
        ImGui_ImplSDL2_ProcessEvent(&ev);
    });
    return r;
}

UiRenderer::~UiRenderer() {
    if (!context_) return;
    auto* ctx = static_cast<ImGuiContext*>(context_);
    ImGui::SetCurrentContext(ctx);
    // When the window has already gone, its GL context went with it and took our GL objects along;
    // the backends then only free their memory.
    if (Window::current() == &window_) window_.remove_event_hook(hook_);
    // Both shutdowns work through the current context, so it is destroyed last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ctx);
}

// Needs this renderer's context current and no ImGui frame under way, since clearing the atlas
// invalidates every font handed out before.
void UiRenderer::build_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    FontSet& fs = *fonts_;
    fs.ranges.clear();
    for (ImWchar c : fs.wanted) {
        // A range of one glyph: wanted {0x4E2D} becomes {0x4E2D, 0x4E2D, 0}.
        fs.ranges.push_back(c);
        fs.ranges.push_back(c);
    }
    fs.ranges.push_back(0);
    auto add = [&](std::vector<char>& data, std::array<ImFont*, kSizes.size()>& out) {
        out.fill(nullptr);
        if (data.empty()) return;
        for (size_t i = 0; i < kSizes.size(); ++i) {
            ImFontConfig cfg;
            // The bytes stay in the FontSet's vectors; an atlas that owned them would free memory
            // it did not allocate, and the next rebuild needs them again.
            cfg.FontDataOwnedByAtlas = false;
            cfg.OversampleH = 2;
            out[i] = io.Fonts->AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), kSizes[i], &cfg, kGlyphs);
            if (out[i] && !fs.fallback_data.empty() && !fs.wanted.empty()) {
                ImFontConfig merge;
                merge.FontDataOwnedByAtlas = false;
                // Merging adds the glyphs to the font added just before, so this call has to
                // follow its base font directly.
                merge.MergeMode = true;
                io.Fonts->AddFontFromMemoryTTF(fs.fallback_data.data(), static_cast<int>(fs.fallback_data.size()),
                                               kSizes[i], &merge, fs.ranges.data());
            }
        }
    };
    add(fs.regular_data, fs.regular);
    add(fs.bold_data, fs.bold);
    // The first size stands for its whole set. A weight that did not load gets ImGui's built-in
    // font at every size, which spares font() and text() a null check.
    if (!fs.regular[0] || !fs.bold[0]) {
        ImFont* fallback = io.Fonts->AddFontDefault();
        for (auto* set : {&fs.regular, &fs.bold})
            if (!(*set)[0]) set->fill(fallback);
    }
    if (!fs.bold[0]) fs.bold = fs.regular;
}

// Notes the characters of `s` that `f` cannot draw, for the fallback file to supply. It just sets
// a flag, because the atlas is in use during the frame. Characters above 0xFFFF are passed over,
// as the cast to a 16-bit ImWchar would turn them into others.
void UiRenderer::want_glyphs(const ImFont* f, const std::string& s) {
    FontSet& fs = *fonts_;
    if (fs.fallback_data.empty()) return;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        // At least one byte, so malformed UTF-8 cannot stall the loop.
        p += std::max(1, n);
        if (c > 0xFFFF || in_base_glyphs(c) || f->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
        auto at = std::lower_bound(fs.wanted.begin(), fs.wanted.end(), static_cast<ImWchar>(c));
        if (at != fs.wanted.end() && *at == c) continue;  // asked for already; the fallback lacks it
        fs.wanted.insert(at, static_cast<ImWchar>(c));
        rebuild_fonts_ = true;
    }
}

void UiRenderer::begin_frame() {
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    // Rebuilt before NewFrame, while no draw list of the new frame refers to the old fonts or
    // their texture.
    if (rebuild_fonts_) {
        rebuild_fonts_ = false;
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        build_fonts();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

// Closes the ImGui frame and draws into whatever framebuffer is bound.
void UiRenderer::end_frame() {
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// ImGui draws the background list beneath its windows and the foreground list above them, so the
// layer decides what covers what, whatever the order of calls between layers.
ImDrawList* UiRenderer::list(Layer layer) const {
    return layer == Layer::Widgets ? ImGui::GetBackgroundDrawList() : ImGui::GetForegroundDrawList();
}

// The 5% slack avoids a jump to a much larger font for a slight excess: 25 takes the 24 font, 30
// takes 40. Beyond the largest, 100 takes 64 and is scaled up.
ImFont* UiRenderer::font(bool bold, float size) const {
    const auto& set = bold ? fonts_->bold : fonts_->regular;
    for (size_t i = 0; i < kSizes.size(); ++i)
        if (kSizes[i] >= size * 0.95f) return set[i];
    return set.back();
}

// Uploads the pixels on first use and keeps the GL name in the texture, so later calls return
// early. Without a full width * height * 4 bytes it returns 0, which image() draws as plain
// colour.
unsigned UiRenderer::texture_id(Texture& t) {
    if (t.gl_texture || t.width <= 0 || t.height <= 0 ||
        t.rgba.size() < static_cast<size_t>(t.width) * t.height * 4)
        return t.gl_texture;
    // The binding is put back after the upload, so GL code that relies on its bound texture is
    // undisturbed.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed. With an alignment of 8 left over from elsewhere, a 3-pixel row of
    // 12 bytes would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    t.gl_texture = id;
    return id;
}

void UiRenderer::fill_rect(Layer layer, Vec4 r, Color color, float rounding) {
    if (color.a <= 0 || r.z <= 0 || r.w <= 0) return;
    list(layer)->AddRectFilled({r.x, r.y}, {r.x + r.z, r.y + r.w}, to_u32(color), rounding);
}

void UiRenderer::outline_rect(Layer layer, Vec4 r, Color color, float thickness) {
    if (color.a <= 0) return;
    list(layer)->AddRect({r.x, r.y}, {r.x + r.z, r.y + r.w}, to_u32(color), 0, 0, thickness);
}

void UiRenderer::triangle(Layer layer, Vec2 a, Vec2 b, Vec2 c, Color color) {
    if (color.a <= 0) return;
    list(layer)->AddTriangleFilled({a.x, a.y}, {b.x, b.y}, {c.x, c.y}, to_u32(color));
}

// Method 0 fills from the left, 1 from the bottom, and any other value sweeps round the centre. A
// fill that is not finite counts as full. Rotation applies to a full image alone; a partial one is
// drawn upright.
void UiRenderer::image(Layer layer, Vec4 r, Color color, Texture* texture, int method, float fill, float rotation) {
    fill = std::clamp(std::isfinite(fill) ? fill : 1.0f, 0.0f, 1.0f);
    if (color.a <= 0 || fill <= 0 || r.z <= 0 || r.w <= 0) return;
    ImDrawList* dl = list(layer);
    ImU32 col = to_u32(color);
    unsigned tex = texture ? texture_id(*texture) : 0;
    ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex));
    if (std::isfinite(rotation) && rotation != 0 && fill >= 1) {
        // The corners turned about the centre; y points down on the screen, so clockwise is +angle.
        const float a = rotation * static_cast<float>(M_PI) / 180;
        const float c = std::cos(a), s = std::sin(a);
        const Vec2 centre{r.x + r.z / 2, r.y + r.w / 2};
        // At 90 degrees the top-left corner (-hx, -hy) lands at (hy, -hx), the top right. Each
        // corner keeps its own texture coordinate, so the picture turns with the shape.
        auto corner = [&](float dx, float dy) { return ImVec2{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c}; };
        const float hx = r.z / 2, hy = r.w / 2;
        const ImVec2 p[4] = {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, hy)};
        if (tex)
            dl->AddImageQuad(id, p[0], p[1], p[2], p[3], {0, 0}, {1, 0}, {1, 1}, {0, 1}, col);
        else
            dl->AddQuadFilled(p[0], p[1], p[2], p[3], col);
        return;
    }
    if (method == 0 || method == 1) {
        ImVec2 p0{r.x, r.y}, p1{r.x + r.z, r.y + r.w}, uv0{0, 0}, uv1{1, 1};
        // Position and texture coordinate are cut by the same share, so the picture is cropped,
        // not squeezed: a fill of 0.25 on a width of 200 shows the left 50 pixels of it.
        if (method == 0) {
            p1.x = r.x + r.z * fill;
            uv1.x = fill;
        } else {
            p0.y = r.y + r.w * (1 - fill);
            uv0.y = 1 - fill;
        }
        if (tex) dl->AddImage(id, p0, p1, uv0, uv1, col);
        else dl->AddRectFilled(p0, p1, col);
        return;
    }
    // A clockwise sweep from the bottom, as a fan from the centre to points on the border.
    const Vec2 c{r.x + r.z / 2, r.y + r.w / 2};
    const Vec2 half{r.z / 2, r.w / 2};
    const float sweep = fill * 2 * static_cast<float>(M_PI);
    // Angle 0 points down the screen and a quarter turn points left.
    auto dir = [](float a) { return Vec2{-std::sin(a), std::cos(a)}; };
    std::vector<float> angles;
    for (int i = 0; i <= 64; ++i) angles.push_back(sweep * static_cast<float>(i) / 64);
    // The rectangle's corners join the even steps, or the fan would cut across them. In a square,
    // a fill of 0.5 sweeps to pi and takes in the corners at pi/4 and 3pi/4, both on the left.
    for (Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
        float a = std::atan2(-corner.x * half.x, corner.y * half.y);
        if (a < 0) a += 2 * static_cast<float>(M_PI);
        if (a < sweep) angles.push_back(a);
    }
    // Neighbouring angles become the triangles' outer edges, so the corners appended last must
    // move into place.
    std::sort(angles.begin(), angles.end());
    std::vector<Vec2> rim;
    for (float a : angles) {
        Vec2 d = dir(a);
        // The ray ends at whichever side it meets first. For halves of 50 and 20 at 45 degrees,
        // that is 20 / 0.707, about 28.3, on the bottom side. The thresholds avoid dividing by
        // almost zero.
        float t = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : FLT_MAX,
                           std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : FLT_MAX);
        rim.push_back(c + d * t);
    }
    // Without a texture, vertices sample the atlas's white pixel, so the colour comes through
    // unchanged.
    ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto uv = [&](Vec2 p) { return tex ? ImVec2((p.x - r.x) / r.z, (p.y - r.y) / r.w) : white; };
    if (tex) dl->PushTextureID(id);
    const int tris = static_cast<int>(rim.size()) - 1;
    // The reservation must match what is written: each PrimVtx adds one vertex and one index,
    // three per triangle.
    dl->PrimReserve(tris * 3, tris * 3);
    for (int i = 0; i < tris; ++i) {
        for (Vec2 p : {c, rim[i], rim[i + 1]}) dl->PrimVtx({p.x, p.y}, uv(p), col);
    }
    if (tex) dl->PopTextureID();
}

// Splits the text into lines, then places the block by its height and each line by its width.
// Nothing is clipped here: text larger than the box spills over it. The negated size test also
// turns away NaN.
void UiRenderer::text(Layer layer, Vec4 r, const std::string& s, float size, Color color, int alignment, bool bold,
                      bool wrap) {
    if (s.empty() || color.a <= 0 || !(size > 0)) return;
    ImFont* f = font(bold, size);
    want_glyphs(f, s);
    const float scale = size / f->FontSize;
    struct Line {
        const char *b, *e;
        float width;
    };
    std::vector<Line> lines;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    // The outer loop splits at newlines and the inner one wraps. The inner body runs at least
    // once, so an empty line keeps its height: "a\n\nb" gives three lines.
    for (;;) {
        const char* nl = std::find(p, end, '\n');
        const char* b = p;
        do {
            const char* e = nl;
            if (wrap && r.z > 0) {
                e = f->CalcWordWrapPositionA(scale, b, nl, r.z);
                if (e == b && b < nl) {  // a single glyph wider than the box still shows
                    unsigned int ch = 0;
                    e = b + std::max(1, ImTextCharFromUtf8(&ch, b, nl));
                }
            }
            // Trailing spaces go before measuring, or they would push centred and right-aligned
            // lines to the left.
            const char* shown_end = e;
            while (shown_end > b && shown_end[-1] == ' ') --shown_end;
            lines.push_back({b, shown_end, f->CalcTextSizeA(size, FLT_MAX, 0, b, shown_end).x});
            b = e;
            while (b < nl && *b == ' ') ++b;
        } while (b < nl);
        if (nl == end) break;
        p = nl + 1;
    }
    const float line_h = size;
    const float total = line_h * static_cast<float>(lines.size());
    // The nine alignments form a 3 by 3 grid: 5 is row 1, column 2, the middle right.
    const int row = std::clamp(alignment, 0, 8) / 3, col = std::clamp(alignment, 0, 8) % 3;
    float y = r.y + (row == 0 ? 0 : row == 1 ? (r.w - total) / 2 : r.w - total);
    ImDrawList* dl = list(layer);
    ImU32 c = to_u32(color);
    for (auto& l : lines) {
        float x = r.x + (col == 0 ? 0 : col == 1 ? (r.z - l.width) / 2 : r.z - l.width);
        // Whole pixels keep glyphs sharp; `y` itself stays unrounded, so rounding errors do not
        // add up over the lines.
        if (l.e > l.b) dl->AddText(f, size, {std::round(x), std::round(y)}, c, l.b, l.e);
        y += line_h;
    }
}

// The new clip is intersected with the one in force, so a nested area cannot draw outside its
// parent. Each push needs a pop_clip on the same layer within the frame.
void UiRenderer::push_clip(Layer layer, Vec4 r) { list(layer)->PushClipRect({r.x, r.y}, {r.x + r.z, r.y + r.w}, true); }
void UiRenderer::pop_clip(Layer layer) { list(layer)->PopClipRect(); }

}  // namespace engine
