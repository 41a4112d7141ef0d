#include "engine/core/scene_loader.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {

std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// The root objects a file's paths start from, under the names the file gave them: a prefab's paths
// keep working after the file that places it renames its root. A scene and its bases share one.
struct Names {
    std::vector<std::pair<std::string, SceneObject*>> roots;

    SceneObject* find(std::string_view path) const {
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (auto& [name, root] : roots) {
            if (name != first) continue;
            if (slash == std::string_view::npos) return root;
            if (Transform* t = root->transform().find(path.substr(slash + 1))) return &t->object();
        }
        return nullptr;
    }
};

// One file being read: its label for messages and the names its paths resolve in.
class FileContext final : public LoadContext {
public:
    FileContext(std::string file, const Names& names) : file_(std::move(file)), names_(names) {}
    SceneObject* find_object(std::string_view path) const override { return names_.find(path); }
    const std::string& file() const override { return file_; }
    const Names& names() const { return names_; }

private:
    std::string file_;
    const Names& names_;
};

[[noreturn]] void fail(const LoadContext& ctx, const std::string& object_path, const std::string& field,
                       const std::string& what) {
    std::string msg = ctx.file();
    if (!object_path.empty()) msg += ": object '" + object_path + "'";
    if (!field.empty()) msg += ": field '" + field + "'";
    throw SceneError(msg + ": " + what);
}

struct PendingFields {
    Component* component;
    const Json* values;
    std::string object_path;
    FileContext* ctx;
};

// Changes a file makes to objects it did not write: to a prefab's objects (paths from the placed
// root, "" the root itself) or, for a scene on a base, to any object of the scene (root == nullptr).
struct Override {
    SceneObject* root;
    const Json* values;
    std::string path;  // of the placed prefab's root, for messages; empty for a scene's overrides
    FileContext* ctx;
};

// A transform that stands where another object stands ("at"), its own position and rotation an
// offset in that object's frame.
struct Placement {
    SceneObject* object;
    std::string target;
    std::string object_path;
    FileContext* ctx;
};

// Everything one load builds, over the whole tree of files it reads. Field values, overrides and
// placements wait until every file is read, so that a base may refer to what its scene adds, and
// are applied in the order the files finish: a prefab's own values, then the overrides of the file
// that places it, then those of the scene that builds on that file.
struct Load {
    Load(Engine& e, const SceneLimits& l) : engine(e), limits(l) {}
    Engine& engine;
    // What the load may make and read, prefabs and bases included.
    const SceneLimits& limits;
    size_t objects = 0;
    size_t components = 0;
    size_t bytes = 0;
    std::vector<SceneObject*> built;
    std::vector<std::unique_ptr<Json>> docs;
    // Each file parsed once a load, however many instances place it: its document and its size.
    std::map<std::filesystem::path, std::pair<const Json*, size_t>> parsed;
    std::vector<std::unique_ptr<Names>> names;
    std::vector<std::unique_ptr<FileContext>> contexts;
    std::vector<PendingFields> pending;
    std::vector<Override> overrides;
    std::vector<Placement> placements;

    void discard() {
        for (auto it = built.rbegin(); it != built.rend(); ++it) engine.discard_detached(**it);
        built.clear();
    }
    void finish();
};

void apply_fields(const std::vector<PendingFields>& list) {
    auto& reg = TypeRegistry::get();
    for (auto& p : list) {
        std::string type = p.component->type_name();
        for (auto& [key, value] : p.values->items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) fail(*p.ctx, p.object_path, type + ".enabled", "expected true or false");
                p.component->set_enabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = reg.find_field(type, key);
            if (!f) fail(*p.ctx, p.object_path, type + "." + key, "unknown field");
            try {
                f->read(*p.component, value, *p.ctx);
            } catch (const FieldError& e) {
                fail(*p.ctx, p.object_path, type + "." + key, e.what());
            } catch (const Json::exception& e) {
                fail(*p.ctx, p.object_path, type + "." + key, e.what());
            }
        }
    }
}

