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
#include <immintrin.h>

#include <cstdlib>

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

// The baseline for the pixels the vector loop leaves: sums, arithmetic, 0 .. 255.
void scalarPart(const uint8_t* const* rows, const ConvKernel& k, int a, int b, int width,
                uint8_t* d, const Mask8Params& p) {
    int32_t sums[kSumBlock];
    for (int x0 = a; x0 < b; x0 += kSumBlock) {
        const int x1 = std::min(b, x0 + kSumBlock);
        SumSpan<1>(rows, k, 0, x0, x1, width, sums);
        for (int x = x0; x < x1; ++x) {
            const int64_t v = p.arith == MaskArith::kSquare
                                  ? FinishMaskInt<MaskArith::kSquare>(sums[x - x0], p.divisor, p.offset)
                                  : FinishMaskInt<MaskArith::kGeneric>(sums[x - x0], p.divisor, p.offset);
            StoreInt(d + x, v);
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

}  // namespace

bool Mask8Avx2Fits(const ConvKernel& k, const Mask8Params& p) {
    if (!UseAvx2() || k.absSum > kMaxAbsSum || k.height > kMaxWindowRows) return false;
    if (std::llabs(int64_t(p.offset)) > (1 << 30)) return false;  // INT32_MIN included
    if (p.divisor != 0 && !isPowerOfTwo(p.divisor) && std::abs(int64_t(p.divisor)) >= (1 << 23))
        return false;
    Tap taps[kMaxTaps];
    const int n = collectTaps(k, taps);
    if (n < 0) return false;
    for (int t = 0; t < n; ++t)
        if (taps[t].weight > 127 || taps[t].weight < -128) return false;  // signed byte weights
    return true;
}

__attribute__((target("avx2"))) void Mask8RowAvx2(const CPxImage& src, CPxImage& dst, int y,
                                                  int x0, int x1, const ConvKernel& k,
                                                  const Mask8Params& p) {
    const uint8_t* rows[kMaxWindowRows];
    ClampedRows(src, y, k.win.y, rows);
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
    Finish f{p, p.divisor != 0 && isPowerOfTwo(p.divisor) ? log2Of(p.divisor) : -1, false};
    // 16-bit lanes suffice without a float division when |quotient| + |offset| fits them.
    f.in16 = (p.divisor == 0 || f.shift >= 0) &&
             int64_t(255) * int64_t(k.absSum) + std::abs(int64_t(p.offset)) <= 32767;
    uint8_t* d = dst.GetLineData(y);
    const int width = src.Width();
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
