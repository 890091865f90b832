// AVX2 pixel indices of profile sample points, four samples per step: the same arithmetic as
// the baseline (PxProfile.cpp) lane by lane: the distance i as float, then o + i * direction in
// double, rounded to float and back, clamped into [0, last] (max with 0 first, so a NaN gives 0)
// and rounded half up (the clamped value is not negative).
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

__attribute__((target("avx2"))) int ProfileLineIndicesAvx2(float ox, float oy, double c, double s,
                                                           int first, int count, int lastX,
                                                           int lastY, int* xs, int* ys) {
    const __m256d x0 = _mm256_set1_pd(ox), y0 = _mm256_set1_pd(oy);
    const __m256d cx = _mm256_set1_pd(c), sy = _mm256_set1_pd(s);
    const __m256d lx = _mm256_set1_pd(lastX), ly = _mm256_set1_pd(lastY);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const int i = first + k;
        const __m256 d8 = _mm256_cvtepi32_ps(_mm256_setr_epi32(i, i + 1, i + 2, i + 3, i + 4,
                                                               i + 5, i + 6, i + 7));
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(d8));
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(d8, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k), Indices4(lo, x0, cx, lx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k + 4), Indices4(hi, x0, cx, lx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + k), Indices4(lo, y0, sy, ly));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + k + 4), Indices4(hi, y0, sy, ly));
    }
    return k;
}

}  // namespace detail
}  // namespace px
