#pragma once
// The argument of a method called by name (a button's handler, an animation event, a host report):
// nothing, a bool, a number or a text.

#include <string>
#include <variant>

namespace engine {

using MethodArg = std::variant<std::monostate, bool, float, std::string>;

}  // namespace engine
