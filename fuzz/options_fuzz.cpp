// The command line: arguments separated by NUL bytes, parsed as motocourse parses its own, with the
// watches checked and the files compared as the start-up does before it writes anything.
#include <vector>

#include "app/options.h"
#include "engine/core/output_file.h"
#include "engine/core/trace.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::vector<std::string> args{"motocourse"};
    std::string_view text = fuzz::bytes(data, size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string error;
    // --help prints the usage to stdout; the fuzzer's output is not the place for it.
    for (auto& a : args)
        if (a == "--help" || a == "-h") return 0;
    auto options = app::parse_options(static_cast<int>(args.size()), argv.data(), &error);
    if (!options) return 0;
    for (auto& w : options->watches) engine::Trace::check_watch(w, &error);
    if (!options->input.empty() && !options->trace.empty()) engine::same_file(options->input, options->trace);
    return 0;
}
