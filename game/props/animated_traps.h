#pragma once
// Starters for the animated traps of the courses: swinging arms, stakes and blades that loop from the
// start, and spikes that shoot up whenever something enters their trigger. Each works on the
// Animation of its own object (DT_06: of its own child tagged "spikes", else of the scene's first object
// so tagged); without one it does nothing.

#include "engine/core/component.h"

namespace game {

// Arm and trunk.
class DT_01 : public engine::Component {
    ENGINE_COMPONENT(DT_01)
public:
    void start() override;
};

// Two stakes.
class DT_02 : public engine::Component {
    ENGINE_COMPONENT(DT_02)
public:
    void start() override;
};

// A trap whose clip plays by itself; it only needs to loop.
class DT_03 : public engine::Component {
    ENGINE_COMPONENT(DT_03)
public:
    void start() override;
};

class DT_04 : public engine::Component {
    ENGINE_COMPONENT(DT_04)
public:
    void start() override;
};

// A blade.
class DT_05 : public engine::Component {
    ENGINE_COMPONENT(DT_05)
public:
    void start() override;
};

// Sets off the spikes for anything that enters its trigger, the bike or not.
class DT_06 : public engine::Component {
    ENGINE_COMPONENT(DT_06)
public:
    void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace game
