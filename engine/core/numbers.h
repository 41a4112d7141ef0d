#pragma once
// Number conversions that cannot go wrong quietly. Converting a float that does not fit an integer
// type is undefined behaviour in C++ (a speed that overflowed to infinity, a NaN from 0/0), and a
// signed sum that passes the type's end is too: these saturate instead, so a bad value stays a
// bad-looking number at the end of the range and never becomes whatever the machine makes of it.

#include <cmath>
#include <concepts>
#include <limits>

namespace engine {

// `v` rounded towards zero, or the nearest end of I's range; NaN gives 0.
template <std::integral I, std::floating_point F>
I saturating_cast(F v) {
    if (std::isnan(v)) return 0;
    // The ends as F: I's maximum may round up to one past it (2^31 for int as float), so compare
    // with >= on that side.
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// a + b, or the nearest end of I's range when the true sum lies past it.
template <std::integral I>
constexpr I saturating_add(I a, I b) {
    I sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

// a - b, likewise.
template <std::integral I>
constexpr I saturating_sub(I a, I b) {
    I diff{};
    if (!__builtin_sub_overflow(a, b, &diff)) return diff;
    return b < 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

// Whether `v` is finite and fits a float (a double such as 1e39 does not: it would become infinity).
inline bool fits_float(double v) {
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace engine
