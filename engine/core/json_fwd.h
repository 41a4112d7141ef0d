#pragma once
// Names for headers that mention scene-file values without reading them: the JSON type, the
// loader's context and the field-type template to specialise. Reading and writing values needs the
// whole JSON library, which engine/core/registry.h brings with their definitions.

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;
class LoadContext;

// How a field type reads from and writes to JSON (engine/core/registry.h). Specialise it for new
// field types.
template <typename T, typename Enable = void>
struct FieldTraits;

}  // namespace engine
