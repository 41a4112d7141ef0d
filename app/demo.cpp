// A small component for the demo scene: shows that scene values, timed sequences and delayed calls
// run end to end. It swings its object about y and reports on the log.

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace engine {

class DemoBeacon final : public Component {
    ENGINE_COMPONENT(DemoBeacon)
public:
    float degreesPerSecond = 45;  // turn rate
    float reportDelay = 1.0f;     // s until the delayed report
    int pulses = 3;               // sequence steps, a second apart

    void start() override {
        log::info("demo: " + name() + " started");
        invoke("report", reportDelay, [this] { log::info("demo: delayed call after " + std::to_string(reportDelay) + " s"); });
        start_sequence("pulse", pulse());
    }
    void update() override { transform().rotate({0, degreesPerSecond * Time::delta_time(), 0}); }

private:
    Task pulse() {
        for (int i = 1; i <= pulses; ++i) {
            co_await wait_seconds(1.0f);
            log::info("demo: pulse " + std::to_string(i));
        }
        co_await next_frame();
        log::info("demo: sequence done");
    }
};

ENGINE_REGISTER_COMPONENT(DemoBeacon) {
    type.field("degreesPerSecond", &DemoBeacon::degreesPerSecond)
        .field("reportDelay", &DemoBeacon::reportDelay)
        .field("pulses", &DemoBeacon::pulses);
}

}  // namespace engine
