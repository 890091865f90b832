// Focus measures (see PxFocus.h).
//
// Each measure is a few exact integer sums over the rows of a clipped rectangle. Rows are
// summed in blocks of at most kBlock pixels into 32-bit accumulators (the largest term, a
// squared second difference, is 510^2, so a block cannot overflow) that the compiler keeps in
// vector registers, and the blocks into 64-bit totals. A mask turns each term into a product
// with a 0/1 factor instead of a branch. Large rectangles are cut into row chunks on the worker
// pool, one set of sums per chunk, added in chunk order: integer sums, so the result is the
// same for every split.
#include "pxvision/filter/PxFocus.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pxvision/image/PxParallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Rows = unsigned char**;
constexpr float kInv255 = 0.003921569f;
constexpr int kBlock = 4096;

struct Sums {
    uint64_t a = 0, b = 0, n = 0;
    Sums& operator+=(const Sums& o) {
        a += o.a;
        b += o.b;
        n += o.n;
        return *this;
    }
};

// Sums of rowFn(y, x0, x1, sums) over rows [y0, y1), blocks of kBlock columns of [x0, x1).
// Each chunk walks its rows in memory order (last row first when `upward`: rows stored
// bottom-up, as an image's are), which the prefetchers follow.
template <class RowFn>
Sums sumRows(int y0, int y1, int x0, int x1, bool upward, RowFn rowFn) {
    if (y1 <= y0 || x1 <= x0) return Sums{};
    const int chunks = px::detail::ParallelChunkCount(y1 - y0, int64_t(x1) - x0);
    std::vector<px::CacheAligned<Sums>> parts(size_t(std::max(chunks, 1)));
    px::ForEachChunk(y0, y1, chunks, [&](int chunk, int r0, int r1) {
        Sums s;
        for (int i = 0; i < r1 - r0; ++i) {
            const int y = upward ? r1 - 1 - i : r0 + i;
            for (int b = x0; b < x1; b += kBlock) rowFn(y, b, std::min(b + kBlock, x1), s);
        }
        parts[size_t(chunk)].value = s;
    });
    Sums total;
    for (const auto& p : parts) total += p.value;
    return total;
}

inline uint32_t on(const unsigned char* m, int x) {
    return m[x] != 0;
}

// Sum of |a[i] - b[i]| for i < n: sixteen bytes at a time by the sum-of-absolute-differences
// instruction where there is one. b == nullptr stands for a row of the byte `level`.
uint64_t absDiffSum(const unsigned char* a, const unsigned char* b, unsigned char level, int n) {
    uint64_t sum = 0;
    int i = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    const __m128i fill = _mm_set1_epi8(static_cast<char>(level));
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)) : fill;
        acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
    }
    sum = uint64_t(_mm_cvtsi128_si64(acc)) +
          uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
    for (; i < n; ++i) sum += uint64_t(std::abs(int(a[i]) - int(b ? b[i] : level)));
    return sum;
}

// Sum of v and count over a block, with or without the mask byte at the pixel.
void addValues(const unsigned char* v, const unsigned char* m, int x0, int x1, Sums& s) {
    if (!m) {
        s.a += absDiffSum(v + x0, nullptr, 0, x1 - x0);
        s.n += uint32_t(x1 - x0);
        return;
    }
    uint32_t sum = 0, n = 0;
    for (int x = x0; x < x1; ++x) {
        const uint32_t k = on(m, x);
        sum += k * v[x];
        n += k;
    }
    s.a += sum;
    s.n += n;
}

// Sum of |v - mean| over a block.
void addDeviations(const unsigned char* v, const unsigned char* m, int mean, int x0, int x1,
                   Sums& s) {
    if (!m) {
        s.a += absDiffSum(v + x0, nullptr, static_cast<unsigned char>(mean), x1 - x0);
        return;
    }
    uint32_t sum = 0;
    for (int x = x0; x < x1; ++x) sum += on(m, x) * uint32_t(std::abs(int(v[x]) - mean));
    s.a += sum;
}

