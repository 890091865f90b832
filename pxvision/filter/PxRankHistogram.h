// Rank selection in clamped n x n windows of an 8-bit plane by sliding histograms
// (library-internal): the engine of the 8-bit median and of the colour rank filters, which
// rank pixels by their luma plane.
//
// Algorithm: S. Perreault and P. Hebert, "Median filtering in constant time" (2007). Every
// column keeps the histogram of its n window rows; moving down a row removes one sample and
// adds one per column. The window's histogram is the sum of n column histograms; moving right
// adds one column histogram and subtracts another. Histograms have two levels, 16 coarse bins
// of 16 values each: the coarse window histogram is kept up to date at every step, a fine one
// (16 bins of one coarse bin) only when a selection lands in its coarse bin, brought forward
// from where it was last used or rebuilt, whichever is cheaper. The cost per pixel does not
// grow with n.
//
// Clamped neighbours repeat edge pixels: a window over the edge counts the edge row (column)
// as often as it is repeated, so every window holds exactly n * n samples.
//
// Besides the selected value L the engine reports r, the place of the selected sample among
// the window's samples of value L, for the colour filters' tie rule (PickTiedPixel).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/platform/PxGeometry.h"

namespace px {
namespace detail {

// Window histograms of 16 bins: acc += in - out, and the bin holding the sample of rank k.
// 16-bit counts (windows of up to 255 x 255, n * n <= 65025) take two vector registers per
// histogram; 32-bit counts the plain loops.
inline void MoveBins(uint32_t* acc, const uint16_t* in, const uint16_t* out) {
    for (int j = 0; j < 16; ++j) acc[j] += uint32_t(in[j]) - uint32_t(out[j]);
}
inline void MoveBins(uint16_t* acc, const uint16_t* in, const uint16_t* out) {
#if defined(__SSE2__)
    for (int h = 0; h < 16; h += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + h));
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + h));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + h),
                         _mm_sub_epi16(_mm_add_epi16(a, i), o));
    }
#else
    for (int j = 0; j < 16; ++j) acc[j] = static_cast<uint16_t>(acc[j] + in[j] - out[j]);
#endif
}

// The bin (0 .. 15) holding the sample of rank k (k below the histogram's total) and the
// count of the bins before it.
inline int BinOfRank(const uint32_t* hist, uint32_t k, uint32_t& below) {
    uint32_t acc = 0;
    int b = 0;
    while (acc + hist[b] <= k) acc += hist[b++];
    below = acc;
    return b;
}
inline int BinOfRank(const uint16_t* hist, uint32_t k, uint32_t& below) {
#if defined(__SSE2__)
    // Running sums of the 16 counts (they stay below 65536), then the number of running sums
    // not above k, without a branch per bin.
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hist));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hist + 8));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    hi = _mm_add_epi16(hi, _mm_set1_epi16(static_cast<short>(_mm_extract_epi16(lo, 7))));
    const __m128i key = _mm_set1_epi16(static_cast<short>(k));
    const __m128i zero = _mm_setzero_si128();
    // cum <= k  <=>  cum -sat k == 0 (unsigned)
    const int passedLo = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(lo, key), zero));
    const int passedHi = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(hi, key), zero));
    // The running sums rise, so the bins passed are a prefix: count the low set bits (two per
    // bin) with one bit scan (k is below the total, so not every bin is passed).
    const uint32_t passed = uint32_t(passedLo) | (uint32_t(passedHi) << 16);
    const int bin = __builtin_ctz(~passed) / 2;
    alignas(16) uint16_t cum[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(cum), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(cum + 8), hi);
    below = bin > 0 ? cum[bin - 1] : 0;
    return bin;
#else
    uint32_t acc = 0;
    int b = 0;
    while (acc + hist[b] <= k) acc += hist[b++];
    below = acc;
    return b;
#endif
}

// Count is the type of the window histograms' counts: uint16_t for windows of up to 255 x 255,
// else uint32_t.
template <class Count>
class RankHistogram {
public:
    // rows: the plane's row pointers (height of them), width columns; rect: the output
    // pixels; n: the window size.
    RankHistogram(const uint8_t* const* rows, int width, int height, const CRect& rect, int n)
        : m_rows(rows), m_width(width), m_height(height), m_rect(rect), m_win(WindowOffsets(n)) {
        m_c0 = ClampIndex(rect.left + m_win.lo, width);
        m_c1 = ClampIndex(rect.right - 1 + m_win.hi, width);
        const size_t cols = static_cast<size_t>(m_c1 - m_c0 + 1);
        m_fine.resize(cols * 256);
        m_coarse.resize(cols * 16);
    }

    // For the rows y0 .. y1 - 1 of the rectangle, top to bottom, and each of its columns:
    // emit(x, y, L, r) with L the value of the window's k-th smallest sample (k < n * n) and
    // r its place among the samples of value L (0 for the first).
    template <class Emit>
    void Run(int y0, int y1, uint32_t k, Emit&& emit) {
        initColumns(y0);
        for (int y = y0; y < y1; ++y) {
            if (y > y0) advanceColumns(y);
            sweepRow(y, k, emit);
        }
    }

    // How many samples of value v column c (m_c0 .. m_c1) holds in the current window rows.
    uint32_t ColumnCount(int c, int v) const {
        return m_fine[static_cast<size_t>(c - m_c0) * 256 + v];
    }

