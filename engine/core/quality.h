#pragma once
// Graphics quality level, 0 (fastest) to 5 (best). The renderer reads it every frame.

namespace engine {

struct Quality {
    static constexpr int kLevels = 6;
    static int level();
    // Levels outside 0..5 are refused and the current level stays.
    static bool set_level(int level);
};

}  // namespace engine