// Sum of |u[x - shift] - v[x]| (and of v[x] when bright) over a block; the mask bytes at both.
void addDifferences(const unsigned char* u, const unsigned char* v, const unsigned char* mu,
                    const unsigned char* mv, int shift, bool bright, int x0, int x1, Sums& s) {
    if (!mu) {
        s.a += absDiffSum(u + x0 - shift, v + x0, 0, x1 - x0);
        if (bright) s.b += absDiffSum(v + x0, nullptr, 0, x1 - x0);
        s.n += uint32_t(x1 - x0);
        return;
    }
    uint32_t sum = 0, sumV = 0, n = 0;
    for (int x = x0; x < x1; ++x) {
        const uint32_t k = on(mu, x - shift) & on(mv, x);
        sum += k * uint32_t(std::abs(int(u[x - shift]) - int(v[x])));
        sumV += k * v[x];
        n += k;
    }
    s.a += sum;
    if (bright) s.b += sumV;
    s.n += n;
}

// Sum of (a + c - 2 b)^2 over a block; the mask bytes at all three rows.
void addSecondDifferences(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                          const unsigned char* ma, const unsigned char* mb, const unsigned char* mc,
                          int x0, int x1, Sums& s) {
    uint32_t sum = 0, n = 0;
    if (!ma) {
        for (int x = x0; x < x1; ++x) {
            const int d = int(a[x]) + int(c[x]) - 2 * int(b[x]);
            sum += uint32_t(d * d);
        }
        n = uint32_t(x1 - x0);
    } else {
        for (int x = x0; x < x1; ++x) {
            const uint32_t k = on(ma, x) & on(mb, x) & on(mc, x);
            const int d = int(a[x]) + int(c[x]) - 2 * int(b[x]);
            sum += k * uint32_t(d * d);
            n += k;
        }
    }
    s.a += sum;
    s.n += n;
}

const unsigned char* maskRow(Rows mask, int y) {
    return mask ? mask[y] : nullptr;
}

}  // namespace

CRect CPxFocus::clip(const CRect& rect) const {
    if (!m_ppRows || m_nWidth <= 0 || m_nHeight <= 0) return CRect(0, 0, 0, 0);
    CRect r(std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
            std::min<LONG>(rect.right, m_nWidth), std::min<LONG>(rect.bottom, m_nHeight));
    if (r.IsRectEmpty()) return CRect(0, 0, 0, 0);
    return r;
}

float CPxFocus::GetFocusValue(PXT_FocusMethod method, CRect& rect, unsigned char** mask) {
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)
        rect = CRect(0, 0, m_nWidth, m_nHeight);
    // Without a raster the rectangle clips to nothing and every measure gives 0.
    float value;
    switch (method) {
        case PXFM_ABS_GRADIENT:
            value = GetAbsGradient(rect, mask);
            break;
        case PXFM_AG_BRIGHT:
            value = GetAG_Bright(rect, mask);
            break;
        case PXFM_ABS_VARIATION:
            value = GetAbsVariation(rect, mask);
            break;
        case PXFM_AV_DIVISION:
            value = GetAV_Division(rect, mask, 3, 3);
            break;
        case PXFM_HIST_VARIATION:
            value = GetHistVariation(rect, mask);
            break;
        default:
            value = GetLaplacian(rect, mask);
            break;
    }
    if (!mask && m_fMaxFocus == -1.0f) m_fMaxFocus = value;
    return value;
}

float CPxFocus::GetAbsVariation(CRect& rect, unsigned char** mask) {
    const CRect r = clip(rect);
    Rows v = m_ppRows;
    const Sums values = sumRows(
        r.top, r.bottom, r.left, r.right, upward(),
        [&](int y, int x0, int x1, Sums& s) { addValues(v[y], maskRow(mask, y), x0, x1, s); });
    if (values.n == 0) return 0.0f;
    const int mean = static_cast<int>(values.a / values.n);
    const Sums dev =
        sumRows(r.top, r.bottom, r.left, r.right, upward(), [&](int y, int x0, int x1, Sums& s) {
            addDeviations(v[y], maskRow(mask, y), mean, x0, x1, s);
        });
    return static_cast<float>(dev.a) / static_cast<float>(values.n) * kInv255;
}

