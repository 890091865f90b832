// AVX2 kernels of the profile: pixel indices of sample points, the max / min / sum of a signal
// and the moving average of reach 1. Each gives exactly the baseline's results (PxProfile.cpp,
// PxProfileStats.cpp, PxProfileSignals.cpp); the comments say why.
#include <immintrin.h>

#include "pxvision/analysis/PxProfileMath.h"

namespace px {
namespace detail {

namespace {

__attribute__((target("avx2"))) inline __m128i Indices4(__m256d d, __m256d o, __m256d dir,
                                                        __m256d last) {
    const __m256d v = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(o, _mm256_mul_pd(d, dir))));
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), last);
    return _mm256_cvttpd_epi32(_mm256_add_pd(clamped, _mm256_set1_pd(0.5)));
}

}  // namespace

// Sample indices, lane by lane as the baseline: the distance i as float, then o + i * direction
// in double, rounded to float and back, clamped into [0, last] (max with 0 first, so a NaN
// gives 0) and rounded half up (the clamped value is not negative).
__attribute__((target("avx2"))) int ProfileLineIndicesAvx2(float ox, float oy, double c, double s,
                                                           int first, int count, int lastX,
                                                           int lastY, int* xs, int* ys) {
    const __m256d x0 = _mm256_set1_pd(ox), y0 = _mm256_set1_pd(oy);
    const __m256d cx = _mm256_set1_pd(c), sy = _mm256_set1_pd(s);
    const __m256d lx = _mm256_set1_pd(lastX), ly = _mm256_set1_pd(lastY);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const int i = first + k;
        const __m256 d8 = _mm256_cvtepi32_ps(
            _mm256_setr_epi32(i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7));
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(d8));
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(d8, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k), Indices4(lo, x0, cx, lx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k + 4), Indices4(hi, x0, cx, lx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + k), Indices4(lo, y0, sy, ly));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + k + 4), Indices4(hi, y0, sy, ly));
    }
    return k;
}

// Max, min and sum over v[start, end): four 64-bit lanes; a lane sum that overflows is seen
// by the sign rule of two's-complement addition (operands of one sign, sum of the other) and
// reported, so the caller sums again in 128 bits. The tail runs scalar.
__attribute__((target("avx2"))) bool ProfileExtremesAvx2(const int64_t* v, int start, int end,
                                                         int64_t& high, int64_t& low,
                                                         int64_t& sum) {
    __m256i hi = _mm256_set1_epi64x(v[start]), lo = hi, total = _mm256_setzero_si256();
    __m256i overflow = _mm256_setzero_si256();
    int i = start;
    for (; i + 4 <= end; i += 4) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        hi = _mm256_blendv_epi8(hi, x, _mm256_cmpgt_epi64(x, hi));
        lo = _mm256_blendv_epi8(lo, x, _mm256_cmpgt_epi64(lo, x));
        const __m256i next = _mm256_add_epi64(total, x);
        overflow = _mm256_or_si256(
            overflow, _mm256_and_si256(_mm256_xor_si256(total, next), _mm256_xor_si256(x, next)));
        total = next;
    }
    alignas(32) int64_t h[4], l[4], t[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(t), total);
    bool wrapped = _mm256_movemask_pd(_mm256_castsi256_pd(overflow)) != 0;
    high = h[0], low = l[0], sum = 0;
    for (int k = 0; k < 4; ++k) {
        high = h[k] > high ? h[k] : high;
        low = l[k] < low ? l[k] : low;
        wrapped |= __builtin_add_overflow(sum, t[k], &sum);
    }
    for (; i < end; ++i) {
        high = v[i] > high ? v[i] : high;
        low = v[i] < low ? v[i] : low;
        wrapped |= __builtin_add_overflow(sum, v[i], &sum);
    }
    return !wrapped;
}

namespace {

// Integers below 2^51 in magnitude and doubles holding them, converted by the bias trick: the
// integer added to the bit pattern of 2^52 + 2^51 is that double's pattern plus the integer.
constexpr double kBias = 6755399441055744.0;  // 2^52 + 2^51
__attribute__((target("avx2"))) inline __m256d ToDouble(__m256i x) {
    const __m256i bias = _mm256_castpd_si256(_mm256_set1_pd(kBias));
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(x, bias)), _mm256_set1_pd(kBias));
}
__attribute__((target("avx2"))) inline __m256i ToInt(__m256d d) {
    const __m256i bias = _mm256_castpd_si256(_mm256_set1_pd(kBias));
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(d, _mm256_set1_pd(kBias))), bias);
}

// trunc(s / 3) of integer-valued doubles: floor(|s| * (1/3)) is the quotient or one off it
// (|s| < 2^51), the remainder |s| - 3 q (exact) says which way; then s's sign.
__attribute__((target("avx2"))) inline __m256d ThirdOf(__m256d s) {
    const __m256d sign = _mm256_set1_pd(-0.0), three = _mm256_set1_pd(3.0);
    const __m256d a = _mm256_andnot_pd(sign, s);
    __m256d q = _mm256_floor_pd(_mm256_mul_pd(a, _mm256_set1_pd(1.0 / 3.0)));
    const __m256d r = _mm256_sub_pd(a, _mm256_mul_pd(q, three));
    const __m256d one = _mm256_set1_pd(1.0);
    q = _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(r, three, _CMP_GE_OQ), one));
    q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), one));
    return _mm256_or_pd(q, _mm256_and_pd(sign, s));
}

}  // namespace

// out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3 (truncated) for i in [first, last), four at a
// time while a full block fits; the values must be below 2^49 in magnitude, so their sums stay
// below 2^51. Returns the first index not written.
__attribute__((target("avx2"))) int ProfileAverageOfThreeAvx2(const int64_t* in, int64_t* out,
                                                              int first, int last) {
    int i = first;
    for (; i + 4 <= last; i += 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 1));
        const __m256d s = ToDouble(_mm256_add_epi64(_mm256_add_epi64(a, b), c));
        // -0.0 (a zero sum's quotient with the sign of s) becomes integer 0 through the bias.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), ToInt(ThirdOf(s)));
    }
    return i;
}

}  // namespace detail
}  // namespace px
