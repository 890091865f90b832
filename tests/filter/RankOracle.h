// The plain per-pixel versions of the image filter's rank, statistic and point operations:
// every window listed sample by sample (n * n of them, clamped, column by column), sorted or
// summed as the definitions say. Written independently of the library's kernels; run on a
// copy of D, reading `cur` (the source, or D itself for the in-place order).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace pxtest {

enum class RankOp {
    kMax,
    kMin,
    kMedian,
    kMean,
    kVariance,
    kVarianceS,
    kDiff,
    kDiffMax,
    kBrightContrast
};

struct RankCase {
    RankOp op;
    int a;      // size, or brightness
    int b = 0;  // divisor, or contrast
};

inline int OracleLuma(const uint8_t* p) {
    return (306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10;
}

inline int Clamp(int v, int n) {
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// Sample of a grey image of 1 or 2 bytes.
inline uint32_t GreyAt(const CPxImage& img, int x, int y) {
    const uint8_t* p = img.GetAt(x, y);
    return img.GetByteCount() == 1 ? p[0] : uint32_t(p[0] | (p[1] << 8));
}

// The result bytes of one pixel (S's pixel size) for the case, read from cur.
inline std::vector<uint8_t> OraclePixel(const CPxImage& cur, int x, int y, const RankCase& c) {
    const int bytes = cur.GetByteCount(), w = cur.Width(), h = cur.Height();
    const bool colour = bytes >= 3;
    const uint32_t maxv = bytes == 2 ? 65535 : 255;
    std::vector<uint8_t> out(size_t(bytes), 0);
    auto putGrey = [&](uint64_t v) {
        out[0] = uint8_t(v);
        if (bytes == 2) out[1] = uint8_t(v >> 8);
    };
    if (c.op == RankOp::kBrightContrast) {
        const float g = float(int64_t(c.b) + 100) * 0.01f;
        for (int ch = 0; ch < std::min(bytes, 3); ++ch) {
            const float v = float(int(cur.GetAt(x, y)[ch]) - 128) * g + float(int64_t(c.a) + 128);
            out[size_t(ch)] = v >= 255 ? 255 : (v <= 0 ? 0 : uint8_t(int(v)));
        }
        if (bytes == 4) out[3] = cur.GetAt(x, y)[3];
        return out;
    }
    const int n = c.a, lo = -(n / 2), hi = n - 1 - n / 2;
    if (c.op == RankOp::kDiff || c.op == RankOp::kDiffMax) {
        const int64_t centre = GreyAt(cur, x, y);
        uint64_t s = 0;
        for (int dx = lo; dx <= hi; ++dx)
            for (int dy = lo; dy <= hi; ++dy) {
                if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
                const uint64_t d =
                    uint64_t(std::llabs(centre - int64_t(GreyAt(cur, x + dx, y + dy))));
                s = c.op == RankOp::kDiff ? s + d : std::max(s, d);
            }
        if (c.op == RankOp::kDiff && c.b != 0) s /= uint32_t(c.b);
        putGrey(std::min<uint64_t>(s, maxv));
        return out;
    }
    // The clamped window, column by column.
    std::vector<std::pair<int, int>> win;
    for (int dx = lo; dx <= hi; ++dx)
        for (int dy = lo; dy <= hi; ++dy) win.push_back({Clamp(x + dx, w), Clamp(y + dy, h)});
    const size_t count = win.size();
    if (c.op == RankOp::kMax || c.op == RankOp::kMin || c.op == RankOp::kMedian) {
        const size_t k = c.op == RankOp::kMin ? 0 : (c.op == RankOp::kMax ? count - 1 : count / 2);
        if (colour) {
            std::stable_sort(win.begin(), win.end(), [&](auto p, auto q) {
                return OracleLuma(cur.GetAt(p.first, p.second)) <
                       OracleLuma(cur.GetAt(q.first, q.second));
            });
            std::memcpy(out.data(), cur.GetAt(win[k].first, win[k].second), size_t(bytes));
        } else {
            std::vector<uint32_t> v;
            for (auto p : win) v.push_back(GreyAt(cur, p.first, p.second));
            std::sort(v.begin(), v.end());
            putGrey(v[k]);
        }
        return out;
    }
    for (int ch = 0; ch < (colour ? 3 : 1); ++ch) {
        auto sample = [&](std::pair<int, int> p) -> int64_t {
            return colour ? cur.GetAt(p.first, p.second)[ch] : GreyAt(cur, p.first, p.second);
        };
        int64_t sum = 0;
        for (auto p : win) sum += sample(p);
        const int64_t m = sum / int64_t(count);
        uint64_t r = uint64_t(m);
        if (c.op == RankOp::kVariance || c.op == RankOp::kVarianceS) {
            uint64_t s = 0;
            for (auto p : win) {
                const int64_t d = sample(p) - m;
                s += uint64_t(c.op == RankOp::kVariance ? d * d : std::llabs(d));
            }
            r = std::min<uint64_t>(c.op == RankOp::kVariance ? s / count : s, maxv);
        }
        if (colour)
            out[size_t(ch)] = uint8_t(r);
        else
            putGrey(r);
    }
    if (bytes == 4) out[3] = cur.GetAt(x, y)[3];
    return out;
}

// The operation over the pixels whose mask byte is non-zero, rows top to bottom: dst holds D's
// previous content and receives the results; inPlace reads dst itself (S and D one image).
inline void OracleRun(const CPxImage& src, CPxImage& dst, const CPxImage& mask, const RankCase& c,
                      bool inPlace) {
    const CPxImage& cur = inPlace ? dst : src;
    const int bytes = dst.GetByteCount();
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            if (mask.GetAt(x, y)[0] == 0) continue;
            const std::vector<uint8_t> r = OraclePixel(cur, x, y, c);
            for (int i = 0; i < bytes; ++i)
                dst.GetAt(x, y)[i] = i < int(r.size()) ? r[size_t(i)] : 0;
        }
}

}  // namespace pxtest
