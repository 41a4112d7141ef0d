#include "engine/core/data_file.h"

#include <fstream>
#include <vector>

namespace engine {

bool read_file_bounded(const std::filesystem::path& file, size_t max_bytes, std::string* out, std::string* error) {
    out->clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot be read";
        return false;
    }
    // Read in blocks rather than trusting the size the file system reports: a pipe or a device has
    // none, and /dev/zero never ends.
    char block[65536];
    for (;;) {
        in.read(block, sizeof block);
        const auto got = static_cast<size_t>(in.gcount());
        if (out->size() + got > max_bytes) {
            out->clear();
            *error = "is larger than " + std::to_string(max_bytes) + " bytes";
            return false;
        }
        out->append(block, got);
        if (in.eof()) return true;
        if (!in) {
            out->clear();
            *error = "cannot be read";
            return false;
        }
    }
}

namespace {

// A scan of the text's brackets, commas and quotes, cheap next to the parse, that finds what the
// parser would accept but the loaders must not: nesting, texts and lists past their limits. The text
// need not be valid JSON; the parser that follows judges that.
bool within_limits(std::string_view text, const JsonLimits& limits, std::string* error) {
    std::vector<size_t> commas;  // one per open list or object
    commas.reserve(64);
    bool in_text = false, escaped = false;
    size_t text_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_text = false;
            } else if (i - text_start >= limits.max_text) {
                *error = "a text is longer than " + std::to_string(limits.max_text) + " bytes (at byte " +
                         std::to_string(text_start) + ")";
                return false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_text = true;
                text_start = i + 1;
                break;
            case '[':
            case '{':
                if (static_cast<int>(commas.size()) >= limits.max_depth) {
                    *error = "lists and objects nest deeper than " + std::to_string(limits.max_depth) +
                             " levels (at byte " + std::to_string(i) + ")";
                    return false;
                }
                commas.push_back(0);
                break;
            case ']':
            case '}':
                if (!commas.empty()) commas.pop_back();
                break;
            case ',':
                if (!commas.empty() && ++commas.back() >= limits.max_entries) {
                    *error = "a list or object holds more than " + std::to_string(limits.max_entries) +
                             " entries (at byte " + std::to_string(i) + ")";
                    return false;
                }
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> parse_json_bounded(std::string_view text, const JsonLimits& limits, std::string* error) {
    if (text.size() > limits.max_bytes) {
        *error = "is larger than " + std::to_string(limits.max_bytes) + " bytes";
        return std::nullopt;
    }
    if (!within_limits(text, limits, error)) return std::nullopt;
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Keep the parser's words on where and what (its text names line and column), not its tag.
        std::string what = e.what();
        auto tag_end = what.find("] ");
        if (tag_end != std::string::npos) what.erase(0, tag_end + 2);
        if (what.size() > 200) what = what.substr(0, 200) + "...";
        *error = "not valid JSON: " + what;
        return std::nullopt;
    }
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& file, const JsonLimits& limits,
                                             std::string* error) {
    std::string text;
    if (!read_file_bounded(file, limits.max_bytes, &text, error)) return std::nullopt;
    return parse_json_bounded(text, limits, error);
}

}  // namespace engine
