#pragma once
// A part of the engine that takes its turn at fixed points of every frame: the physics world, the
// window, the renderer, the widgets, the audio device. The core knows only this interface.

namespace engine {

class SceneObject;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // After the frame's input has been reset, before any component runs: pump devices.
    virtual void begin_frame() {}
    // After every component's fixed_update, once per fixed step.
    virtual void fixed_step(float /*dt*/) {}
    // After the frame's fixed steps, before update: widgets turn pointer input into button events.
    virtual void before_update() {}
    // After late_update.
    virtual void render() {}
    // Around the components' on_gui hooks.
    virtual void gui_begin() {}
    virtual void gui_end() {}
    // The frame is drawn; show it.
    virtual void present() {}
    // After destroys and scene loads of the frame.
    virtual void end_frame() {}
    virtual void scene_unloading() {}
    virtual void scene_loaded() {}
};

}  // namespace engine