// Reads the transform keys of an object entry or an override.
void read_transform(Load& load, FileContext& ctx, SceneObject& obj, const Json& t, const std::string& path) {
    if (!t.is_object()) fail(ctx, path, "transform", "expected an object");
    Transform& tr = obj.transform();
    for (auto& [key, value] : t.items()) {
        try {
            if (key == "position") {
                Vec3 v;
                FieldTraits<Vec3>::read(v, value, ctx);
                tr.set_local_position(v);
            } else if (key == "rotation") {
                Quat q;
                FieldTraits<Quat>::read(q, value, ctx);
                tr.set_local_rotation(q);
            } else if (key == "scale") {
                Vec3 v;
                FieldTraits<Vec3>::read(v, value, ctx);
                tr.set_local_scale(v);
            } else if (key == "at") {
                if (!value.is_string()) fail(ctx, path, "transform.at", "expected an object path");
                load.placements.push_back({&obj, value.get<std::string>(), path, &ctx});
            } else {
                fail(ctx, path, "transform." + key, "unknown transform property");
            }
        } catch (const FieldError& e) {
            fail(ctx, path, "transform." + key, e.what());
        }
    }
}

void apply_override(Load& load, const Override& o) {
    FileContext& ctx = *o.ctx;
    std::vector<PendingFields> list;
    for (auto& [child_path, changes] : o.values->items()) {
        Transform* t = nullptr;
        if (o.root) {
            t = child_path.empty() ? &o.root->transform() : o.root->transform().find(child_path);
            if (!t) fail(ctx, o.path, "overrides", "no child '" + child_path + "'");
        } else if (SceneObject* target = ctx.names().find(child_path)) {
            t = &target->transform();
        } else {
            fail(ctx, "", "overrides", "no object '" + child_path + "'");
        }
        std::string opath = child_path.empty() ? o.path : join(o.path, child_path);
        if (!changes.is_object()) fail(ctx, opath, "overrides", "expected an object of component types");
        for (auto& [type, fields] : changes.items()) {
            if (type == "active") {
                if (!fields.is_boolean()) fail(ctx, opath, "active", "expected true or false");
                t->object().set_active(fields.get<bool>());
                continue;
            }
            if (type == "tag") {
                if (!fields.is_string()) fail(ctx, opath, "tag", "expected a text");
                t->object().set_tag(fields.get<std::string>());
                continue;
            }
            if (type == "transform") {
                read_transform(load, ctx, t->object(), fields, opath);
                continue;
            }
            Component* c = t->object().get_component_by_type(type);
            if (!c) fail(ctx, opath, type, "no component of this type to override");
            if (!fields.is_object()) fail(ctx, opath, type, "expected an object of fields");
            list.push_back({c, &fields, opath, &ctx});
        }
    }
    apply_fields(list);
}

void validate(const std::vector<PendingFields>& pending) {
    const Component* last = nullptr;
    for (auto& p : pending) {
        if (p.component == last) continue;
        last = p.component;
        try {
            p.component->on_validate();
        } catch (const FieldError& e) {
            fail(*p.ctx, p.object_path, p.component->type_name(), e.what());
        }
    }
}

// Stands each object where its target stands. A target that is itself placed, or that sits under a
// placed object, is placed first, so that a course can chain its pieces exit to entry in any order.
void place_all(const std::vector<Placement>& placements) {
    std::unordered_map<const SceneObject*, size_t> by_object;
    for (size_t i = 0; i < placements.size(); ++i) by_object[placements[i].object] = i;
    enum class State { Waiting, Placing, Placed };
    std::vector<State> state(placements.size(), State::Waiting);

    std::function<void(size_t)> place = [&](size_t i) {
        if (state[i] == State::Placed) return;
        const Placement& p = placements[i];
        if (state[i] == State::Placing)
            fail(*p.ctx, p.object_path, "transform.at", "objects stand at one another in a circle");
        state[i] = State::Placing;
        SceneObject* target = p.ctx->names().find(p.target);
        if (!target) fail(*p.ctx, p.object_path, "transform.at", "no object '" + p.target + "'");
        auto settle = [&](const Transform* t) {
            for (; t; t = t->parent())
                if (auto it = by_object.find(&t->object()); it != by_object.end() && it->second != i) place(it->second);
        };
        settle(p.object->transform().parent());
        settle(&target->transform());
        Transform& tr = p.object->transform();
        const Transform& at = target->transform();
        const Quat rotation = at.rotation();
        tr.set_position_and_rotation(at.position() + rotation * tr.local_position(), rotation * tr.local_rotation());
        state[i] = State::Placed;
    };
    for (size_t i = 0; i < placements.size(); ++i) place(i);
}