float CPxFocus::GetAbsGradient(CRect& rect, unsigned char** mask) {
    const CRect r = clip(rect);
    Rows v = m_ppRows;
    const Sums s = sumRows(r.top + 1, r.bottom, r.left + 1, r.right, upward(),
                           [&](int y, int x0, int x1, Sums& t) {
                               addDifferences(v[y - 1], v[y], maskRow(mask, y - 1),
                                              maskRow(mask, y), 1, false, x0, x1, t);
                           });
    if (s.n == 0) return 0.0f;
    return static_cast<float>(s.a) / static_cast<float>(s.n) * kInv255;
}

float CPxFocus::GetAG_Bright(CRect& rect, unsigned char** mask) {
    const CRect r = clip(rect);
    Rows v = m_ppRows;
    const Sums s = sumRows(r.top + 1, r.bottom, r.left, r.right, upward(),
                           [&](int y, int x0, int x1, Sums& t) {
                               addDifferences(v[y - 1], v[y], maskRow(mask, y - 1),
                                              maskRow(mask, y), 0, true, x0, x1, t);
                           });
    if (s.n == 0) return 0.0f;
    const float n = static_cast<float>(s.n);
    return static_cast<float>(s.a) / n * static_cast<float>(s.b) / n * kInv255;
}

float CPxFocus::GetLaplacian(CRect& rect, unsigned char** mask) {
    const CRect r = clip(rect);
    Rows v = m_ppRows;
    const Sums s = sumRows(
        r.top + 1, r.bottom - 1, r.left, r.right, upward(), [&](int y, int x0, int x1, Sums& t) {
            addSecondDifferences(v[y - 1], v[y], v[y + 1], maskRow(mask, y - 1), maskRow(mask, y),
                                 maskRow(mask, y + 1), x0, x1, t);
        });
    if (s.n == 0) return 0.0f;
    return static_cast<float>(s.a) / static_cast<float>(s.n) * kInv255;
}

float CPxFocus::GetHistVariation(CRect& rect, unsigned char** mask) {
    const CRect r = clip(rect);
    if (r.IsRectEmpty()) return 0.0f;
    uint64_t hist[256] = {};
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* v = m_ppRows[y];
        const unsigned char* m = maskRow(mask, y);
        for (int x = r.left; x < r.right; ++x)
            if (!m || m[x]) ++hist[v[x]];
    }
    uint64_t total = 0;
    for (uint64_t c : hist) total += c;
    if (total == 0) return 0.0f;
    const uint64_t base = total / 256;
    uint64_t t = 0;
    for (uint64_t c : hist) t += c > base ? c - base : base - c;
    return t == 0 ? 0.0f : 1.0f / static_cast<float>(t);
}

float CPxFocus::GetAV_Division(CRect& rect, unsigned char** mask, int columns, int rows) {
    if (columns < 1 || rows < 1) return 0.0f;
    const CRect r = clip(rect);
    if (r.IsRectEmpty()) return 0.0f;
    const float w = static_cast<float>(r.right - r.left) / static_cast<float>(columns);
    const float h = static_cast<float>(r.bottom - r.top) / static_cast<float>(rows);
    float sum = 0.0f;
    float fy = static_cast<float>(r.top);
    for (int i = 0; i < rows; ++i) {
        const int y0 = static_cast<int>(fy);
        fy += h;
        const int y1 = static_cast<int>(fy);
        float fx = static_cast<float>(r.left);
        for (int j = 0; j < columns; ++j) {
            const int x0 = static_cast<int>(fx);
            fx += w;
            CRect cell(x0, y0, static_cast<int>(fx), y1);
            sum += GetAbsVariation(cell, mask);
        }
    }
    return sum / static_cast<float>(int64_t(columns) * rows);
}
