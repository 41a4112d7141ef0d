/*
 * Turns the command line into an Options value in one pass from left to right, then checks the one
 * rule that spans several options. The first argument that cannot be accepted ends the pass with a
 * message, so a half-filled Options does not reach the caller. Numbers are converted and checked
 * for range here, while file and scene names are kept as plain text, so a file that does not exist
 * is noticed only when the run starts.
 */
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace app {

// Printed to stdout for --help, and by main to stderr after an error. Nothing ties this text to
// the chain of comparisons in parse_options, so a new option has to be added in both.
const char* usage() {
    return "usage: motocourse [options]\n"
           "  --scene NAME        start in scene NAME (content/scenes/NAME.json)\n"
           "  --vehicle N         ride store vehicle N\n"
           "  --quality N         start at graphics quality N (0..5), as if chosen in the menu\n"
           "  --headless          no window and no audio device\n"
           "  --frames N          stop after N frames\n"
           "  --fps N             fixed frame time of 1/N s (repeatable runs)\n"
           "  --input FILE        play an input script\n"
           "  --trace FILE        write log lines, scene loads, host calls and watches as JSON lines\n"
           "  --watch PATH        OBJECT_PATH:Component.field to trace (repeatable)\n"
           "  --screenshot FILE   save the last frame as PNG\n"
           "  --host desktop|none the host activity for ads and service pages\n"
           "  --data DIR          read scenes, sounds and fonts from DIR instead of the installed data\n"
           "  --autopilot         ride the level along its course line with the player's inputs\n"
           "  --record FILE       write the run's replay to FILE when it ends\n"
           "  --replay FILE       play a replay: its scene, vehicle, frame times and input\n"
           "  --check-scene NAME  check a level scene against what every level must hold; exit 0 if it does\n"
           "  --no-vsync          draw frames as fast as they can be drawn (measuring)\n"
           "  --stats FILE        write each scene's frame times (mean, p50, p99, worst) as JSON\n"
           "  --verbose           show the debug log on stderr too\n"
           "  --version           print the version and stop\n";
}

namespace {

// Accepts text only if the whole of it is a number that fits T. "12x" stops before the end and
// fails, as do an empty string, a leading space or plus sign, and a value too large for T. `out`
// can be written even when the result is false, so callers test the result first.
template <typename T>
bool parse_number(const char* text, T* out) {
    const char* end = text + std::strlen(text);
    auto r = std::from_chars(text, end, *out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string* error) {
    Options o;
    // Options::scene starts out as "Menu", so the value alone cannot tell an explicit --scene Menu
    // from no --scene; the replay rule at the end needs to know.
    bool scene_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Takes the argument after the option and moves `i` onto it, so that the loop does not
        // read it as an option too. Whatever stands there is taken, even if it begins with dashes.
        // At the end of the line it sets the error and returns null.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // Acts where it stands: a bad option before it is reported instead, and what follows it is
        // not looked at.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(usage(), stdout);
            // An empty error is how main tells this from a failure: it exits with 0 instead of
            // printing the usage and exiting with 2.
            error->clear();
            return std::nullopt;
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("motocourse %s\n", MOTO_VERSION);
            error->clear();
            return std::nullopt;
        }
        if (std::strcmp(a, "--headless") == 0) {
            o.headless = true;
        } else if (std::strcmp(a, "--scene") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.scene = v;
            scene_given = true;
        } else if (std::strcmp(a, "--vehicle") == 0) {
            const char* v = value(a);
            int n = 0;
            // The null test comes first because parse_number measures the text. A missing value,
            // "3.5" and 10 all end here, and this message replaces the one value() may have set.
            if (!v || !parse_number(v, &n) || n < 0 || n > kLastVehicle) {
                *error = "--vehicle needs a store vehicle number from 0 to " + std::to_string(kLastVehicle);
                return std::nullopt;
            }
            o.vehicle = n;
        } else if (std::strcmp(a, "--quality") == 0) {
            const char* v = value(a);
            int n = 0;
            if (!v || !parse_number(v, &n) || n < 0 || n > 5) {
                *error = "--quality needs a graphics quality from 0 to 5";
                return std::nullopt;
            }
            o.quality = n;
        } else if (std::strcmp(a, "--frames") == 0) {
            const char* v = value(a);
            long long n = 0;
            // Zero is refused because Options::frames uses 0 for a run without a limit.
            if (!v || !parse_number(v, &n) || n <= 0) {
                *error = "--frames needs a positive whole number";
                return std::nullopt;
            }
            o.frames = n;
        } else if (std::strcmp(a, "--fps") == 0) {
            const char* v = value(a);
            int n = 0;
            // The lower bound also keeps zero out of the frame time, which is worked out as 1 /
            // fps: 50 gives 0.02 s.
            if (!v || !parse_number(v, &n) || n < 1 || n > 1000) {
                *error = "--fps needs a whole number from 1 to 1000";
                return std::nullopt;
            }
            o.fps = static_cast<float>(n);
        } else if (std::strcmp(a, "--input") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            // An empty string marks a file option as unset, so passing an empty value is the same
            // as leaving the option out.
            o.input = v;
        } else if (std::strcmp(a, "--trace") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.trace = v;
        } else if (std::strcmp(a, "--watch") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            // Each --watch adds to the list, whereas a repeated option with a single value keeps
            // the last one. The path itself is checked later, in start_game.
            o.watches.emplace_back(v);
        } else if (std::strcmp(a, "--screenshot") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.screenshot = v;
        } else if (std::strcmp(a, "--verbose") == 0) {
            o.verbose = true;
        } else if (std::strcmp(a, "--autopilot") == 0) {
            o.autopilot = true;
        } else if (std::strcmp(a, "--check-scene") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.check_scene = v;
        } else if (std::strcmp(a, "--record") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.record = v;
        } else if (std::strcmp(a, "--replay") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.replay = v;
        } else if (std::strcmp(a, "--no-vsync") == 0) {
            o.no_vsync = true;
        } else if (std::strcmp(a, "--stats") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.stats = v;
        } else if (std::strcmp(a, "--data") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.data = v;
        } else if (std::strcmp(a, "--host") == 0) {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.host = v;
            // Compared exactly, so "Desktop" is refused.
            if (o.host != "desktop" && o.host != "none") {
                *error = "--host must be desktop or none";
                return std::nullopt;
            }
        } else {
            *error = std::string("unknown option ") + a;
            return std::nullopt;
        }
    }
    // Checked after the loop so that the order of the options does not matter. Vehicle and fps are
    // optionals, so --vehicle 0 still counts as given. --host is not in the list: start_game sets
    // it to "none" for a replay whatever was asked.
    if (!o.replay.empty() && (scene_given || o.vehicle || o.fps || !o.input.empty() || o.autopilot)) {
        *error = "--replay plays its own scene, vehicle, frame times and input: it takes no --scene, --vehicle, "
                 "--fps, --input or --autopilot";
        return std::nullopt;
    }
    // `error` has not been written on this path; callers go by whether there is a value.
    return o;
}

}  // namespace app
