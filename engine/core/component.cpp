/*
 * Numbers each component as it is made and forwards its other calls to its object or to the
 * engine, which keeps sequences and delayed calls under the component's address. object_ starts
 * null, so the forwarding calls need an attached component; only is_active_and_enabled and
 * set_enabled accept one without an object.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {
unsigned long long g_next_serial = 0;
}

Component::Component() : serial_(++g_next_serial) {}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }
const std::string& Component::tag() const { return object_->tag(); }

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && object_ && object_->active_in_hierarchy();
}

void Component::set_enabled(bool enabled) {
    // Setting the same value again runs no hooks. The flag changes before the engine is told,
    // because the engine reads it to pick on_enable or on_disable.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) object_->engine().on_activation_changed(*object_);
}

void Component::start_sequence(std::string name, Task task) {
    object_->engine().start_sequence(*this, std::move(name), std::move(task));
}
void Component::stop_sequence(std::string_view name) { object_->engine().stop_sequences(*this, name); }
// nullopt stands for every name.
void Component::stop_all_sequences() { object_->engine().stop_sequences(*this, std::nullopt); }
int Component::running_sequences(std::string_view name) const {
    return object_->engine().count_sequences(*this, name);
}

void Component::invoke(std::string name, float delay, std::function<void()> fn) {
    object_->engine().add_invoke(*this, std::move(name), delay, std::move(fn));
}
void Component::cancel_invoke(std::string_view name) { object_->engine().cancel_invokes(*this, name); }
void Component::cancel_all_invokes() { object_->engine().cancel_invokes(*this, std::nullopt); }
bool Component::is_invoking(std::string_view name) const { return object_->engine().has_invoke(*this, name); }

}  // namespace engine
