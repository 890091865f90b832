// AVX2 row kernel of the 8-bit grey convolution (see PxImageFilterMask8.h for when it is exact).
//
// Per block of 32 pixels: the non-zero taps in pairs, the 32 bytes of both interleaved and
// multiplied by the two byte weights with pairwise addition into 16-bit lanes, and added (exact:
// every partial sum is bounded by 255 times the absolute weight sum, at most 32767); then the
// sums divided (shift with rounding toward zero, or single-precision division truncated in
// 32-bit lanes, both exact in range), offset, made absolute where the arithmetic says so, and
// saturated to 0 .. 255 by packs (all in 16-bit lanes where no intermediate value can pass
// them).
// Border columns and the last pixels of a span go through the baseline sum with the same
// arithmetic.
// Kernels that factor into integer column and row weights (rank 1: the Gaussians, Sobel) take
// two passes instead: column sums of the clamped rows over the span's columns (padded with the
// edge columns' sums, which is the clamped border), then the row weights over those sums, both
// in 16-bit lanes and bounded like the direct sums, and the same finish. The integer sums are
// the same numbers, so the bytes are too.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "pxvision/filter/PxImageFilterMask8.h"
#include "pxvision/image/PxCpu.h"

namespace px {
namespace detail {
namespace {

constexpr int kMaxTaps = 64;
constexpr uint64_t kMaxAbsSum = 32767 / 255;  // 128: 16-bit sums stay exact

struct Tap {
    int row;  // index into the clamped rows
    int dx;   // column offset
    int16_t weight;
};

// The non-zero taps of the kernel, row-major; -1 when there are more than kMaxTaps.
int collectTaps(const ConvKernel& k, Tap* taps) {
    int n = 0;
    for (int r = 0; r < k.height; ++r)
        for (int c = 0; c < k.width; ++c) {
            const int w = k.w[r * k.width + c];
            if (w == 0) continue;
            if (n == kMaxTaps) return -1;
            taps[n++] = Tap{r, k.win.x.lo + c, static_cast<int16_t>(w)};
        }
    return n;
}

bool isPowerOfTwo(int d) {
    return d > 0 && (d & (d - 1)) == 0;
}

int log2Of(int d) {
    int k = 0;
    while ((1 << k) < d) ++k;
    return k;
}

// One sum's result by the arithmetic (before the limit to 0 .. 255).
inline int64_t finishScalar(int64_t sum, const Mask8Params& p) {
    return p.arith == MaskArith::kSquare ? FinishMaskInt<MaskArith::kSquare>(sum, p.divisor, p.offset)
                                         : FinishMaskInt<MaskArith::kGeneric>(sum, p.divisor, p.offset);
}

// The baseline for the pixels the vector loop leaves: sums, arithmetic, 0 .. 255.
void scalarPart(const uint8_t* const* rows, const ConvKernel& k, int a, int b, int width,
                uint8_t* d, const Mask8Params& p) {
    int32_t sums[kSumBlock];
    for (int x0 = a; x0 < b; x0 += kSumBlock) {
        const int x1 = std::min(b, x0 + kSumBlock);
        SumSpan<1>(rows, k, 0, x0, x1, width, sums);
        for (int x = x0; x < x1; ++x) {
            StoreInt(d + x, finishScalar(sums[x - x0], p));
        }
    }
}

// How a block's sums become results: the divisor as a shift (>= 0) or a float division (-1),
// and whether 16-bit lanes hold every intermediate value exactly.
struct Finish {
    Mask8Params p;
    int shift;
    bool in16;
};

// Eight 32-bit sums -> results (before saturation).
__attribute__((target("avx2"))) inline __m256i finish32(__m256i s, const Finish& f) {
    const bool square = f.p.arith == MaskArith::kSquare;
    if (!square) s = _mm256_abs_epi32(s);
    if (f.p.divisor != 0) {
        if (f.shift >= 0) {
            const __m256i bias =
                _mm256_and_si256(_mm256_srai_epi32(s, 31), _mm256_set1_epi32(f.p.divisor - 1));
            s = _mm256_srai_epi32(_mm256_add_epi32(s, bias), f.shift);
        } else {
            const __m256 q =
                _mm256_div_ps(_mm256_cvtepi32_ps(s), _mm256_set1_ps(float(f.p.divisor)));
            s = _mm256_cvttps_epi32(q);
        }
    }
    s = _mm256_add_epi32(s, _mm256_set1_epi32(f.p.offset));
    return square ? _mm256_abs_epi32(s) : s;
}

// Sixteen 16-bit sums -> results as 16-bit values (saturated where they pass 16 bits), in the
// same lane order.
__attribute__((target("avx2"))) inline __m256i finish16(__m256i s, const Finish& f) {
    if (f.in16) {
        const bool square = f.p.arith == MaskArith::kSquare;
        if (!square) s = _mm256_abs_epi16(s);
        if (f.p.divisor != 0) {
            // Rounding toward zero needs the bias only for negative sums (never after abs).
            if (square)
                s = _mm256_add_epi16(s, _mm256_and_si256(_mm256_srai_epi16(s, 15),
                                                         _mm256_set1_epi16(int16_t(f.p.divisor - 1))));
            s = _mm256_srai_epi16(s, f.shift);
        }
        if (f.p.offset != 0) s = _mm256_add_epi16(s, _mm256_set1_epi16(int16_t(f.p.offset)));
        return square ? _mm256_abs_epi16(s) : s;
    }
    const __m256i a = finish32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(s)), f);
    const __m256i b = finish32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(s, 1)), f);
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
}

