/*
 * Switches the referenced particle object on or off, and registers that switch by name; with an
 * empty reference the call does nothing.
 */
#include "game/props/boost_effect.h"

#include "engine/core/registry.h"

namespace game {

void boost_effect::boost_enable(bool status) {
    if (auto* particles = boost_particles.get()) particles->set_active(status);
}

ENGINE_REGISTER_COMPONENT(boost_effect) {
    type.field("boost_particles", &boost_effect::boost_particles).method("boost_enable", &boost_effect::boost_enable);
}

}  // namespace game
