// Every shipped level starts in a real window at the lowest and the highest graphics quality and
// draws its start: a picture of the course and the bike under the level's sky, neither black nor one
// flat colour, and the two qualities drawing it differently. Five frames each: the bike is out on
// the deck from the second.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/devices.h"
#include "support/shipped_levels.h"
#include "support/test_engine.h"
#include "support/virtual_display.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    static Picture load(const std::string& file) {
        Picture p;
        int n = 0;
        if (unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &n, 3)) {
            p.rgb.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
            stbi_image_free(data);
        }
        return p;
    }
    float value(size_t pixel) const {
        return (rgb[pixel * 3] + rgb[pixel * 3 + 1] + rgb[pixel * 3 + 2]) / (3 * 255.0f);
    }
    size_t pixels() const { return rgb.size() / 3; }
    // Share of the pixels darker than a night sky.
    float black_share() const {
        size_t dark = 0;
        for (size_t i = 0; i < pixels(); ++i) dark += value(i) < 0.03f;
        return pixels() ? static_cast<float>(dark) / static_cast<float>(pixels()) : 1;
    }
    // Colours seen on a grid over the picture, each channel in steps of 16.
    size_t colours() const {
        std::set<int> seen;
        for (int y = 0; y < h; y += 8)
            for (int x = 0; x < w; x += 8) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        return seen.size();
    }
    // Share of the pixels that differ from `other`'s by more than a few steps.
    float differs_from(const Picture& other) const {
        if (other.rgb.size() != rgb.size()) return 1;
        size_t n = 0;
        for (size_t i = 0; i < pixels(); ++i) n += std::abs(value(i) - other.value(i)) > 0.04f;
        return static_cast<float>(n) / static_cast<float>(pixels());
    }
};

class LevelPictures : public testing::TestWithParam<std::string> {};

TEST_P(LevelPictures, StartAndDrawAtTheLowestAndTheHighestQuality) {
    const std::string level = GetParam();
    testing_support::VirtualDisplay display(1280, 720);
    REQUIRE_DEVICE(display.ok(), "virtual display (Xvfb)");
    Picture shots[2];
    const int qualities[2] = {0, 5};
    for (int k = 0; k < 2; ++k) {
        const std::string file = testing_support::temp_path(level + "_q" + std::to_string(qualities[k]) + ".png");
        std::string out;
        // The software renderer's threads on two cores, and the GL driver's own allocations at exit.
        ASSERT_EQ(testing_support::run_motocourse("--scene " + level + " --quality " + std::to_string(qualities[k]) +
                                                      " --fps 10 --frames 5 --screenshot " + file,
                                                  &out, "export LP_NUM_THREADS=2 ASAN_OPTIONS=detect_leaks=0;"),
                  0)
            << out;
        shots[k] = Picture::load(file);
        ASSERT_FALSE(shots[k].rgb.empty()) << level << ": no picture at quality " << qualities[k];
        EXPECT_LT(shots[k].black_share(), 0.2f) << level << " is mostly black at quality " << qualities[k];
        EXPECT_GT(shots[k].colours(), 40u) << level << " draws next to nothing at quality " << qualities[k];
    }
    EXPECT_GT(shots[1].differs_from(shots[0]), 0.02f) << level << " looks the same at qualities 0 and 5";
    std::printf("%s: black %.3f / %.3f, colours %zu / %zu, differing %.3f\n", level.c_str(), shots[0].black_share(),
                shots[1].black_share(), shots[0].colours(), shots[1].colours(), shots[1].differs_from(shots[0]));
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPictures, testing::ValuesIn(testing_support::shipped_levels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