// Two taps of a block: the source pointers (row + column offset) and their weights as the byte
// pair (first, second) of every 16-bit lane.
struct TapPair {
    const uint8_t* first;
    const uint8_t* second;
};

// 32 pixels starting at x of the interior (every tap inside the row). The bytes of two taps are
// interleaved, so one multiply-add of unsigned bytes by signed byte weights gives the pair's
// sum per pixel in a 16-bit lane (exact: at most 255 * 128). Interleaving orders the lanes per
// 128-bit half; the final pack restores the pixel order.
__attribute__((target("avx2"))) inline void block32(const TapPair* pairs, const __m256i* weights,
                                                    int nPairs, int x, uint8_t* d,
                                                    const Finish& f) {
    __m256i lo, hi;
    auto pairSums = [&](int t, __m256i& l, __m256i& h) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[t].first + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[t].second + x));
        l = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights[t]);
        h = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights[t]);
    };
    pairSums(0, lo, hi);  // there is at least one pair
    for (int t = 1; t < nPairs; ++t) {
        __m256i l, h;
        pairSums(t, l, h);
        lo = _mm256_add_epi16(lo, l);
        hi = _mm256_add_epi16(hi, h);
    }
    const __m256i out = _mm256_packus_epi16(finish16(lo, f), finish16(hi, f));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
}

// A kernel w(r, c) = v[r] * u[c] with integer factors (rank 1, such as the Gaussians and the
// Sobel kernels): its sum is the row pass of u over the column sums of v, exactly in integers.
struct Separable {
    int16_t v[kMaxWindowRows];  // per kernel row
    int16_t u[kMaxTaps];        // per kernel column
};

int gcdOf(int a, int b) {
    while (b != 0) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// True and the factors when the kernel is rank 1 in integers (u reduced by the gcd of its row,
// so every v[r] is an integer when a factorisation exists).
bool factorise(const ConvKernel& k, Separable& s) {
    if (k.height > kMaxWindowRows || k.width > kMaxTaps || k.width * k.height == 1) return false;
    int r0 = 0;
    while (r0 < k.height && std::all_of(k.w + r0 * k.width, k.w + (r0 + 1) * k.width,
                                        [](int w) { return w == 0; }))
        ++r0;
    if (r0 == k.height) return false;
    const int* row = k.w + r0 * k.width;
    int g = 0, c0 = -1;
    for (int c = 0; c < k.width; ++c) {
        g = gcdOf(std::abs(row[c]), g);
        if (c0 < 0 && row[c] != 0) c0 = c;
    }
    for (int c = 0; c < k.width; ++c) s.u[c] = int16_t(row[c] / g);
    for (int r = 0; r < k.height; ++r) {
        const int lead = k.w[r * k.width + c0];
        if (lead % s.u[c0] != 0) return false;
        s.v[r] = int16_t(lead / s.u[c0]);
        for (int c = 0; c < k.width; ++c)
            if (k.w[r * k.width + c] != s.v[r] * s.u[c]) return false;
    }
    return true;
}

// The weights of one pass broadcast to 16-bit lanes; N is the tap count when it is known at
// compile time (the loops unroll), 0 when it is taken from n.
template <int N>
struct PassWeights {
    __m256i w[kMaxTaps];
    int n;
    __attribute__((target("avx2"))) PassWeights(const int16_t* weights, int count) : n(N ? N : count) {
        for (int i = 0; i < n; ++i) w[i] = _mm256_set1_epi16(weights[i]);
    }
    int Count() const { return N ? N : n; }
};

// sum over t of w[t] * the 16 lanes at(t), exact in 16-bit lanes as the bounds above say.
template <int N, class At>
__attribute__((target("avx2"))) inline __m256i weighted16(const PassWeights<N>& pw, At at) {
    __m256i acc = _mm256_mullo_epi16(at(0), pw.w[0]);
    for (int t = 1; t < pw.Count(); ++t) acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(at(t), pw.w[t]));
    return acc;
}