void Load::finish() {
    apply_fields(pending);
    for (auto& o : overrides) apply_override(*this, o);
    validate(pending);
    // An override may place its object "at" another, and a validated piece may move the marker
    // another stands at, so placements come last.
    place_all(placements);
}

// Reads one file into a load: its objects, their components and children, the prefabs it places
// and the base it builds on.
class FileBuilder {
public:
    enum class Kind { Scene, Prefab };

    // `depth` counts the files above this one (prefabs and bases); `base_depth` the objects above its
    // roots, prefab instances included.
    FileBuilder(Load& load, std::string file, Names& names, Kind kind, int depth, int base_depth)
        : load_(load), names_(names), kind_(kind), depth_(depth), base_depth_(base_depth) {
        load_.contexts.push_back(std::make_unique<FileContext>(std::move(file), names));
        ctx_ = load_.contexts.back().get();
    }

    // Reads and parses a content file, and keeps the document for the values applied at the end.
    static const Json& read(Load& load, const std::filesystem::path& file) {
        // Every instance of a prefab counts its file again: bound the sum, not only each file.
        auto count = [&](size_t bytes) {
            load.bytes += bytes;
            if (load.bytes > load.limits.max_bytes)
                throw SceneError(file.string() + ": the load reads more than " + std::to_string(load.limits.max_bytes) +
                                 " bytes of scene and prefab files, the limit of one scene");
        };
        if (auto it = load.parsed.find(file); it != load.parsed.end()) {
            count(it->second.second);
            return *it->second.first;
        }
        std::string text, error;
        if (!read_file_bounded(file, kDataFileLimits.max_bytes, &text, &error))
            throw SceneError(file.string() + ": " + error);
        count(text.size());
        auto doc = parse_json_bounded(text, kDataFileLimits, &error);
        if (!doc) throw SceneError(file.string() + ": " + error);
        load.docs.push_back(std::make_unique<Json>(std::move(*doc)));
        load.parsed[file] = {load.docs.back().get(), text.size()};
        return *load.docs.back();
    }

    void build(const Json& doc) {
        if (!doc.is_object()) fail(*ctx_, "", "", "the file must hold an object with \"objects\"");
        auto base_it = doc.find("base");
        auto it = doc.find("objects");
        if (it == doc.end() && base_it == doc.end()) fail(*ctx_, "", "", "missing the list \"objects\"");
        for (auto& [key, value] : doc.items())
            if (key != "objects" && key != "base" && key != "overrides" && key != "about")
                fail(*ctx_, "", key, "unknown file property");
        if (base_it != doc.end()) base(*base_it);
        if (it != doc.end()) {
            if (!it->is_array()) fail(*ctx_, "", "", "missing the list \"objects\"");
            for (auto& entry : *it) {
                SceneObject& root = object(entry, nullptr, "", base_depth_);
                names_.roots.emplace_back(root.name(), &root);
            }
        }
        if (auto o = doc.find("overrides"); o != doc.end()) {
            if (base_it == doc.end()) fail(*ctx_, "", "overrides", "only a scene on a base overrides objects by path");
            if (!o->is_object()) fail(*ctx_, "", "overrides", "expected an object of object paths");
            load_.overrides.push_back({nullptr, &*o, "", ctx_});
        }
    }

private:
    // --- building on a base ---------------------------------------------------------------------
    // The base scene's objects come first, in its own order, and take part in this scene's names:
    // either file may refer to the other's objects, and this file's "overrides" change the base's.
    void base(const Json& name_json) {
        if (kind_ == Kind::Prefab)
            fail(*ctx_, "", "base", "a prefab builds on another by placing it as its root object");
        if (!name_json.is_string()) fail(*ctx_, "", "base", "expected a scene name");
        std::string name = name_json.get<std::string>();
        if (!is_plain_content_name(name)) fail(*ctx_, "", "base", "'" + name + "' is not a plain scene name");
        if (depth_ >= load_.limits.max_prefab_depth)
            fail(*ctx_, "", "base", "scenes build on each other too deep (a scene is its own base?)");
        auto file = load_.engine.find_content(std::filesystem::path("scenes") / (name + ".json"));
        if (!file) fail(*ctx_, "", "base", "base scene '" + name + "' not found");
        FileBuilder b(load_, file->string(), names_, Kind::Scene, depth_ + 1, base_depth_);
        b.build(read(load_, *file));
    }

