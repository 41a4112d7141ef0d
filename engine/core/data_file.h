#pragma once
// Reading data files without trusting them. Scene, prefab, clip and input-script files come from
// disk, from players' bug reports and from fuzzers: a file is read only up to a size bound, and its
// JSON is checked for nesting depth, text length and entries per list before it is parsed, so that a
// damaged or hostile file is an error naming the limit, never a stack overflow or an allocation
// without bound. Every loader of JSON data goes through here with its own limits.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonLimits {
    size_t max_bytes = size_t{16} << 20;  // size of the whole text
    int max_depth = 256;                  // lists and objects inside one another
    size_t max_text = size_t{64} << 10;   // bytes of one text or key, as written in the file
    size_t max_entries = 65536;           // entries of one list or object
};

// The default limits fit every scene, prefab and clip the game ships many times over.
inline constexpr JsonLimits kDataFileLimits{};

// Reads at most `max_bytes` of `file` into `out`. False with `error` set ("cannot be read", "is larger
// than ... bytes") otherwise; the error does not name the file, the caller does.
bool read_file_bounded(const std::filesystem::path& file, size_t max_bytes, std::string* out, std::string* error);

// Parses `text` if it keeps within `limits`; otherwise nullopt and `error` ("not valid JSON ...",
// "lists and objects nest deeper than 256 levels ...", ...).
std::optional<nlohmann::json> parse_json_bounded(std::string_view text, const JsonLimits& limits, std::string* error);

// Both steps at once.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& file, const JsonLimits& limits,
                                             std::string* error);

}  // namespace engine
