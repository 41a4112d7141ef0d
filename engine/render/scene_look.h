#pragma once
// The look of a scene's world: the sky's colour overhead and at the horizon, the fog, and the light
// that falls on the shaded sides of things. One enabled SceneLook in the loaded scene sets what the
// renderer draws with; a scene without one is drawn with the renderer's own environment. The sun is
// the scene's directional Light, the ground the scene's own meshes.
//
//   {"name": "Look", "components": [{"type": "SceneLook", "sky": [0.3, 0.45, 0.8], "horizon": [0.95, 0.7, 0.5],
//    "ambient_sky": [0.5, 0.45, 0.5], "ambient_ground": [0.3, 0.22, 0.18], "fog_density": 0.006}]}

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

class SceneLook final : public Component {
    ENGINE_COMPONENT(SceneLook)
public:
    Color sky{0.45f, 0.62f, 0.85f, 1};  // overhead, for every camera that clears to the sky
    Color horizon{0.86f, 0.87f, 0.84f, 1};
    float horizon_blend = 0.65f;
    Color ambient_sky{0.42f, 0.48f, 0.58f, 1};
    Color ambient_ground{0.30f, 0.27f, 0.22f, 1};
    // Per m. Below 0, or thinner than the quality level's draw distance needs to hide its edge: that.
    float fog_density = -1;

    Renderer::Environment environment() const;
    // The first enabled one in the loaded scene, or null.
    static const SceneLook* active();
};

}  // namespace engine
