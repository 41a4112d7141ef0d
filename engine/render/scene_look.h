#pragma once
// The look of a scene's world: the sky's colour overhead and at the horizon, the fog, and the light
// that falls on the shaded sides of things (the fields of Renderer::Environment). The first enabled
// SceneLook of the loaded scene is what the renderer draws with; a scene without one is drawn with
// the renderer's own environment. The sun is the scene's directional Light, the ground its meshes.
//
//   {"name": "Look", "components": [{"type": "SceneLook", "sky": [0.3, 0.45, 0.8], "horizon": [0.95, 0.7, 0.5],
//    "ambient_sky": [0.5, 0.45, 0.5], "ambient_ground": [0.3, 0.22, 0.18], "fog_density": 0.006}]}

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace engine {

class SceneLook final : public Component, public Renderer::Environment {
    ENGINE_COMPONENT(SceneLook)
public:
    static const SceneLook* active();
    void on_enable() override;
    void on_disable() override;
};

}  // namespace engine
