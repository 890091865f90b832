// Plain per-pixel convolutions, written straight from the operator's contract: clamped
// coordinates, every pixel of the area in row-major order written at once (so an in-place run,
// src and dst one image, sees its own results), the exact integer and floating-point
// arithmetic, and the destination written by its own format.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "pxvision/image/PxImage.h"
#include "tests/support/FilterTestSupport.h"

namespace pxtest {

inline int Clamp(int v, int n) {
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// Writes an integer result into channel ch of D's pixel by D's format: unsigned integers limited
// to their range, floats converted, 64-bit integers left alone.
inline void PutInt(CPxImage& d, int x, int y, int ch, int64_t v) {
    BYTE* p = d.GetAt(x, y);
    switch (d.GetDataFormat()) {
        case PXDF_8U: case PXDF_8U_C3: case PXDF_8U_C4:
            p[ch] = BYTE(std::clamp<int64_t>(v, 0, 255));
            break;
        case PXDF_16U: case PXDF_16U_C3: case PXDF_16U_C4:
            reinterpret_cast<uint16_t*>(p)[ch] = uint16_t(std::clamp<int64_t>(v, 0, 65535));
            break;
        case PXDF_32:
            reinterpret_cast<uint32_t*>(p)[ch] = uint32_t(std::clamp<int64_t>(v, 0, 4294967295LL));
            break;
        case PXDF_32F: case PXDF_32F_C3: case PXDF_32F_C4:
            reinterpret_cast<float*>(p)[ch] = float(v);
            break;
        case PXDF_64F: reinterpret_cast<double*>(p)[ch] = double(v); break;
        default: break;
    }
}

inline void PutReal(CPxImage& d, int x, int y, double v) {
    BYTE* p = d.GetAt(x, y);
    auto limit = [&](double hi) { return v > 0 ? (v < hi ? v : hi) : 0.0; };
    switch (d.GetDataFormat()) {
        case PXDF_8U: p[0] = BYTE(limit(255)); break;
        case PXDF_16U: *reinterpret_cast<uint16_t*>(p) = uint16_t(limit(65535)); break;
        case PXDF_32: *reinterpret_cast<uint32_t*>(p) = uint32_t(limit(4294967295.0)); break;
        case PXDF_32F: *reinterpret_cast<float*>(p) = float(v); break;
        case PXDF_64F: *reinterpret_cast<double*>(p) = v; break;
        default: break;
    }
}

struct OracleKernel {
    const int* k;
    int width, height, divisor, offset;
};

// Integer sum of channel ch around (x, y).
inline int64_t SumAt(const CPxImage& s, const OracleKernel& k, int x, int y, int ch) {
    int64_t sum = 0;
    for (int r = 0; r < k.height; ++r)
        for (int c = 0; c < k.width; ++c) {
            const int sx = Clamp(x - k.width / 2 + c, s.Width());
            const int sy = Clamp(y - k.height / 2 + r, s.Height());
            sum += int64_t(k.k[r * k.width + c]) * SampleInt(s, sx, sy, ch);
        }
    return sum;
}

// Float sum around (x, y): taps of weight 0 take no part, row-major order, double precision.
inline double RealSumAt(const CPxImage& s, const OracleKernel& k, int x, int y) {
    double sum = 0;
    for (int r = 0; r < k.height; ++r)
        for (int c = 0; c < k.width; ++c) {
            const int w = k.k[r * k.width + c];
            if (w == 0) continue;
            const int sx = Clamp(x - k.width / 2 + c, s.Width());
            const int sy = Clamp(y - k.height / 2 + r, s.Height());
            sum += double(w) * SampleReal(s, sx, sy, 0);
        }
    return sum;
}

// Calls f(x, y) for the pixels of the area (mask non-zero inside rect), row-major.
template <class F>
void ForArea(const CRect& rect, const CPxBImage& mask, F&& f) {
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (mask.GetAt(x, y)) f(x, y);
}

// The square overload: v = |s / divisor + offset|; colour bytes limited to 255 with the fourth
// byte from S; floats in double.
inline void SquareOracle(const CPxImage& s, CPxImage& d, const CRect& rect, const CPxBImage& mask,
                         const OracleKernel& k) {
    const PXT_IDataFormat f = s.GetDataFormat();
    ForArea(rect, mask, [&](int x, int y) {
        if (f == PXDF_32F) {
            double v = RealSumAt(s, k, x, y);
            if (k.divisor) v /= k.divisor;
            PutReal(d, x, y, std::fabs(v + k.offset));
            return;
        }
        const int channels = f == PXDF_8U ? 1 : 3;
        for (int ch = 0; ch < channels; ++ch) {
            int64_t v = SumAt(s, k, x, y, ch);
            if (k.divisor) v /= k.divisor;
            PutInt(d, x, y, ch, std::llabs(v + k.offset));
        }
        if (d.GetByteCount() == 4 && channels == 3)
            d.GetAt(x, y)[3] = s.GetByteCount() == 4 ? s.GetAt(x, y)[3] : 0;
    });
}

// The rectangular overload: v = |s| / divisor + offset per channel but alpha.
inline void GenericOracle(const CPxImage& s, CPxImage& d, const CRect& rect,
                          const CPxBImage& mask, const OracleKernel& k) {
    const int channels = std::min(s.GetChannelCount(), 3);
    ForArea(rect, mask, [&](int x, int y) {
        for (int ch = 0; ch < channels; ++ch) {
            int64_t v = std::llabs(SumAt(s, k, x, y, ch));
            if (k.divisor) v /= k.divisor;
            PutInt(d, x, y, ch, v + k.offset);
        }
    });
}

// MaskInt: |sum| per channel (kept in 32-bit work images, so limited to 2^32 - 1), rescaled by
// the largest over the area.
inline void MaskIntOracle(const CPxImage& s, CPxImage& d, const CRect& rect,
                          const CPxBImage& mask, const OracleKernel& k) {
    const int channels = std::min(s.GetChannelCount(), 3);
    const CPxImage src(s);  // pass 1 reads S before pass 2 writes (S may be D)
    auto value = [&](int x, int y, int ch) {
        return std::min<int64_t>(std::llabs(SumAt(src, k, x, y, ch)), 4294967295LL);
    };
    int64_t m = 0;
    ForArea(rect, mask, [&](int x, int y) {
        for (int ch = 0; ch < channels; ++ch) m = std::max(m, value(x, y, ch));
    });
    const int bytes = d.GetByteCount() / d.GetChannelCount();
    ForArea(rect, mask, [&](int x, int y) {
        for (int ch = 0; ch < channels; ++ch) {
            const int64_t v = value(x, y, ch);
            const int64_t full = bytes == 1 ? 255 : 65535;
            PutInt(d, x, y, ch, bytes == 4 ? v : (m == 0 ? 0 : v * full / m));
        }
    });
}

}  // namespace pxtest
