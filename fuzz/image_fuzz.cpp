// Image files (sprites and textures): decoded as the game decodes them, shown by a widget.
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "fuzz_support.h"

// Bytes that do not decode return before any engine is set up; a decoded texture goes through a
// sprite into an Image under a Canvas, and one frame is then run over it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto texture = engine::Texture::decode(fuzz::bytes(data, size), &error);
    if (!texture) return 0;
    auto e = fuzz::game_engine();
    engine::SceneObject& canvas = e->create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    engine::SceneObject& icon = e->create_object("Icon", &canvas.transform());
    icon.add_component<engine::RectTransform>();
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = texture;
    auto& image = icon.add_component<engine::Image>();
    image.set_sprite(sprite);
    // Set together with fillMethod, so that the frame meets a radially filled image rather than a
    // plain one.
    image.filled = true;
    image.fillMethod = engine::FillMethod::Radial360;
    fuzz::run(*e, 1);
    return 0;
}
