#include "engine/ui/ui_renderer.h"

// Drawing waits for the window; until then the widgets run without pictures.

namespace engine {

struct UiRenderer::FontSet {};

std::unique_ptr<UiRenderer> UiRenderer::create(Window&, const std::filesystem::path&, const std::filesystem::path&) {
    return nullptr;
}
UiRenderer::UiRenderer(Window& window) : window_(window) {}
UiRenderer::~UiRenderer() = default;
void UiRenderer::begin_frame() {}
void UiRenderer::end_frame() {}
void UiRenderer::fill_rect(Layer, Vec4, Color, float) {}
void UiRenderer::outline_rect(Layer, Vec4, Color, float) {}
void UiRenderer::triangle(Layer, Vec2, Vec2, Vec2, Color) {}
void UiRenderer::image(Layer, Vec4, Color, Texture*, int, float) {}
void UiRenderer::text(Layer, Vec4, const std::string&, float, Color, int, bool, bool) {}
void UiRenderer::push_clip(Layer, Vec4) {}
void UiRenderer::pop_clip(Layer) {}

}  // namespace engine
