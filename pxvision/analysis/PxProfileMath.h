// Integer helpers of the profile signals: 64-bit values that never wrap, and the moving
// average. Internal to the profile sources.
#pragma once

#include <cstdint>
#include <vector>

namespace px {
namespace detail {

__extension__ typedef __int128 ProfileWide;

// A signed square beyond this magnitude is stored as this magnitude, so that the difference of
// two stored values always fits in 64 bits.
constexpr int64_t kProfileSignalLimit = (int64_t(1) << 62) - 1;

inline int64_t SaturateSignal(ProfileWide v) {
    if (v > kProfileSignalLimit) return kProfileSignalLimit;
    if (v < -kProfileSignalLimit) return -kProfileSignalLimit;
    return static_cast<int64_t>(v);
}

// v * v when v > 0, else -v * v, saturated.
inline int64_t SignedSquare(int64_t v) {
    constexpr int64_t kExact = 3037000499;  // the largest v whose square fits 64 bits
    if (v <= kExact && v >= -kExact) return v > 0 ? v * v : -(v * v);
    const ProfileWide sq = ProfileWide(v) * v;
    return SaturateSignal(v > 0 ? sq : -sq);
}

// a - b, saturated at the 64-bit range (only values written into the arrays by hand get there).
inline int64_t DifferenceOf(int64_t a, int64_t b) {
    int64_t d;
    if (!__builtin_sub_overflow(a, b, &d)) return d;
    return a > b ? INT64_MAX : INT64_MIN;
}

// s / count truncated towards zero (count > 0). Below 2^53 in magnitude the quotient of the two
// doubles, truncated, is the exact integer quotient (its rounding error stays under 1/count),
// and a double division is several times cheaper than a 64-bit integer one.
inline int64_t DivTrunc(int64_t s, int64_t count) {
    constexpr int64_t kExact = int64_t(1) << 53;
    if (s < kExact && s > -kExact) {
        return static_cast<int64_t>(static_cast<double>(s) / static_cast<double>(count));
    }
    return s / count;
}
inline int64_t DivTrunc(ProfileWide s, int64_t count) {
    constexpr int64_t kExact = int64_t(1) << 53;
    if (s < kExact && s > -kExact) {
        return static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(s)) /
                                    static_cast<double>(count));
    }
    return static_cast<int64_t>(s / count);
}

// sum / count in single precision, as the statistics define the mean.
inline float MeanOf(ProfileWide sum, int64_t count) {
    return static_cast<float>(sum) / static_cast<float>(count);
}

// The full smoothing of a signal of n values: see CPxProfile::SmoothData. work is resized as
// needed.
void SmoothSignal(int64_t* dst, const int64_t* src, std::vector<int64_t>& work, int n, int passes,
                  int r, int start, int end);

// The pixel indices of samples first ... first + k - 1 of a profile line from (ox, oy) with
// direction cosine c and sine s, for the largest multiple k of 8 not above count; returns k.
// AVX2 only (px::UseAvx2()); the same indices as the baseline.
int ProfileLineIndicesAvx2(float ox, float oy, double c, double s, int first, int count,
                           int lastX, int lastY, int* xs, int* ys);

// Max, min and 64-bit sum of v[start, end) (start < end); false when the sum overflowed 64 bits
// (high and low are right either way). AVX2 only.
bool ProfileExtremesAvx2(const int64_t* v, int start, int end, int64_t& high, int64_t& low,
                         int64_t& sum);
// out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3 for i from first on, in blocks of four below
// last; every input value below 2^49 in magnitude. Returns the first index not written. AVX2
// only.
int ProfileAverageOfThreeAvx2(const int64_t* in, int64_t* out, int first, int last);

}  // namespace detail
}  // namespace px
