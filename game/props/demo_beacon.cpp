// The Demo scene's one component: shows that scene values, timed sequences and delayed calls run end
// to end in the program. It swings its object about y and reports on the log.

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace game {

class DemoBeacon final : public engine::Component {
    ENGINE_COMPONENT(DemoBeacon)
public:
    float degreesPerSecond = 45;  // turn rate
    float reportDelay = 1.0f;     // s until the delayed report
    int pulses = 3;               // sequence steps, a second apart

    void start() override {
        engine::log::info("demo: " + name() + " started");
        invoke("report", reportDelay, [this] { engine::log::info("demo: delayed call after " + std::to_string(reportDelay) + " s"); });
        start_sequence("pulse", pulse());
    }
    void update() override { transform().rotate({0, degreesPerSecond * engine::Time::delta_time(), 0}); }

private:
    engine::Task pulse() {
        for (int i = 1; i <= pulses; ++i) {
            co_await engine::wait_seconds(1.0f);
            engine::log::info("demo: pulse " + std::to_string(i));
        }
        co_await engine::next_frame();
        engine::log::info("demo: sequence done");
    }
};

ENGINE_REGISTER_COMPONENT(DemoBeacon) {
    type.field("degreesPerSecond", &DemoBeacon::degreesPerSecond)
        .field("reportDelay", &DemoBeacon::reportDelay)
        .field("pulses", &DemoBeacon::pulses);
}

}  // namespace game
