#include "engine/core/scene_loader.h"

#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {

// What one load (a scene or a prefab instance, with every prefab it pulls in) may make and read.
struct LoadBudget {
    const SceneLimits& limits;
    size_t objects = 0;
    size_t components = 0;
    size_t bytes = 0;
};

struct PendingFields {
    Component* component;
    const Json* values;
    std::string object_path;
};

// Objects of one file, found by path from the file's roots.
class FileContext final : public LoadContext {
public:
    explicit FileContext(std::string file) : file_(std::move(file)) {}
    SceneObject* find_object(std::string_view path) const override {
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name() != first) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->object();
        }
        return nullptr;
    }
    const std::string& file() const override { return file_; }
    std::vector<SceneObject*> roots;

private:
    std::string file_;
};

class Builder {
public:
    // `prefab_depth` counts the prefab files above this one; `base_depth` the objects above its roots.
    Builder(Engine& engine, std::string file, int prefab_depth, LoadBudget& budget, int base_depth)
        : engine_(engine), ctx_(std::move(file)), depth_(prefab_depth), budget_(budget), base_depth_(base_depth) {}

    std::vector<SceneObject*> build(const Json& doc) {
        try {
            if (!doc.is_object()) fail("", "", "the file must hold an object with \"objects\"");
            auto it = doc.find("objects");
            if (it == doc.end() || !it->is_array()) fail("", "", "missing the list \"objects\"");
            for (auto& entry : *it) ctx_.roots.push_back(&object(entry, nullptr, "", base_depth_));
            apply_fields(ctx_, pending_);
            apply_overrides();
        } catch (...) {
            discard();
            throw;
        }
        return built_;
    }

private:
    [[noreturn]] void fail(const std::string& object_path, const std::string& field, const std::string& what) {
        std::string msg = ctx_.file();
        if (!object_path.empty()) msg += ": object '" + object_path + "'";
        if (!field.empty()) msg += ": field '" + field + "'";
        throw SceneError(msg + ": " + what);
    }

    static std::string join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    void discard() {
        for (auto it = built_.rbegin(); it != built_.rend(); ++it) engine_.discard_detached(**it);
        built_.clear();
    }

    void check_short(const Json& text, const std::string& path, const char* field) {
        if (text.get_ref<const std::string&>().size() > budget_.limits.max_name_bytes)
            fail(path, field, "longer than " + std::to_string(budget_.limits.max_name_bytes) + " bytes");
    }

    void count_object(const std::string& path) {
        if (++budget_.objects > budget_.limits.max_objects)
            fail(path, "", "the load makes more than " + std::to_string(budget_.limits.max_objects) +
                               " objects, the limit of one scene (prefabs included)");
    }

    // `depth` is the number of objects above this one, prefab instances included. Recursion is bounded
    // by the depth limit, so a deep nest in a file is an error and not a stack overflow.
    SceneObject& object(const Json& entry, SceneObject* parent, const std::string& parent_path, int depth) {
        if (!entry.is_object()) fail(parent_path, "", "an object entry must be a JSON object");
        if (depth >= budget_.limits.max_depth)
            fail(parent_path, "children",
                 "objects nest more than " + std::to_string(budget_.limits.max_depth) + " levels deep (prefabs included)");
        SceneObject* obj = nullptr;
        std::string path;
        if (auto p = entry.find("prefab"); p != entry.end()) {
            if (!p->is_string()) fail(parent_path, "prefab", "expected a prefab name");
            check_short(*p, parent_path, "prefab");
            obj = &prefab(p->get<std::string>(), parent_path, depth);
            if (auto n = entry.find("name"); n != entry.end()) {
                if (!n->is_string()) fail(parent_path, "name", "expected a text");
                check_short(*n, parent_path, "name");
                obj->set_name(n->get<std::string>());
            }
            path = join(parent_path, obj->name());
            if (auto o = entry.find("overrides"); o != entry.end()) {
                if (!o->is_object()) fail(path, "overrides", "expected an object of child paths");
                overrides_.push_back({obj, &*o, path});
            }
        } else {
            auto n = entry.find("name");
            if (n == entry.end() || !n->is_string() || n->get<std::string>().empty())
                fail(parent_path, "name", "every object needs a name");
            check_short(*n, parent_path, "name");
            path = join(parent_path, n->get<std::string>());
            count_object(path);
            obj = &engine_.make_detached_object(n->get<std::string>());
            built_.push_back(obj);
        }
        if (parent) obj->transform().set_parent(&parent->transform(), false);

        for (auto& [key, value] : entry.items()) {
            if (key == "name" || key == "prefab" || key == "overrides" || key == "components" || key == "children")
                continue;
            if (key == "tag") {
                if (!value.is_string()) fail(path, "tag", "expected a text");
                check_short(value, path, "tag");
                obj->set_tag(value.get<std::string>());
            } else if (key == "active") {
                if (!value.is_boolean()) fail(path, "active", "expected true or false");
                obj->set_active(value.get<bool>());
            } else if (key == "persistent") {
                if (!value.is_boolean()) fail(path, "persistent", "expected true or false");
                obj->set_persistent(value.get<bool>());
            } else if (key == "transform") {
                transform(*obj, value, path);
            } else {
                fail(path, key, "unknown object property");
            }
        }

        if (auto cs = entry.find("components"); cs != entry.end()) {
            if (!cs->is_array()) fail(path, "components", "expected a list");
            for (auto& cj : *cs) component(*obj, cj, path);
        }
        if (auto ch = entry.find("children"); ch != entry.end()) {
            if (!ch->is_array()) fail(path, "children", "expected a list");
            for (auto& child : *ch) object(child, obj, path, depth + 1);
        }
        return *obj;
    }