    // The pixel (x', y') of the window around (x, y) that holds the r-th sample of value L in
    // the tie order (column by column, left to right, each column top to bottom).
    void PickTiedPixel(int x, int y, int L, uint32_t r, int& px, int& py) const {
        bool found = false;
        px = x;
        py = y;
        ForClampedRange(int64_t(x) + m_win.lo, int64_t(x) + m_win.hi, m_width,
                        [&](int c, int64_t m) {
                            if (found) return;
                            const uint32_t count = ColumnCount(c, L);
                            const uint64_t total = uint64_t(count) * uint64_t(m);
                            if (r >= total) {
                                r -= static_cast<uint32_t>(total);
                                return;
                            }
                            // Repeated columns are identical: the place within one copy decides.
                            r %= count;
                            ForClampedRange(int64_t(y) + m_win.lo, int64_t(y) + m_win.hi, m_height,
                                            [&](int ry, int64_t my) {
                                                if (found || m_rows[ry][c] != L) return;
                                                if (r < my) {
                                                    found = true;
                                                    px = c;
                                                    py = ry;
                                                } else {
                                                    r -= static_cast<uint32_t>(my);
                                                }
                                            });
                        });
    }

private:
    uint16_t* fine(int c) { return m_fine.data() + static_cast<size_t>(c - m_c0) * 256; }
    uint16_t* coarse(int c) { return m_coarse.data() + static_cast<size_t>(c - m_c0) * 16; }

    void initColumns(int y) {
        std::fill(m_fine.begin(), m_fine.end(), uint16_t(0));
        std::fill(m_coarse.begin(), m_coarse.end(), uint16_t(0));
        ForClampedRange(
            int64_t(y) + m_win.lo, int64_t(y) + m_win.hi, m_height, [&](int r, int64_t m) {
                const uint8_t* row = m_rows[r];
                for (int c = m_c0; c <= m_c1; ++c) {
                    fine(c)[row[c]] = static_cast<uint16_t>(fine(c)[row[c]] + m);
                    coarse(c)[row[c] >> 4] = static_cast<uint16_t>(coarse(c)[row[c] >> 4] + m);
                }
            });
    }

    // Column windows from row y - 1 to row y.
    void advanceColumns(int y) {
        const int out = ClampIndex(y - 1 + m_win.lo, m_height),
                  in = ClampIndex(y + m_win.hi, m_height);
        if (out == in) return;
        const uint8_t *ro = m_rows[out], *ri = m_rows[in];
        for (int c = m_c0; c <= m_c1; ++c) {
            uint16_t *f = fine(c), *g = coarse(c);
            --f[ro[c]];
            --g[ro[c] >> 4];
            ++f[ri[c]];
            ++g[ri[c] >> 4];
        }
    }

    template <class Emit>
    void sweepRow(int y, uint32_t k, Emit& emit) {
        const int left = m_rect.left;
        std::fill(std::begin(m_kc), std::end(m_kc), Count(0));
        ForClampedRange(int64_t(left) + m_win.lo, int64_t(left) + m_win.hi, m_width,
                        [&](int c, int64_t m) {
                            const uint16_t* g = coarse(c);
                            for (int b = 0; b < 16; ++b)
                                m_kc[b] = static_cast<Count>(m_kc[b] + g[b] * m);
                        });
        std::fill(std::begin(m_last), std::end(m_last), kStale);
        for (int x = left; x < m_rect.right; ++x) {
            if (x > left) {
                MoveBins(m_kc, coarse(ClampIndex(x + m_win.hi, m_width)),
                         coarse(ClampIndex(x - 1 + m_win.lo, m_width)));
            }
            uint32_t below = 0, inBin = 0;
            const int b = BinOfRank(m_kc, k, below);
            const int j = BinOfRank(syncFine(b, x), k - below, inBin);
            emit(x, y, b * 16 + j, k - below - inBin);
        }
    }

    // The fine window histogram of coarse bin b at column x.
    const Count* syncFine(int b, int x) {
        Count* kf = m_kf[b];
        const int64_t last = m_last[b];
        const int64_t distinct = std::min<int64_t>(m_win.Size(), m_width);
        if (last == kStale || (x - last) * 2 > distinct) {
            std::fill(kf, kf + 16, Count(0));
            ForClampedRange(int64_t(x) + m_win.lo, int64_t(x) + m_win.hi, m_width,
                            [&](int c, int64_t m) {
                                const uint16_t* f = fine(c) + b * 16;
                                for (int j = 0; j < 16; ++j)
                                    kf[j] = static_cast<Count>(kf[j] + f[j] * m);
                            });
        } else {
            for (int64_t s = last + 1; s <= x; ++s) {
                MoveBins(kf, fine(ClampIndex(static_cast<int>(s) + m_win.hi, m_width)) + b * 16,
                         fine(ClampIndex(static_cast<int>(s) - 1 + m_win.lo, m_width)) + b * 16);
            }
        }
        m_last[b] = x;
        return kf;
    }

    static constexpr int64_t kStale = INT64_MIN;

    const uint8_t* const* m_rows;
    int m_width, m_height;
    CRect m_rect;
    Window m_win;
    int m_c0 = 0, m_c1 = 0;
    std::vector<uint16_t> m_fine;    // per column: 256 bins
    std::vector<uint16_t> m_coarse;  // per column: 16 bins
    alignas(16) Count m_kc[16] = {};
    alignas(16) Count m_kf[16][16] = {};
    int64_t m_last[16] = {};
};

}  // namespace detail
}  // namespace px
