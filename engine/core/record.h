#pragma once
// Plain settings records (a wheel's friction curve, a bike's wheel setting, a course line's
// waypoint). A record names its fields once, in a table beside the members, and that table is all
// that scene files, watches and missing-reference errors need:
//
//   struct WheelSetting {
//       float Radius = 0.3f;  // m
//       float Weight = 1000;  // kg
//       static constexpr auto fields = std::tuple{engine::field("Radius", &WheelSetting::Radius),
//                                                 engine::field("Weight", &WheelSetting::Weight)};
//   };
//
// In a scene file a record is a JSON object of its fields. Reading changes only the fields the file
// names, in place, so a record keeps its defaults (and its references keep their labels) for
// everything the file leaves out. An unknown field name is refused like any other malformed value,
// and so is a record that its own `validate()` (optional; it throws engine::FieldError) finds
// incomplete once the file has set its fields. The references a record holds, at any depth, are
// labelled after the component that owns it and their own name ("BikeControl.bikeSteer"), so a
// missing one names itself. engine/core/registry.h does the reading and writing.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace engine {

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

}  // namespace detail

}  // namespace engine
