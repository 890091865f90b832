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

#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/platform/PxGeometry.h"

namespace px {
namespace detail {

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
    uint32_t ColumnCount(int c, int v) const { return m_fine[static_cast<size_t>(c - m_c0) * 256 + v]; }

    // The pixel (x', y') of the window around (x, y) that holds the r-th sample of value L in
    // the tie order (column by column, left to right, each column top to bottom).
    void PickTiedPixel(int x, int y, int L, uint32_t r, int& px, int& py) const {
        bool found = false;
        px = x;
        py = y;
        ForClampedRange(int64_t(x) + m_win.lo, int64_t(x) + m_win.hi, m_width, [&](int c, int64_t m) {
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
        ForClampedRange(int64_t(y) + m_win.lo, int64_t(y) + m_win.hi, m_height, [&](int r, int64_t m) {
            const uint8_t* row = m_rows[r];
            for (int c = m_c0; c <= m_c1; ++c) {
                fine(c)[row[c]] = static_cast<uint16_t>(fine(c)[row[c]] + m);
                coarse(c)[row[c] >> 4] = static_cast<uint16_t>(coarse(c)[row[c] >> 4] + m);
            }
        });
    }

    // Column windows from row y - 1 to row y.
    void advanceColumns(int y) {
        const int out = ClampIndex(y - 1 + m_win.lo, m_height), in = ClampIndex(y + m_win.hi, m_height);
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
        std::fill(std::begin(m_kc), std::end(m_kc), 0u);
        ForClampedRange(int64_t(left) + m_win.lo, int64_t(left) + m_win.hi, m_width, [&](int c, int64_t m) {
            const uint16_t* g = coarse(c);
            for (int b = 0; b < 16; ++b) m_kc[b] += static_cast<uint32_t>(g[b] * m);
        });
        std::fill(std::begin(m_last), std::end(m_last), kStale);
        for (int x = left; x < m_rect.right; ++x) {
            if (x > left) {
                const uint16_t* gi = coarse(ClampIndex(x + m_win.hi, m_width));
                const uint16_t* go = coarse(ClampIndex(x - 1 + m_win.lo, m_width));
                for (int b = 0; b < 16; ++b) m_kc[b] += uint32_t(gi[b]) - uint32_t(go[b]);
            }
            uint32_t below = 0;
            int b = 0;
            while (below + m_kc[b] <= k) below += m_kc[b++];
            const uint32_t* kf = syncFine(b, x);
            int j = 0;
            while (below + kf[j] <= k) below += kf[j++];
            emit(x, y, b * 16 + j, k - below);
        }
    }

    // The fine window histogram of coarse bin b at column x.
    const uint32_t* syncFine(int b, int x) {
        uint32_t* kf = m_kf[b];
        const int64_t last = m_last[b];
        const int64_t distinct = std::min<int64_t>(m_win.Size(), m_width);
        if (last == kStale || (x - last) * 2 > distinct) {
            std::fill(kf, kf + 16, 0u);
            ForClampedRange(int64_t(x) + m_win.lo, int64_t(x) + m_win.hi, m_width, [&](int c, int64_t m) {
                const uint16_t* f = fine(c) + b * 16;
                for (int j = 0; j < 16; ++j) kf[j] += static_cast<uint32_t>(f[j] * m);
            });
        } else {
            for (int64_t s = last + 1; s <= x; ++s) {
                const uint16_t* fi = fine(ClampIndex(static_cast<int>(s) + m_win.hi, m_width)) + b * 16;
                const uint16_t* fo = fine(ClampIndex(static_cast<int>(s) - 1 + m_win.lo, m_width)) + b * 16;
                for (int j = 0; j < 16; ++j) kf[j] += uint32_t(fi[j]) - uint32_t(fo[j]);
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
    uint32_t m_kc[16] = {};
    uint32_t m_kf[16][16] = {};
    int64_t m_last[16] = {};
};

}  // namespace detail
}  // namespace px
