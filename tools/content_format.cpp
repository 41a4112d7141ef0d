// content_format FILE...          rewrites scene and prefab files in the house layout
// content_format --check FILE...  names the files that are not in it, and fails if there are any
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/output_file.h"
#include "engine/core/registry.h"
#include "tools/content_format.h"

int main(int argc, char** argv) {
    bool check = false;
    int bad = 0;
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        if (path == "--check") {
            check = true;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        auto doc = content_format::Json::parse(text, nullptr, false);
        if (doc.is_discarded()) {
            std::fprintf(stderr, "%s: not valid JSON\n", path.c_str());
            return 2;
        }
        const std::string tidy = content_format::format(doc);
        if (tidy == text) continue;
        if (check) {
            std::printf("%s: not in the house layout (run content_format on it)\n", path.c_str());
            ++bad;
        } else {
            std::string error;
            if (!engine::write_file_atomic(path, tidy, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
        }
    }
    return bad ? 1 : 0;
}
