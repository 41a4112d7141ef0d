#pragma once
// The house layout of scene and prefab files, so that a file a person writes and a file a tool
// tidies look the same: two-space indents, a value on one line whenever it fits in 120 columns,
// flat values (vectors, colours, a component's settings) that do not fit filled like a paragraph,
// everything else one item to a line, the entries of "objects" and "children" always so, numbers as a person writes them (the
// shortest text that reads back as the same single-precision value: 9.45, not 9.450000000000001),
// keys in the order the file has them. Formatting a formatted file changes nothing.

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace content_format {

using Json = nlohmann::ordered_json;

inline constexpr int kWidth = 120;

// Every number the game reads from a scene is single precision, so nothing finer is kept.
inline std::string number(const Json& v) {
    if (v.is_number_integer()) return v.dump();
    const double d = v.get<double>();
    if (!std::isfinite(d)) return v.dump();
    const float f = static_cast<float>(d);
    if (f == 0) return "0";  // and never "-0"
    char buf[64];
    const bool tiny_or_huge = f != 0 && (std::fabs(f) < 1e-4f || std::fabs(f) >= 1e9f);
    auto r = tiny_or_huge ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    if (r.ec != std::errc()) return v.dump();
    return std::string(buf, r.ptr);
}

inline bool breaks_always(const std::string& key) { return key == "objects" || key == "children"; }

inline std::string one_line(const Json& v) {
    if (v.is_number()) return number(v);
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + one_line(v[i]);
        return s + "]";
    }
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto& [k, x] : v.items()) {
            s += (first ? "" : ", ") + Json(k).dump(-1, ' ', false) + ": " + one_line(x);
            first = false;
        }
        return s + "}";
    }
    return v.dump(-1, ' ', false);
}

// Whether `v`, or a list inside it, must be broken over lines whatever its width.
inline bool must_break(const Json& v) {
    if (!v.is_object()) return false;
    for (auto& [k, x] : v.items())
        if ((breaks_always(k) && x.is_array() && !x.empty()) || must_break(x)) return true;
    return false;
}

inline bool is_scalar(const Json& v) { return !v.is_array() && !v.is_object(); }

// A vector, a colour, a list of names.
inline bool is_flat_list(const Json& v) {
    if (!v.is_array()) return false;
    for (auto& x : v)
        if (!is_scalar(x)) return false;
    return true;
}

// A component's values or a settings record: scalars and flat lists only.
inline bool is_flat(const Json& v) {
    if (is_flat_list(v)) return true;
    if (!v.is_object()) return false;
    for (auto& [k, x] : v.items())
        if (!is_scalar(x) && !is_flat_list(x)) return false;
    return true;
}

inline size_t column_of_end(const std::string& out) {
    const size_t nl = out.rfind('\n');
    return nl == std::string::npos ? out.size() : out.size() - nl - 1;
}

// A flat value too wide for one line, filled like a paragraph: as many items to a line as fit,
// the following lines lined up under the first item; a list too wide for a line of its own is
// filled in its turn.
inline void fill(std::string& out, const Json& v, size_t tail) {
    struct Item {
        std::string key;  // with its colon, for an object's item
        const Json* value;
    };
    std::vector<Item> items;
    if (v.is_array()) {
        for (auto& x : v) items.push_back({"", &x});
    } else {
        for (auto& [k, x] : v.items()) items.push_back({Json(k).dump(-1, ' ', false) + ": ", &x});
    }
    const char* close = v.is_array() ? "]" : "}";
    const std::string pad(column_of_end(out) + 1, ' ');
    out += v.is_array() ? "[" : "{";
    bool spread = false;  // the item before ran over several lines: the next starts a line of its own
    for (size_t i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        const size_t after = last ? 1 + tail : 1;  // the closing bracket and what follows, or a comma
        const std::string text = items[i].key + one_line(*items[i].value);
        if (i > 0) {
            if (!spread && column_of_end(out) + 1 + text.size() + after <= kWidth) {
                out += " ";
            } else {
                out += "\n" + pad;
            }
        }
        if (column_of_end(out) + text.size() + after <= kWidth || !items[i].value->is_array() ||
            items[i].value->empty()) {
            out += text;
            spread = false;
        } else {
            out += items[i].key;
            fill(out, *items[i].value, after);
            spread = true;
        }
        out += last ? close : ",";
    }
}

// `used` is the width already taken on the line before `v`; `tail` what follows it (a comma).
inline void write(std::string& out, const Json& v, int indent, size_t used, size_t tail, bool force_break = false) {
    const std::string line = one_line(v);
    const bool container = (v.is_array() || v.is_object()) && !v.empty();
    if (!container || (!force_break && !must_break(v) && used + line.size() + tail <= kWidth)) {
        out += line;
        return;
    }
    if (!force_break && is_flat(v)) {
        fill(out, v, tail);
        return;
    }
    const std::string pad(indent + 2, ' ');
    const std::string close_pad(indent, ' ');
    if (v.is_array()) {
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) {
            out += pad;
            const bool last = i + 1 == v.size();
            write(out, v[i], indent + 2, pad.size(), last ? 0 : 1);
            out += last ? "\n" : ",\n";
        }
        out += close_pad + "]";
        return;
    }
    out += "{\n";
    size_t i = 0;
    for (auto& [k, x] : v.items()) {
        const bool last = ++i == v.size();
        const std::string key = Json(k).dump(-1, ' ', false) + ": ";
        out += pad + key;
        write(out, x, indent + 2, pad.size() + key.size(), last ? 0 : 1,
              breaks_always(k) && x.is_array() && !x.empty());
        out += last ? "\n" : ",\n";
    }
    out += close_pad + "}";
}

// The whole file: the top level always one key to a line, and a final newline.
inline std::string format(const Json& doc) {
    std::string out;
    write(out, doc, 0, 0, 0, doc.is_object() && !doc.empty());
    return out + "\n";
}

}  // namespace content_format