    // --- objects --------------------------------------------------------------------------------
    void check_short(const Json& text, const std::string& path, const char* field) {
        if (text.get_ref<const std::string&>().size() > load_.limits.max_name_bytes)
            fail(*ctx_, path, field, "longer than " + std::to_string(load_.limits.max_name_bytes) + " bytes");
    }

    void count_object(const std::string& path) {
        if (++load_.objects > load_.limits.max_objects)
            fail(*ctx_, path, "", "the load makes more than " + std::to_string(load_.limits.max_objects) +
                                      " objects, the limit of one scene (prefabs included)");
    }

    // `depth` is the number of objects above this one, prefab instances included. Recursion is bounded
    // by the depth limit, so a deep nest in a file is an error and not a stack overflow.
    SceneObject& object(const Json& entry, SceneObject* parent, const std::string& parent_path, int depth) {
        if (!entry.is_object()) fail(*ctx_, parent_path, "", "an object entry must be a JSON object");
        if (depth >= load_.limits.max_depth)
            fail(*ctx_, parent_path, "children",
                 "objects nest more than " + std::to_string(load_.limits.max_depth) + " levels deep (prefabs included)");
        SceneObject* obj = nullptr;
        std::string path;
        if (auto p = entry.find("prefab"); p != entry.end()) {
            if (!p->is_string()) fail(*ctx_, parent_path, "prefab", "expected a prefab name");
            check_short(*p, parent_path, "prefab");
            obj = &prefab(p->get<std::string>(), parent_path, depth);
            if (auto n = entry.find("name"); n != entry.end()) {
                if (!n->is_string()) fail(*ctx_, parent_path, "name", "expected a text");
                check_short(*n, parent_path, "name");
                obj->set_name(n->get<std::string>());
            }
            path = join(parent_path, obj->name());
            if (auto o = entry.find("overrides"); o != entry.end()) {
                if (!o->is_object()) fail(*ctx_, path, "overrides", "expected an object of child paths");
                load_.overrides.push_back({obj, &*o, path, ctx_});
            }
        } else {
            auto n = entry.find("name");
            if (n == entry.end() || !n->is_string() || n->get<std::string>().empty())
                fail(*ctx_, parent_path, "name", "every object needs a name");
            check_short(*n, parent_path, "name");
            path = join(parent_path, n->get<std::string>());
            count_object(path);
            obj = &load_.engine.make_detached_object(n->get<std::string>());
            load_.built.push_back(obj);
        }
        if (parent) obj->transform().set_parent(&parent->transform(), false);

        for (auto& [key, value] : entry.items()) {
            if (key == "name" || key == "prefab" || key == "overrides" || key == "components" || key == "children" ||
                key == "about")
                continue;
            if (key == "tag") {
                if (!value.is_string()) fail(*ctx_, path, "tag", "expected a text");
                check_short(value, path, "tag");
                obj->set_tag(value.get<std::string>());
            } else if (key == "active") {
                if (!value.is_boolean()) fail(*ctx_, path, "active", "expected true or false");
                obj->set_active(value.get<bool>());
            } else if (key == "persistent") {
                if (!value.is_boolean()) fail(*ctx_, path, "persistent", "expected true or false");
                obj->set_persistent(value.get<bool>());
            } else if (key == "transform") {
                read_transform(load_, *ctx_, *obj, value, path);
            } else {
                fail(*ctx_, path, key, "unknown object property");
            }
        }

        if (auto cs = entry.find("components"); cs != entry.end()) {
            if (!cs->is_array()) fail(*ctx_, path, "components", "expected a list");
            for (auto& cj : *cs) component(*obj, cj, path);
        }
        if (auto ch = entry.find("children"); ch != entry.end()) {
            if (!ch->is_array()) fail(*ctx_, path, "children", "expected a list");
            for (auto& child : *ch) object(child, obj, path, depth + 1);
        }
        return *obj;
    }

