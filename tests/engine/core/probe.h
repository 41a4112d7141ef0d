#pragma once
// A component that records every hook it receives, for lifecycle and timing tests.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"

namespace core_test {

class Probe final : public engine::Component {
    ENGINE_COMPONENT(Probe)
public:
    std::vector<std::string> calls;
    std::vector<std::string>* mirror = nullptr;  // outlives the probe, for hooks after its destroy
    int updates = 0, fixed_updates = 0, late_updates = 0;
    int value = 0;                          // a scene field
    engine::Ref<engine::SceneObject> other; // a scene reference
    std::string label;

    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void fixed_update() override { ++fixed_updates; }
    void update() override {
        if (updates++ == 0) note("update");
    }
    void late_update() override { ++late_updates; }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }
    void note(const std::string& s) {
        calls.push_back(s);
        if (mirror) mirror->push_back(s);
    }
    void Poke() { calls.push_back("Poke"); }
    void Say(std::string s) { calls.push_back("Say:" + s); }
};

}  // namespace core_test