    void transform(SceneObject& obj, const Json& t, const std::string& path) {
        if (!t.is_object()) fail(path, "transform", "expected an object");
        Transform& tr = obj.transform();
        for (auto& [key, value] : t.items()) {
            try {
                if (key == "position") {
                    Vec3 v;
                    FieldTraits<Vec3>::read(v, value, ctx_);
                    tr.set_local_position(v);
                } else if (key == "rotation") {
                    Quat q;
                    FieldTraits<Quat>::read(q, value, ctx_);
                    tr.set_local_rotation(q);
                } else if (key == "scale") {
                    Vec3 v;
                    FieldTraits<Vec3>::read(v, value, ctx_);
                    tr.set_local_scale(v);
                } else {
                    fail(path, "transform." + key, "unknown transform property");
                }
            } catch (const FieldError& e) {
                fail(path, "transform." + key, e.what());
            }
        }
    }

    void component(SceneObject& obj, const Json& cj, const std::string& path) {
        if (!cj.is_object()) fail(path, "components", "a component must be a JSON object");
        auto t = cj.find("type");
        if (t == cj.end() || !t->is_string()) fail(path, "components", "a component needs a \"type\"");
        std::string type = t->get<std::string>();
        if (type == "Transform") fail(path, "components", "the transform is set with \"transform\"");
        if (++budget_.components > budget_.limits.max_components)
            fail(path, type, "the load makes more than " + std::to_string(budget_.limits.max_components) +
                                 " components, the limit of one scene (prefabs included)");
        auto c = TypeRegistry::get().create(type);
        if (!c) fail(path, type, "unknown component type '" + type + "'");
        Component* raw = c.get();
        obj.add_component(std::move(c));
        pending_.push_back({raw, &cj, path});
    }

    void apply_fields(LoadContext& ctx, const std::vector<PendingFields>& list) {
        auto& reg = TypeRegistry::get();
        for (auto& p : list) {
            std::string type = p.component->type_name();
            for (auto& [key, value] : p.values->items()) {
                if (key == "type") continue;
                if (key == "enabled") {
                    if (!value.is_boolean()) fail(p.object_path, type + ".enabled", "expected true or false");
                    p.component->set_enabled(value.get<bool>());
                    continue;
                }
                const FieldInfo* f = reg.find_field(type, key);
                if (!f) fail(p.object_path, type + "." + key, "unknown field");
                try {
                    f->read(*p.component, value, ctx);
                } catch (const FieldError& e) {
                    fail(p.object_path, type + "." + key, e.what());
                } catch (const Json::exception& e) {
                    fail(p.object_path, type + "." + key, e.what());
                }
            }
        }
    }

