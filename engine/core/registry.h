/*
 * Turns C++ members and methods into closures that work on a plain Component. TypeBuilder fills a
 * TypeInfo with them during static initialisation, and FieldTraits, chosen at compile time by the
 * member's type, converts between JSON and the value, calling itself for lists and records. A
 * value that does not fit throws FieldError, and lists and records put the item or key in front of
 * its message on the way out. The field and method closures cast the Component to their T
 * unchecked, so they must be given a component of that type or one derived from it.
 */
#pragma once
// The type registry: every component type registers its name, how to make one, the fields a scene
// file may set, and the methods that buttons, messages and the host can call by name. Scene loading,
// prefab overrides, `--watch` and widget bindings all go through it.
//
//   ENGINE_REGISTER_COMPONENT(Spinner) {
//       type.field("speed", &Spinner::speed).method("Reverse", &Spinner::Reverse);
//   }

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/json_fwd.h"
#include "engine/core/math.h"
#include "engine/core/method_arg.h"
#include "engine/core/numbers.h"
#include "engine/core/record.h"
#include "engine/core/ref.h"

namespace engine {

class SceneObject;

// A value that does not fit its field; the loader adds the file, object and field to the message.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& what) : std::runtime_error(what) {}
};

// What a field reader needs from the loader: objects by path, and the file being read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object at `path` in the file being loaded, or nullptr.
    virtual SceneObject* find_object(std::string_view path) const = 0;
    virtual const std::string& file() const = 0;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
    std::function<void(Component&, const std::string&)> set_label;  // only for fields that hold references
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&, const MethodArg&)> call;
};

struct TypeInfo {
    std::string name;
    // Kept as a name and resolved at each lookup, so a type may register before its base does.
    std::string base;  // registered name of the base type whose fields and methods this one shares
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
};

class TypeRegistry {
public:
    static TypeRegistry& get();

    TypeInfo& add(std::string name);
    const TypeInfo* find(std::string_view name) const;
    // Own fields first, then those of the bases.
    const FieldInfo* find_field(std::string_view type, std::string_view field) const;
    const MethodInfo* find_method(std::string_view type, std::string_view method) const;
    // Pointers into the registered types, own fields first. A field that a type and its base both
    // register appears twice here, while find_field gives just the nearer one.
    std::vector<const FieldInfo*> all_fields(std::string_view type) const;
    // Null for an unknown name and for an abstract type.
    std::unique_ptr<Component> create(std::string_view type) const;

    // Gives every reference field of `c` its label ("Type.field") for missing-reference errors.
    void label_references(Component& c) const;

private:
    // The transparent std::less<> lets a string_view be looked up without building a string. A
    // map's nodes stay where they are, so the TypeInfo a builder refers to remains valid while
    // other types are added.
    std::map<std::string, TypeInfo, std::less<>> types_;
};

// --- converting values -------------------------------------------------------------------------

