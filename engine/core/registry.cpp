/*
 * Answers lookups by type name from one sorted map. Inheritance is kept as a name, so a lookup
 * walks from a type to its base, and on to that one's base, until it meets an empty or
 * unregistered name; the chain must therefore never loop. The object path helpers are the
 * untemplated half of the reference conversion, placed where SceneObject is a complete type.
 */
#include "engine/core/registry.h"

#include "engine/core/scene_object.h"

namespace engine {

TypeRegistry& TypeRegistry::get() {
    // Built on the first call, so a registration that runs before main finds it ready whatever
    // order the source files initialise in.
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(std::string name) {
    auto [it, fresh] = types_.try_emplace(name);
    if (fresh) it->second.name = name;
    return it->second;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// The nearest type wins: a field the type registers itself hides one of the same name in its base.
const FieldInfo* TypeRegistry::find_field(std::string_view type, std::string_view field) const {
    for (const TypeInfo* t = find(type); t; t = t->base.empty() ? nullptr : find(t->base))
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeRegistry::find_method(std::string_view type, std::string_view method) const {
    for (const TypeInfo* t = find(type); t; t = t->base.empty() ? nullptr : find(t->base))
        for (auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

std::vector<const FieldInfo*> TypeRegistry::all_fields(std::string_view type) const {
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t = find(type); t; t = t->base.empty() ? nullptr : find(t->base))
        for (auto& f : t->fields) out.push_back(&f);
    return out;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view type) const {
    const TypeInfo* t = find(type);
    if (!t || !t->create) return nullptr;
    return t->create();
}

void TypeRegistry::label_references(Component& c) const {
    // Inherited fields are labelled with the component's own type too, not with the base that
    // registered them.
    for (const FieldInfo* f : all_fields(c.type_name()))
        if (f->set_label) f->set_label(c, std::string(c.type_name()) + "." + f->name);
}

Json write_object_path(const SceneObject* obj) { return obj ? Json(obj->path()) : Json(); }

SceneObject* read_object_path(const Json& j, LoadContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected an object path or null");
    auto path = j.get<std::string>();
    SceneObject* obj = ctx.find_object(path);
    if (!obj) throw FieldError("no object '" + path + "'");
    return obj;
}

Component* find_component_for_ref(SceneObject& obj, const std::function<bool(Component*)>& is_type) {
    for (auto& c : obj.components())
        if (is_type(c.get())) return c.get();
    return nullptr;
}

}  // namespace engine