    SceneObject& prefab(const std::string& name, const std::string& parent_path, int depth) {
        if (!is_plain_content_name(name))
            fail(parent_path, "prefab", "'" + name + "' is not a plain prefab name");
        if (depth_ >= budget_.limits.max_prefab_depth)
            fail(parent_path, "prefab", "prefabs nest too deep (a prefab holds itself?)");
        auto file = engine_.find_content(std::filesystem::path("prefabs") / (name + ".json"));
        if (!file) fail(parent_path, "prefab", "prefab '" + name + "' not found");
        std::vector<SceneObject*> objs;
        try {
            objs = load_file(engine_, *file, depth_ + 1, budget_, depth);
        } catch (const SceneError& e) {
            fail(parent_path, "prefab", e.what());
        }
        if (objs.empty()) fail(parent_path, "prefab", "prefab '" + name + "' holds no object");
        built_.insert(built_.end(), objs.begin(), objs.end());
        SceneObject* root = objs.front();
        if (root->transform().parent()) fail(parent_path, "prefab", "prefab '" + name + "' has no root object");
        for (size_t i = 1; i < objs.size(); ++i)
            if (!objs[i]->transform().parent()) fail(parent_path, "prefab", "prefab '" + name + "' has more than one root");
        return *root;
    }

    void apply_overrides() {
        // After every name is final, so that override values may name any object of this file.
        for (auto& o : overrides_) {
            std::vector<PendingFields> list;
            for (auto& [child_path, comps] : o.values->items()) {
                Transform* t = child_path.empty() ? &o.root->transform() : o.root->transform().find(child_path);
                std::string opath = join(o.path, child_path);
                if (!t) fail(o.path, "overrides", "no child '" + child_path + "'");
                if (!comps.is_object()) fail(opath, "overrides", "expected an object of component types");
                for (auto& [type, fields] : comps.items()) {
                    if (type == "active") {
                        if (!fields.is_boolean()) fail(opath, "active", "expected true or false");
                        t->object().set_active(fields.get<bool>());
                        continue;
                    }
                    if (type == "tag") {
                        if (!fields.is_string()) fail(opath, "tag", "expected a text");
                        t->object().set_tag(fields.get<std::string>());
                        continue;
                    }
                    if (type == "transform") {
                        transform(t->object(), fields, opath);
                        continue;
                    }
                    Component* c = t->object().get_component_by_type(type);
                    if (!c) fail(opath, type, "no component of this type to override");
                    if (!fields.is_object()) fail(opath, type, "expected an object of fields");
                    list.push_back({c, &fields, opath});
                }
            }
            apply_fields(ctx_, list);
        }
    }

public:
    static std::vector<SceneObject*> load_file(Engine& engine, const std::filesystem::path& file, int prefab_depth,
                                               LoadBudget& budget, int base_depth) {
        std::string text, error;
        if (!read_file_bounded(file, kDataFileLimits.max_bytes, &text, &error))
            throw SceneError(file.string() + ": " + error);
        // Every instance of a prefab reads its file again: bound the sum, not only each file.
        budget.bytes += text.size();
        if (budget.bytes > budget.limits.max_bytes)
            throw SceneError(file.string() + ": the load reads more than " + std::to_string(budget.limits.max_bytes) +
                             " bytes of scene and prefab files, the limit of one scene");
        auto doc = parse_json_bounded(text, kDataFileLimits, &error);
        if (!doc) throw SceneError(file.string() + ": " + error);
        Builder b(engine, file.string(), prefab_depth, budget, base_depth);
        return b.build(*doc);
    }

private:
    struct Override {
        SceneObject* root;
        const Json* values;
        std::string path;
    };
    Engine& engine_;
    FileContext ctx_;
    int depth_;
    LoadBudget& budget_;
    int base_depth_;
    std::vector<SceneObject*> built_;
    std::vector<PendingFields> pending_;
    std::vector<Override> overrides_;
};

}  // namespace

bool is_plain_content_name(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::vector<SceneObject*> SceneLoader::build_file(const std::filesystem::path& file) {
    LoadBudget budget{limits_};
    return Builder::load_file(engine_, file, 0, budget, 0);
}

std::vector<SceneObject*> SceneLoader::build_json(const Json& doc, const std::string& file_label) {
    LoadBudget budget{limits_};
    Builder b(engine_, file_label, 0, budget, 0);
    return b.build(doc);
}

}  // namespace engine