// col[i] := sum over r of v[r] * rows[r][x + i] for i in [0, n), in 16-bit lanes (exact: at
// most 255 times the sum of |v|, which the kernel's absolute sum bounds).
template <int H>
__attribute__((target("avx2"))) void columnSums(const uint8_t* const* rows, const Separable& s,
                                                int height, int x, int n, int16_t* col) {
    const PassWeights<H> pw(s.v, height);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i sum = weighted16(pw, [&](int r) __attribute__((target("avx2"))) {
            return _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x + i)));
        });
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i), sum);
    }
    for (; i < n; ++i) {
        int sum = 0;
        for (int r = 0; r < height; ++r) sum += s.v[r] * rows[r][x + i];
        col[i] = int16_t(sum);
    }
}

// D row over [x0, x1) from the column sums (col[0] is column x0 + the window's left offset):
// sixteen row-pass sums at a time, finished, packed to bytes; a span of fewer than 32 pixels
// and nothing else by the scalar sum.
template <int W>
__attribute__((target("avx2"))) void rowPass(const int16_t* col, const Separable& s, int width,
                                             int x0, int x1, uint8_t* d, const Finish& f) {
    const PassWeights<W> pw(s.u, width);
    auto block32 = [&](int x) __attribute__((target("avx2"))) {
        const int16_t* c = col + (x - x0);
        auto at = [&](int off) {
            return [c, off](int t) __attribute__((target("avx2"))) {
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + off + t));
            };
        };
        const __m256i a = finish16(weighted16(pw, at(0)), f);
        const __m256i b = finish16(weighted16(pw, at(16)), f);
        const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
    };
    int x = x0;
    for (; x + 32 <= x1; x += 32) block32(x);
    // The last pixels as one block ending at the span's end (S and D are different images, so
    // recomputing a few pixels gives the same bytes).
    if (x < x1 && x1 - x0 >= 32) {
        block32(x1 - 32);
        x = x1;
    }
    for (; x < x1; ++x) {
        int sum = 0;
        for (int c = 0; c < width; ++c) sum += s.u[c] * col[x - x0 + c];
        StoreInt(d + x, finishScalar(sum, f.p));
    }
}

// Calls fn(std::integral_constant<int, N>) with N = n for the common sizes 3, 5, 7, else N = 0.
template <class Fn>
void withSize(int n, Fn fn) {
    switch (n) {
        case 3: return fn(std::integral_constant<int, 3>());
        case 5: return fn(std::integral_constant<int, 5>());
        case 7: return fn(std::integral_constant<int, 7>());
        default: return fn(std::integral_constant<int, 0>());
    }
}

