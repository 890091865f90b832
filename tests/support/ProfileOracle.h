// Plain versions of the profile arithmetic, written straight from its definition, for the
// profile tests to check the library's faster code against; and the synthetic edge images the
// gauging tests measure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/image/PxImage.h"

namespace pxtest {

using Signal = std::vector<int64_t>;

// The base of a band of `width` lines: every sample point from PXF_GetDisplacementPoint twice
// (across, then along), rounded half away from zero, clamped into the image.
inline Signal OracleBase(const CPxBImage& image, CPxPointF p1, CPxPointF p2, int width) {
    const int n = static_cast<int>(PXF_GetDistance(p1, p2));
    const float angle = PXF_GetAngle(p1, p2);
    const float across = static_cast<float>(angle + 3.141592653589793 / 2);
    Signal base(static_cast<size_t>(n), 0);
    for (int j = 0; j < width; ++j) {
        const CPxPointF o = PXF_GetDisplacementPoint(p1, across, float(j - width / 2));
        for (int i = 0; i < n; ++i) {
            const CPxPointF p = PXF_GetDisplacementPoint(o, angle, float(i));
            const int x = std::clamp(px::RoundToInt(p.x), 0, image.Width() - 1);
            const int y = std::clamp(px::RoundToInt(p.y), 0, image.Height() - 1);
            base[static_cast<size_t>(i)] += image.GetAt(x, y);
        }
    }
    return base;
}

// The moving average: passes alternating between a copy of src and dst, windows cut at
// [start, end), the buffer written last copied into dst.
inline void OracleSmooth(Signal& dst, const Signal& src, int passes, int r, int start, int end) {
    const int n = static_cast<int>(src.size());
    if (passes == 0) {
        dst = src;
        return;
    }
    Signal a = src;
    Signal* from = &a;
    Signal* to = &dst;
    for (int k = 0; k < passes; ++k) {
        for (int i = start; i < end; ++i) {
            int64_t sum = 0, count = 0;
            for (int j = i - r; j <= i + r; ++j) {
                if (j >= start && j < end) {
                    sum += (*from)[static_cast<size_t>(j)];
                    ++count;
                }
            }
            (*to)[static_cast<size_t>(i)] = sum / count;
        }
        std::swap(from, to);
    }
    if (from != &dst) dst = *from;
    (void)n;
}

struct Stats {
    int64_t max = INT32_MIN, min = INT32_MAX, sum = 0;
    float mean = 0, stdDev = 0;
};

inline Stats OracleStats(const Signal& v, int start, int end) {
    Stats s;
    if (start >= end) return s;
    s.max = s.min = v[static_cast<size_t>(start)];
    for (int i = start; i < end; ++i) {
        s.max = std::max(s.max, v[static_cast<size_t>(i)]);
        s.min = std::min(s.min, v[static_cast<size_t>(i)]);
        s.sum += v[static_cast<size_t>(i)];
    }
    s.mean = static_cast<float>(s.sum) / static_cast<float>(end - start);
    float squares = 0;
    for (int i = start; i < end; ++i) {
        const float d = static_cast<float>(v[static_cast<size_t>(i)]) - s.mean;
        squares += d * d;
    }
    s.stdDev = std::sqrt(squares / static_cast<float>(end - start));
    return s;
}

inline void OracleSquare(Signal& v, int start, int end) {
    for (int i = start; i < end; ++i) {
        int64_t& x = v[static_cast<size_t>(i)];
        x = x > 0 ? x * x : -x * x;
    }
}

// The noise estimate on a base with smooth range r.
inline float OracleNoise(const Signal& b, int r) {
    const int n = static_cast<int>(b.size());
    std::vector<int64_t> d(static_cast<size_t>(n));
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        int64_t sum = 0, count = 0;
        for (int j = i - r; j <= i + r; ++j) {
            if (j < 0 || j >= n) continue;
            sum += std::llabs(b[static_cast<size_t>(i)] - b[static_cast<size_t>(j)]);
            ++count;
        }
        d[static_cast<size_t>(i)] = sum / count;
        total += d[static_cast<size_t>(i)];
    }
    const float all = static_cast<float>(total) / static_cast<float>(n);
    int64_t below = 0, count = 0;
    for (int64_t v : d) {
        if (static_cast<float>(v) < all) {
            below += v;
            ++count;
        }
    }
    return count ? static_cast<float>(below) / static_cast<float>(count) : all;
}

// The eight signals derived from a raw base with the given smooth counts (ranges 1).
struct Signals {
    Signal raw[4], smoothed[4];
};

inline Signals OracleSignals(const Signal& base, const int counts[4]) {
    const int n = static_cast<int>(base.size());
    Signals s;
    for (int t = 0; t < 4; ++t) {
        s.raw[t].assign(static_cast<size_t>(n), 0);
        s.smoothed[t].assign(static_cast<size_t>(n), 0);
    }
    s.raw[0] = base;
    OracleSmooth(s.smoothed[0], s.raw[0], counts[0], 1, 0, n);
    // gradient [0, n-1), Laplacian [1, n-1), third [1, n-2); each from the smoothed one before.
    const int start[4] = {0, 0, 1, 1}, end[4] = {n, n - 1, n - 1, n - 2}, offset[4] = {0, 1, 0, 1};
    for (int t = 1; t < 4; ++t) {
        const Signal& from = s.smoothed[t - 1];
        for (int i = start[t]; i < end[t]; ++i) {
            s.raw[t][static_cast<size_t>(i)] = from[static_cast<size_t>(i + offset[t])] -
                                               from[static_cast<size_t>(i + offset[t] - 1)];
        }
        OracleSmooth(s.smoothed[t], s.raw[t], counts[t], 1, start[t], std::max(start[t], end[t]));
        if (t < 3) OracleSquare(s.smoothed[t], start[t], end[t]);
    }
    return s;
}

// An 8-bit image w x h whose value at pixel (x, y) is round(255 * coverage), the coverage being
// the area fraction of the pixel square [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5] where inside(px,
// py) holds, estimated on a 16 x 16 grid of sub-points.
template <class Inside>
CPxBImage CoverageImage(int w, int h, Inside inside) {
    CPxBImage image;
    image.Create(w, h, 1);
    constexpr int kGrid = 16;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kGrid; ++sy) {
                for (int sx = 0; sx < kGrid; ++sx) {
                    const double px = x - 0.5 + (sx + 0.5) / kGrid;
                    const double py = y - 0.5 + (sy + 0.5) / kGrid;
                    hits += inside(px, py) ? 1 : 0;
                }
            }
            image.SetAt(x, y, static_cast<unsigned char>(255.0 * hits / (kGrid * kGrid) + 0.5));
        }
    }
    return image;
}

// Dark left of x = e, bright right of it, anti-aliased (exact coverage of each column).
inline CPxBImage VerticalEdgeImage(int w, int h, double e, int dark = 0, int bright = 255) {
    CPxBImage image;
    image.Create(w, h, 1);
    for (int x = 0; x < w; ++x) {
        const double cover = std::clamp(x + 0.5 - e, 0.0, 1.0);
        const auto v = static_cast<unsigned char>(dark + (bright - dark) * cover + 0.5);
        for (int y = 0; y < h; ++y) image.SetAt(x, y, v);
    }
    return image;
}

}  // namespace pxtest
