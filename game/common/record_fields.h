#pragma once
// Scene-file support for plain settings records stored inside a component: a record is a JSON
// object of its fields. Reading changes only the fields the file names, in place, so a record keeps
// its defaults (and its references keep their labels) for everything the file leaves out. An
// unknown field name is refused like any other malformed value.
//
//   const RecordFields<WheelSetting>& fields() {
//       static const auto f = RecordFields<WheelSetting>().field("Radius", &WheelSetting::Radius);
//       return f;
//   }

#include <functional>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace game {

template <typename R>
class RecordFields {
public:
    template <typename V>
    RecordFields& field(std::string name, V R::*member) {
        entries_.push_back(
            {std::move(name),
             [member](R& r, const engine::Json& j, engine::LoadContext& ctx) {
                 engine::FieldTraits<V>::read(r.*member, j, ctx);
             },
             [member](const R& r) { return engine::FieldTraits<V>::write(r.*member); }});
        return *this;
    }

    void read(R& r, const engine::Json& j, engine::LoadContext& ctx) const {
        if (!j.is_object()) throw engine::FieldError("expected an object of fields");
        for (auto& [key, value] : j.items()) {
            const Entry* e = find(key);
            if (!e) throw engine::FieldError("unknown field '" + key + "'");
            try {
                e->read(r, value, ctx);
            } catch (const engine::FieldError& err) {
                throw engine::FieldError(key + ": " + err.what());
            }
        }
    }

    engine::Json write(const R& r) const {
        engine::Json out = engine::Json::object();
        for (auto& e : entries_) out[e.name] = e.write(r);
        return out;
    }

private:
    struct Entry {
        std::string name;
        std::function<void(R&, const engine::Json&, engine::LoadContext&)> read;
        std::function<engine::Json(const R&)> write;
    };
    const Entry* find(const std::string& name) const {
        for (auto& e : entries_)
            if (e.name == name) return &e;
        return nullptr;
    }
    std::vector<Entry> entries_;
};

}  // namespace game