// D row y over [x0, x1) by the two passes. The column sums cover the span's clamped columns,
// padded with the edge columns' sums, so the border needs no other code.
void separableRow(const uint8_t* const* rows, const ConvKernel& k, const Separable& s, int x0,
                  int x1, int width, uint8_t* d, const Finish& f) {
    thread_local std::vector<int16_t> buffer;
    const int base = x0 + k.win.x.lo, n = x1 - x0 + k.width - 1;
    if (buffer.size() < size_t(n)) buffer.resize(size_t(n));
    int16_t* col = buffer.data();
    const int inLo = std::max(base, 0), inHi = std::min(base + n, width);
    withSize(k.height, [&](auto h) {
        columnSums<decltype(h)::value>(rows, s, k.height, inLo, inHi - inLo, col + (inLo - base));
    });
    std::fill(col, col + (inLo - base), col[inLo - base]);
    std::fill(col + (inHi - base), col + n, col[inHi - 1 - base]);
    withSize(k.width, [&](auto w) { rowPass<decltype(w)::value>(col, s, k.width, x0, x1, d, f); });
}

}  // namespace

bool Mask8Avx2Fits(const ConvKernel& k, const Mask8Params& p) {
    if (!UseAvx2() || k.absSum > kMaxAbsSum || k.height > kMaxWindowRows) return false;
    if (std::llabs(int64_t(p.offset)) > (1 << 30)) return false;  // INT32_MIN included
    if (p.divisor != 0 && !isPowerOfTwo(p.divisor) && std::abs(int64_t(p.divisor)) >= (1 << 23))
        return false;
    Tap taps[kMaxTaps];
    const int n = collectTaps(k, taps);
    if (n <= 0) return false;  // an all-zero kernel has no tap pair to start the sums
    for (int t = 0; t < n; ++t)
        if (taps[t].weight > 127 || taps[t].weight < -128) return false;  // signed byte weights
    return true;
}

__attribute__((target("avx2"))) void Mask8RowAvx2(const CPxImage& src, CPxImage& dst, int y,
                                                  int x0, int x1, const ConvKernel& k,
                                                  const Mask8Params& p) {
    const uint8_t* rows[kMaxWindowRows];
    ClampedRows(src, y, k.win.y, rows);
    Finish f{p, p.divisor != 0 && isPowerOfTwo(p.divisor) ? log2Of(p.divisor) : -1, false};
    // 16-bit lanes suffice without a float division when |quotient| + |offset| fits them.
    f.in16 = (p.divisor == 0 || f.shift >= 0) &&
             int64_t(255) * int64_t(k.absSum) + std::abs(int64_t(p.offset)) <= 32767;
    uint8_t* d = dst.GetLineData(y);
    const int width = src.Width();
    Separable sep;
    if (factorise(k, sep)) {
        separableRow(rows, k, sep, x0, x1, width, d, f);
        return;
    }
    Tap taps[kMaxTaps];
    const int nTaps = collectTaps(k, taps);
    // Taps in pairs; an odd last one pairs with itself at weight 0.
    TapPair pairs[kMaxTaps / 2];
    __m256i weights[kMaxTaps / 2];
    const int nPairs = (nTaps + 1) / 2;
    for (int i = 0; i < nPairs; ++i) {
        const Tap& a = taps[2 * i];
        const Tap& b = 2 * i + 1 < nTaps ? taps[2 * i + 1] : Tap{a.row, a.dx, 0};
        pairs[i] = TapPair{rows[a.row] + a.dx, rows[b.row] + b.dx};
        const uint16_t bytes = uint16_t(uint8_t(int8_t(a.weight))) | uint16_t(uint8_t(int8_t(b.weight)) << 8);
        weights[i] = _mm256_set1_epi16(int16_t(bytes));
    }
    // The interior (every tap inside the row) in blocks of 16, the rest by the baseline.
    const int inLo = std::max(x0, -k.win.x.lo), inHi = std::min(x1, width - k.win.x.hi);
    if (inLo >= inHi) {
        scalarPart(rows, k, x0, x1, width, d, p);
        return;
    }
    if (x0 < inLo) scalarPart(rows, k, x0, inLo, width, d, p);
    int x = inLo;
    for (; x + 32 <= inHi; x += 32) block32(pairs, weights, nPairs, x, d, f);
    // The interior's last pixels as one more block ending at its end (recomputing a few pixels:
    // S and D are different images, so that gives the same bytes).
    if (x < inHi && inHi - inLo >= 32) {
        block32(pairs, weights, nPairs, inHi - 32, d, f);
        x = inHi;
    }
    if (x < x1) scalarPart(rows, k, x, x1, width, d, p);
}

}  // namespace detail
}  // namespace px