    void component(SceneObject& obj, const Json& cj, const std::string& path) {
        if (!cj.is_object()) fail(*ctx_, path, "components", "a component must be a JSON object");
        auto t = cj.find("type");
        if (t == cj.end() || !t->is_string()) fail(*ctx_, path, "components", "a component needs a \"type\"");
        std::string type = t->get<std::string>();
        if (type == "Transform") fail(*ctx_, path, "components", "the transform is set with \"transform\"");
        if (++load_.components > load_.limits.max_components)
            fail(*ctx_, path, type, "the load makes more than " + std::to_string(load_.limits.max_components) +
                                        " components, the limit of one scene (prefabs included)");
        auto c = TypeRegistry::get().create(type);
        if (!c) fail(*ctx_, path, type, "unknown component type '" + type + "'");
        Component* raw = c.get();
        obj.add_component(std::move(c));
        load_.pending.push_back({raw, &cj, path, ctx_});
    }

    SceneObject& prefab(const std::string& name, const std::string& parent_path, int depth) {
        if (!is_plain_content_name(name))
            fail(*ctx_, parent_path, "prefab", "'" + name + "' is not a plain prefab name");
        if (depth_ >= load_.limits.max_prefab_depth)
            fail(*ctx_, parent_path, "prefab", "prefabs nest too deep (a prefab holds itself?)");
        auto file = load_.engine.find_content(std::filesystem::path("prefabs") / (name + ".json"));
        if (!file) fail(*ctx_, parent_path, "prefab", "prefab '" + name + "' not found");
        load_.names.push_back(std::make_unique<Names>());
        Names& names = *load_.names.back();
        try {
            FileBuilder b(load_, file->string(), names, Kind::Prefab, depth_ + 1, depth);
            b.build(read(load_, *file));
        } catch (const SceneError& e) {
            fail(*ctx_, parent_path, "prefab", e.what());
        }
        if (names.roots.empty()) fail(*ctx_, parent_path, "prefab", "prefab '" + name + "' holds no object");
        if (names.roots.size() > 1) fail(*ctx_, parent_path, "prefab", "prefab '" + name + "' has more than one root");
        return *names.roots.front().second;
    }

    Load& load_;
    Names& names_;
    Kind kind_;
    int depth_;
    int base_depth_;
    FileContext* ctx_ = nullptr;
};

std::vector<SceneObject*> build(Engine& engine, const SceneLimits& limits, const std::string& label,
                                FileBuilder::Kind kind, const std::function<const Json&(Load&)>& doc) {
    Load load(engine, limits);
    try {
        load.names.push_back(std::make_unique<Names>());
        Names& names = *load.names.back();
        FileBuilder b(load, label, names, kind, 0, 0);
        b.build(doc(load));
        if (kind == FileBuilder::Kind::Prefab && names.roots.size() != 1)
            throw SceneError(label + ": a prefab holds exactly one root object");
        load.finish();
    } catch (...) {
        load.discard();
        throw;
    }
    return load.built;
}

}  // namespace

bool is_plain_content_name(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::vector<SceneObject*> SceneLoader::build_file(const std::filesystem::path& file) {
    return build(engine_, limits_, file.string(), FileBuilder::Kind::Scene,
                 [&](Load& load) -> const Json& { return FileBuilder::read(load, file); });
}

std::vector<SceneObject*> SceneLoader::build_prefab_file(const std::filesystem::path& file) {
    return build(engine_, limits_, file.string(), FileBuilder::Kind::Prefab,
                 [&](Load& load) -> const Json& { return FileBuilder::read(load, file); });
}

std::vector<SceneObject*> SceneLoader::build_json(const Json& doc, const std::string& file_label) {
    return build(engine_, limits_, file_label, FileBuilder::Kind::Scene, [&](Load&) -> const Json& { return doc; });
}

}  // namespace engine