namespace detail {
// A number that fits a float: 1e39 would become infinity, and the code reading the field would
// carry it on into undefined conversions.
inline float json_number(const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number");
    // Taken as a double first, so that the range is tested before narrowing. Precision is not
    // tested: 0.1 becomes the nearest float and 1e-50 becomes 0.
    const double d = j.get<double>();
    if (!fits_float(d)) throw FieldError("expected a finite number within about +-3.4e38, not " + j.dump());
    return static_cast<float>(d);
}
// A whole number that fits T, whether the file wrote it signed or not.
template <typename T>
T json_whole(const Json& j) {
    // The test is on how the number is stored, not on its value: 3.0 in a file is parsed as
    // floating point and refused, though it is whole.
    if (!j.is_number_integer()) throw FieldError("expected a whole number");
    // The parser stores a number without a minus sign as unsigned, so it must be fetched that way:
    // 2^63 read as a signed 64-bit number would turn negative. std::in_range compares across
    // signedness, so -1 is refused for an unsigned T, and 300 for an 8-bit one.
    const bool fits = j.is_number_unsigned() ? std::in_range<T>(j.get<std::uint64_t>()) : std::in_range<T>(j.get<std::int64_t>());
    if (!fits)
        throw FieldError("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                         std::to_string(std::numeric_limits<T>::max()) + ", not " + j.dump());
    return j.is_number_unsigned() ? static_cast<T>(j.get<std::uint64_t>()) : static_cast<T>(j.get<std::int64_t>());
}
// Lets the labelling code pick out references at compile time, since set_label exists on Ref but
// not on plain values.
template <typename V>
struct is_ref : std::false_type {};
template <typename V>
struct is_ref<Ref<V>> : std::true_type {};
template <typename V>
struct is_ref_list : std::false_type {};
template <typename V>
struct is_ref_list<std::vector<Ref<V>>> : std::true_type {};
// The length must be exactly N; `what` describes the expected shape in the error, such as "[x, y,
// z]".
template <int N>
std::array<float, N> json_floats(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != N) throw FieldError(std::string("expected ") + what);
    std::array<float, N> a{};
    for (int i = 0; i < N; ++i) a[i] = json_number(j[i]);
    return a;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static void read(bool& v, const Json& j, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void read(T& v, const Json& j, LoadContext&) {
        v = detail::json_whole<T>(j);
    }
    static Json write(const T& v) { return v; }
};

// Enums are read and written as numbers. The check covers the range of the underlying type and not
// the enumerators, so a switch on such a field can meet a number that has no name.
template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void read(T& v, const Json& j, LoadContext&) {
        v = static_cast<T>(detail::json_whole<std::underlying_type_t<T>>(j));
    }
    static Json write(const T& v) { return static_cast<long long>(v); }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    // A double field passes through float as well: it has float's range and about seven
    // significant digits.
    static void read(T& v, const Json& j, LoadContext&) { v = static_cast<T>(detail::json_number(j)); }
    static Json write(const T& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static void read(std::string& v, const Json& j, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a text");
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec2> {
    static void read(Vec2& v, const Json& j, LoadContext&) {
        auto a = detail::json_floats<2>(j, "[x, y]");
        v = {a[0], a[1]};
    }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldTraits<Vec3> {
    static void read(Vec3& v, const Json& j, LoadContext&) {
        // All the numbers are converted before the assignment, so an error in the last one leaves
        // the vector as it was.
        auto a = detail::json_floats<3>(j, "[x, y, z]");
        v = {a[0], a[1], a[2]};
    }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldTraits<Vec4> {
    static void read(Vec4& v, const Json& j, LoadContext&) {
        auto a = detail::json_floats<4>(j, "[x, y, z, w]");
        v = {a[0], a[1], a[2], a[3]};
    }
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
    static void read(Quat& v, const Json& j, LoadContext&) {
        auto a = detail::json_floats<3>(j, "Euler angles [x, y, z]");
        v = euler(a[0], a[1], a[2]);
    }
    static Json write(const Quat& v) {
        // The angles may differ from those in the file though the rotation is the same: to_euler
        // answers within 0..360, so a -90 is not written back as -90.
        Vec3 e = to_euler(v);
        return Json::array({e.x, e.y, e.z});
    }
};

template <>
struct FieldTraits<Color> {
    static void read(Color& v, const Json& j, LoadContext&) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw FieldError("expected a colour [r, g, b(, a)]");
        // Alpha is 1 when the file gives three numbers, whatever the colour held before. Nothing
        // is clamped, so a component above 1 is kept.
        v = {detail::json_number(j[0]), detail::json_number(j[1]), detail::json_number(j[2]),
             j.size() == 4 ? detail::json_number(j[3]) : 1.0f};
    }
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
    static void read(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected a list");
        // The list is built aside and moved in at the end, so a bad item leaves the old list
        // whole. Items start from T's defaults and not from the old items; for references this
        // means empty labels until label_references runs again.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldTraits<T>::read(out[i], j[i], ctx);
            } catch (const FieldError& e) {
                // Nested lists stack their prefixes: a text in the first place of the second inner
                // list gives "item 1: item 0: expected a number".
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v) {
        // Starts as an array and not as a default Json, so that an empty list is written as [] and
        // not as null.
        Json a = Json::array();
        for (auto& x : v) a.push_back(FieldTraits<T>::write(x));
        return a;
    }
};

// References by object path; the field's type says which component of that object is meant.
Json write_object_path(const SceneObject* obj);
// Null for a JSON null; a path that names no object throws, so callers can take a null result to
// mean "cleared on purpose".
SceneObject* read_object_path(const Json& j, LoadContext& ctx);
// The first component, in the object's order, that `is_type` accepts, or null. The test is passed
// in so that this function need not be a template.
Component* find_component_for_ref(SceneObject& obj, const std::function<bool(Component*)>& is_type);

template <typename T>
struct FieldTraits<Ref<T>> {
    static void read(Ref<T>& v, const Json& j, LoadContext& ctx) {
        std::string label = v.label();
        SceneObject* obj = read_object_path(j, ctx);
        if (!obj) {
            v.reset();
        } else if constexpr (std::is_same_v<T, SceneObject>) {
            v.reset(obj);
        } else {
            // A component of a type derived from T matches too. When an object has several matches
            // the first is taken, and a path has no way to name another.
            auto* c = find_component_for_ref(*obj, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
            if (!c) throw FieldError("object '" + j.get<std::string>() + "' has no component of the expected type");
            v.reset(dynamic_cast<T*>(c));
        }
        v.set_label(label);
    }
    static Json write(const Ref<T>& v);
};

template <typename T>
Json FieldTraits<Ref<T>>::write(const Ref<T>& v) {
    if constexpr (std::is_same_v<T, SceneObject>) {
        return write_object_path(v.get());
    } else {
        // get() is null for a destroyed target, which is then written as null. Otherwise the path
        // is that of the owning object, and reading it back searches that object for a T again.
        Component* c = v.get();
        return c ? write_object_path(&c->object()) : Json();
    }
}

// Assets (engine/core/asset.h) by their path under the content roots.
template <typename T>
struct FieldTraits<Asset<T>> {
    static void read(Asset<T>& v, const Json& j, LoadContext&) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) throw FieldError("expected a file name");
        auto path = j.get<std::string>();
        // Any ".." is refused, even inside a name, so "a..b.png" fails as "../b.png" does. A
        // leading '/' would make the path absolute.
        if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/'))
            throw FieldError("'" + path + "' is not a file under the content folder");
        v = Asset<T>::load(path);
    }
    static Json write(const Asset<T>& v) { return v.path.empty() ? Json() : Json(v.path); }
};

// Settings records (engine/core/record.h): a JSON object of the fields their table names.
template <SettingsRecord R>
struct FieldTraits<R> {
    // With a name used twice, reading would stop at the first entry and never set the second,
    // while writing would keep the second value in place of the first.
    static_assert(detail::names_unique(R::fields), "a record's table names one of its fields twice");

    // Works directly on `r`, unlike the list reader: when a field throws, the ones read before it
    // keep their new values.
    static void read(R& r, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) throw FieldError("expected an object of fields");
        for (auto& [key, value] : j.items()) {
            bool known = false;
            try {
                // The fold tries the entries in table order and `known ||` stops it at the first
                // match. With a table of Radius and Weight, the key "Weight" gives false for the
                // first entry, then is read by the second.
                std::apply([&](const auto&... entry) { ((known = known || read_entry(entry, key, r, value, ctx)), ...); },
                           R::fields);
            } catch (const FieldError& e) {
                // A record inside a record adds its key in front, so the message leads from the
                // outermost field to the bad one: "wheel: Radius: expected a number".
                throw FieldError(key + ": " + e.what());
            }
            if (!known) throw FieldError("unknown field '" + key + "' (" + field_names() + ")");
        }
        // Runs after the last key, so it judges the finished record, with defaults standing for
        // the fields left out. An empty object is validated too.
        if constexpr (requires { r.validate(); }) r.validate();
    }

    // Writes every field of the table, also those that still have their default.
    static Json write(const R& r) {
        Json out = Json::object();
        std::apply(
            [&](const auto&... entry) {
                ((out[entry.name] = FieldTraits<field_type<decltype(entry)>>::write(r.*entry.member)), ...);
            },
            R::fields);
        return out;
    }

    // Labels every reference inside `r` as "OWNER.name"; the registry calls this when the owning
    // component is attached.
    static void label_references(R& r, const std::string& owner) {
        std::apply([&](const auto&... entry) { (label_entry(entry, r, owner), ...); }, R::fields);
    }

private:
    // Reaching a member through a reference gives V&; the reference and const are stripped so that
    // the matching FieldTraits is found.
    template <typename Entry>
    using field_type = std::remove_cvref_t<decltype(std::declval<R&>().*std::declval<Entry>().member)>;

    static std::string field_names() {
        std::string names;
        std::apply([&](const auto&... entry) { ((names += (names.empty() ? "" : ", ") + std::string(entry.name)), ...); },
                   R::fields);
        return names;
    }

    template <typename Entry>
    static bool read_entry(const Entry& entry, const std::string& key, R& r, const Json& value, LoadContext& ctx) {
        // Compares the characters, since `key` is a std::string; false tells the fold to try the
        // next entry.
        if (key != entry.name) return false;
        FieldTraits<field_type<Entry>>::read(r.*entry.member, value, ctx);
        return true;
    }

    template <typename Entry>
    static void label_entry(const Entry& entry, R& r, const std::string& owner) {
        using V = field_type<Entry>;
        auto& value = r.*entry.member;
        const std::string label = owner + "." + entry.name;
        if constexpr (detail::is_ref<V>::value) {
            value.set_label(label);
        } else if constexpr (detail::is_ref_list<V>::value) {
            // Each item gets its index, such as "BikeControl.wheels[0]", so an error tells which
            // one is missing.
            for (size_t i = 0; i < value.size(); ++i) value[i].set_label(label + "[" + std::to_string(i) + "]");
        } else if constexpr (SettingsRecord<V>) {
            // The owner is passed on without this entry's name: a reference `target` in a record
            // `front` of BikeControl is "BikeControl.target", not "BikeControl.front.target".
            FieldTraits<V>::label_references(value, owner);
        }
    }
};

// --- registering a type --------------------------------------------------------------------------

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {
        // An abstract T cannot be constructed, so make_unique<T> would not compile for it;
        // `create` stays empty and the registry's create() answers null.
        if constexpr (!std::is_abstract_v<T>) info_.create = [] { return std::make_unique<T>(); };
    }

    // `name` must be the registered name of a C++ base of T, because the inherited closures cast
    // the component to the type they were registered for.
    TypeBuilder& base(std::string name) {
        info_.base = std::move(name);
        return *this;
    }

    // Owner is deduced apart from T because a pointer to an inherited member has the type of the
    // class that declares it, even when written as &T::member.
    template <typename V, typename Owner>
    TypeBuilder& field(std::string name, V Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        FieldInfo f;
        f.name = name;
        f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldTraits<V>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) { return FieldTraits<V>::write(static_cast<const T&>(c).*member); };
        // The kind of label closure is settled at compile time. Plain values get none, so
        // set_label must be tested before it is called.
        if constexpr (detail::is_ref<V>::value) {
            f.set_label = [member](Component& c, const std::string& label) {
                (static_cast<T&>(c).*member).set_label(label);
            };
        } else if constexpr (detail::is_ref_list<V>::value) {
            f.set_label = [member](Component& c, const std::string& label) {
                auto& list = static_cast<T&>(c).*member;
                // Labels the items present at the time of the call; items added later need another
                // call.
                for (size_t i = 0; i < list.size(); ++i) list[i].set_label(label + "[" + std::to_string(i) + "]");
            };
        } else if constexpr (requires(V& v, const std::string& owner) { FieldTraits<V>::label_references(v, owner); }) {
            // A value that holds references of its own (a settings record) labels them after the
            // component's type and their own names.
            f.set_label = [member](Component& c, const std::string&) {
                FieldTraits<V>::label_references(static_cast<T&>(c).*member, c.type_name());
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Computed fields, for values a component keeps behind accessors.
    template <typename V>
    TypeBuilder& property(std::string name, std::function<V(const T&)> get, std::function<void(T&, const V&)> set) {
        FieldInfo f;
        f.name = name;
        f.read = [set](Component& c, const Json& j, LoadContext& ctx) {
            // Read into a temporary, so `set` runs only once the whole value has converted. It
            // starts from V's defaults and not from get(), so a record that names some of its
            // fields resets the others. No label closure is made for a property.
            V v{};
            FieldTraits<V>::read(v, j, ctx);
            set(static_cast<T&>(c), v);
        };
        f.write = [get](const Component& c) { return FieldTraits<V>::write(get(static_cast<const T&>(c))); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The overloads of method() differ in the handler's parameter, and that type decides how the
    // argument is converted. This one drops it, so a handler without a parameter can be called
    // with any argument.
    template <typename Owner>
    TypeBuilder& method(std::string name, void (Owner::*fn)()) {
        info_.methods.push_back({name, [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <typename Owner>
    TypeBuilder& method(std::string name, void (Owner::*fn)(bool)) {
        info_.methods.push_back({name, [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(arg_bool(a)); }});
        return *this;
    }
    template <typename Owner>
    TypeBuilder& method(std::string name, void (Owner::*fn)(float)) {
        info_.methods.push_back({name, [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(arg_float(a)); }});
        return *this;
    }
    template <typename Owner>
    TypeBuilder& method(std::string name, void (Owner::*fn)(int)) {
        // The argument travels as a float: 3.9 gives 3 and 1e10 gives 2147483647 where int has 32
        // bits. Whole numbers above 2^24 may lose their last digits, so 16777217 arrives as
        // 16777216.
        info_.methods.push_back(
            {name, [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(saturating_cast<int>(arg_float(a))); }});
        return *this;
    }
    // Takes handlers with a std::string, a const reference to one, or a std::string_view. The text
    // is a temporary that ends with the call, so a handler that keeps it must copy it.
    template <typename Owner, typename S>
    TypeBuilder& method(std::string name, void (Owner::*fn)(S))
        requires std::is_convertible_v<std::string, S>
    {
        info_.methods.push_back({name, [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(arg_text(a)); }});
        return *this;
    }

    // No argument counts as false. Texts are matched exactly, so "True" and "2" are false,
    // although the number 2 is true.
    static bool arg_bool(const MethodArg& a) {
        if (auto* b = std::get_if<bool>(&a)) return *b;
        if (auto* f = std::get_if<float>(&a)) return *f != 0;
        if (auto* s = std::get_if<std::string>(&a)) return *s == "true" || *s == "1";
        return false;
    }
    static float arg_float(const MethodArg& a) {
        if (auto* f = std::get_if<float>(&a)) return *f;
        if (auto* b = std::get_if<bool>(&a)) return *b ? 1.0f : 0.0f;
        if (auto* s = std::get_if<std::string>(&a)) {
            // A text from a host message or a binding: "nan" and "inf" parse, but are no argument.
            try {
                // stof reads a leading number and ignores the rest, so "12px" gives 12. A text
                // without a number, such as "fast", or one out of range, such as "1e99", makes it
                // throw, which ends as 0.
                const float f = std::stof(*s);
                return std::isfinite(f) ? f : 0.0f;
            } catch (...) {
                return 0;
            }
        }
        return 0;
    }
    static std::string arg_text(const MethodArg& a) {
        if (auto* s = std::get_if<std::string>(&a)) return *s;
        // to_string writes six decimals: 0.5 becomes "0.500000" and 3 becomes "3.000000", so a
        // handler should not compare the text with "3".
        if (auto* f = std::get_if<float>(&a)) return std::to_string(*f);
        if (auto* b = std::get_if<bool>(&a)) return *b ? "true" : "false";
        return "";
    }

private:
    // Refers to the entry inside the registry, so what the builder adds is there at once and
    // outlives the builder.
    TypeInfo& info_;
};

// Runs `fn` once at start-up. Registration happens before main; the libraries holding components are
// linked whole so that no registration is dropped.
struct StaticRegistration {
    explicit StaticRegistration(void (*fn)()) { fn(); }
};

// ## joins its operands without expanding them; going through ENGINE_CONCAT first expands any
// macro among them. The joined text must be an identifier, so a component is registered by its
// plain name: register_fields_ and Spinner join, while a name with :: would not.
#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

// Defines the registration of component type T (named as the class) and opens its body; inside,
// `type` is a TypeBuilder<T>. Also defines T::type_name.
#define ENGINE_REGISTER_COMPONENT(T)                                                                  \
    const char* T::type_name() const { return #T; }                                                  \
    static void ENGINE_CONCAT(register_fields_, T)(::engine::TypeBuilder<T> & type);                   \
    static ::engine::StaticRegistration ENGINE_CONCAT(registration_, T)([] {                          \
        ::engine::TypeBuilder<T> builder(::engine::TypeRegistry::get().add(#T));                       \
        ENGINE_CONCAT(register_fields_, T)(builder);                                                   \
    });                                                                                               \
    static void ENGINE_CONCAT(register_fields_, T)([[maybe_unused]] ::engine::TypeBuilder<T> & type)


}  // namespace engine
