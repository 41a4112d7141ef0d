/*
 * Turns engine events into JSON lines in one output file. The public calls and poll_watches build
 * the fields, and write stamps them with frame and time and appends the line. Once its file is
 * open, a Trace is both the engine's trace and a log listener, so logged messages arrive through
 * log. Watches are checked against the type registry when added but looked up by path again at
 * each poll, so the watched object may come and go.
 */
#include "engine/core/trace.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

Trace::Trace(Engine& engine, const std::string& file) : engine_(engine) {
    // On failure nothing is registered: log_listener_ stays 0, and the destructor then has no
    // listener to remove.
    if (!out_.open(file)) return;
    log_listener_ = log::add_listener([this](const LogLine& line) { log(to_string(line.level), line.text); });
    engine_.set_trace(this);
}

Trace::~Trace() {
    // The listener captures this, so it must be gone before the members are. The engine's pointer
    // is cleared only if it still names this trace, as another may have replaced it.
    if (log_listener_) log::remove_listener(log_listener_);
    if (engine_.trace() == this) engine_.set_trace(nullptr);
}

bool Trace::close() { return out_.close(); }

// Frame and time are put in first and keep that place, since ordered_json preserves insertion
// order; a field of the same name would overwrite the value. Invalid UTF-8 is replaced when
// dumping, so a bad byte in a message does not throw.
void Trace::write(nlohmann::ordered_json line) {
    if (!out_.ok()) return;
    nlohmann::ordered_json full;
    full["frame"] = engine_.frame_count();
    // Rounded so that the text of a line does not depend on how the sum of frame times was formed.
    full["time"] = std::round(engine_.unscaled_time() * 10000.0) / 10000.0;
    for (auto& [k, v] : line.items()) full[k] = v;
    // One write a line, straight to the file: a run that dies leaves every line before it.
    out_.write(full.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

void Trace::event(const std::string& kind, const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json line{{"kind", kind}};
    // A field called "kind" would replace the kind passed in.
    for (auto& [k, v] : fields.items()) line[k] = v;
    write(std::move(line));
}

void Trace::scene(const std::string& name) { write({{"kind", "scene"}, {"name", name}}); }

void Trace::host(const std::string& method, const std::vector<std::string>& args) {
    write({{"kind", "host"}, {"method", method}, {"args", args}});
}

void Trace::log(const char* level, const std::string& text) {
    write({{"kind", "log"}, {"level", level}, {"text", text}});
}

namespace {
// OBJECT_PATH:Component.field
// Every object has its transform, which is not a component of the registry: its place in the world is
// watched by name, as numbers that read back as the same floats.
constexpr const char* kTransform = "Transform";

Json place_of(const Transform& t, const std::string& field) {
    if (field == "position") {
        const Vec3 p = t.position();
        return Json::array({p.x, p.y, p.z});
    }
    // Any field but "position" ends up here; split_watch has let only "rotation" through. The
    // order is w, x, y, z.
    const Quat q = t.rotation();
    return Json::array({q.w, q.x, q.y, q.z});
}

bool split_watch(const std::string& spec, std::string* object, std::string* type, std::string* field,
                 std::string* error) {
    // The last colon splits, so an object path may itself hold colons, and dots before it do not
    // count: "A:B/C:Transform.position" gives "A:B/C", "Transform" and "position". An empty part
    // is refused.
    auto colon = spec.rfind(':');
    auto dot = colon == std::string::npos ? std::string::npos : spec.find('.', colon);
    if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot == colon + 1 ||
        dot + 1 >= spec.size()) {
        *error = "watch '" + spec + "' is not OBJECT_PATH:Component.field";
        return false;
    }
    *object = spec.substr(0, colon);
    *type = spec.substr(colon + 1, dot - colon - 1);
    *field = spec.substr(dot + 1);
    if (*type == kTransform) {
        if (*field == "position" || *field == "rotation") return true;
        *error = "watch '" + spec + "': a Transform is watched by its \"position\" or \"rotation\"";
        return false;
    }
    if (!TypeRegistry::get().find(*type)) {
        *error = "watch '" + spec + "': unknown component type '" + *type + "'";
        return false;
    }
    if (!TypeRegistry::get().find_field(*type, *field)) {
        *error = "watch '" + spec + "': " + *type + " has no field '" + *field + "'";
        return false;
    }
    return true;
}
}  // namespace

bool Trace::check_watch(const std::string& spec, std::string* error) {
    std::string object, type, field;
    return split_watch(spec, &object, &type, &field, error);
}

bool Trace::add_watch(const std::string& spec) {
    Watch w;
    std::string error;
    if (!split_watch(spec, &w.object, &w.type, &w.field, &error)) {
        log::error(error);
        return false;
    }
    w.spec = spec;
    watches_.push_back(std::move(w));
    return true;
}

void Trace::poll_watches() {
    for (auto& w : watches_) {
        Json value;  // null while the object or component is not there
        if (SceneObject* obj = engine_.find_by_path(w.object)) {
            if (w.type == kTransform)
                value = place_of(obj->transform(), w.field);
            else if (Component* c = obj->get_component_by_type(w.type))
                if (const FieldInfo* f = TypeRegistry::get().find_field(w.type, w.field)) value = f->write(*c);
        }
        std::string text = value.dump();
        // Values are compared as dumped text. The first poll writes a line even for null, because
        // seen is still false; after that, polls giving 1, 1, 2 write only two lines, and an
        // object that disappears gives one null line.
        if (w.seen && text == w.last) continue;
        w.seen = true;
        w.last = text;
        write({{"kind", "watch"}, {"path", w.spec}, {"value", value}});
    }
}

}  // namespace engine
