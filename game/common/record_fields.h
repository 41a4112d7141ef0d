#pragma once
// Plain settings records stored inside a component (a bike's wheel setting, a course line's
// waypoint). A record names its fields once, in a table beside the members, and that table is all
// a scene file, a watch and a missing-reference error need:
//
//   struct WheelSetting {
//       float Radius = 0.3f;  // m
//       float Weight = 1000;  // kg
//       static constexpr auto fields = std::tuple{field("Radius", &WheelSetting::Radius),
//                                                 field("Weight", &WheelSetting::Weight)};
//   };
//
// In a scene file a record is a JSON object of its fields. Reading changes only the fields the file
// names, in place, so a record keeps its defaults (and its references keep their labels) for
// everything the file leaves out. An unknown field name is refused like any other malformed value,
// and so is a record that its own `validate()` (optional; it throws engine::FieldError) finds
// incomplete once the file has set its fields.
// The references a record holds, at any depth, are labelled after the component that owns it and
// their own name ("BikeControl.bikeSteer"), so a missing one names itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/registry.h"

namespace game {

// One entry of a record's table: the name scene files use, and the member it is.
template <typename R, typename V>
struct RecordField {
    const char* name;
    V R::*member;
};

template <typename R, typename V>
constexpr RecordField<R, V> field(const char* name, V R::*member) {
    return {name, member};
}

// A struct whose `fields` table makes it readable from scene files.
template <typename R>
concept SettingsRecord = std::is_class_v<R> && requires { std::tuple_size<std::remove_cv_t<decltype(R::fields)>>::value; };

namespace detail {

template <typename Table>
constexpr bool names_unique(const Table& table) {
    return std::apply(
        [](const auto&... entries) {
            const std::string_view names[] = {entries.name...};
            for (std::size_t i = 0; i < sizeof...(entries); ++i)
                for (std::size_t k = i + 1; k < sizeof...(entries); ++k)
                    if (names[i] == names[k]) return false;
            return true;
        },
        table);
}

template <typename V>
struct is_ref_list : std::false_type {};
template <typename V>
struct is_ref_list<std::vector<engine::Ref<V>>> : std::true_type {};
template <typename V>
struct is_ref : std::false_type {};
template <typename V>
struct is_ref<engine::Ref<V>> : std::true_type {};

}  // namespace detail

}  // namespace game

namespace engine {

template <game::SettingsRecord R>
struct FieldTraits<R> {
    static_assert(game::detail::names_unique(R::fields), "a record's table names one of its fields twice");

    static void read(R& r, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) throw FieldError("expected an object of fields");
        for (auto& [key, value] : j.items()) {
            bool known = false;
            try {
                std::apply([&](const auto&... entry) { ((known = known || read_entry(entry, key, r, value, ctx)), ...); },
                           R::fields);
            } catch (const FieldError& e) {
                throw FieldError(key + ": " + e.what());
            }
            if (!known) throw FieldError("unknown field '" + key + "'");
        }
        if constexpr (requires { r.validate(); }) r.validate();
    }

    static Json write(const R& r) {
        Json out = Json::object();
        std::apply([&](const auto&... entry) { ((out[entry.name] = FieldTraits<field_type<decltype(entry)>>::write(r.*entry.member)), ...); },
                   R::fields);
        return out;
    }

    // Labels every reference inside `r` as "OWNER.name" (the registry calls this when the owning
    // component is attached).
    static void label_references(R& r, const std::string& owner) {
        std::apply([&](const auto&... entry) { (label_entry(entry, r, owner), ...); }, R::fields);
    }

private:
    template <typename Entry>
    using field_type = std::remove_cvref_t<decltype(std::declval<R&>().*std::declval<Entry>().member)>;

    template <typename Entry>
    static bool read_entry(const Entry& entry, const std::string& key, R& r, const Json& value, LoadContext& ctx) {
        if (key != entry.name) return false;
        FieldTraits<field_type<Entry>>::read(r.*entry.member, value, ctx);
        return true;
    }

    template <typename Entry>
    static void label_entry(const Entry& entry, R& r, const std::string& owner) {
        using V = field_type<Entry>;
        auto& value = r.*entry.member;
        const std::string label = owner + "." + entry.name;
        if constexpr (game::detail::is_ref<V>::value) {
            value.set_label(label);
        } else if constexpr (game::detail::is_ref_list<V>::value) {
            for (std::size_t i = 0; i < value.size(); ++i) value[i].set_label(label + "[" + std::to_string(i) + "]");
        } else if constexpr (game::SettingsRecord<V>) {
            FieldTraits<V>::label_references(value, owner);
        }
    }
};

}  // namespace engine
