// Shared pieces of the Hough tests: synthetic line images and the plain voting loop.
#pragma once

#include <cmath>
#include <cstdint>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"

namespace houghtest {

constexpr double kPi = 3.14159265358979323846;

// Draws the line x cos(theta) + y sin(theta) = rho (image coordinates, y down) one pixel wide
// with value v, stepping along its longer axis.
inline void DrawLine(CPxImage& image, double theta, double rho, BYTE v, int from = 0,
                     int to = -1) {
    const double c = std::cos(theta), s = std::sin(theta);
    const int w = image.Width(), h = image.Height();
    if (std::fabs(s) >= std::fabs(c)) {
        const int end = to < 0 ? w : to;
        for (int x = from; x < end; ++x) {
            const long y = std::lround((rho - x * c) / s);
            if (y >= 0 && y < h) image.GetLineData(int(y))[x] = v;
        }
    } else {
        const int end = to < 0 ? h : to;
        for (int y = from; y < end; ++y) {
            const long x = std::lround((rho - y * s) / c);
            if (x >= 0 && x < w) image.GetLineData(y)[x] = v;
        }
    }
}

// The voting as defined, one pixel and one theta row at a time, with tables of its own: the
// oracle the operator's blocked, parallel and vector voting must match exactly.
inline CPxDWImage PlainVotes(const CPxImage& src, int n) {
    const double w = src.Width(), h = src.Height();
    const double d = std::sqrt(h * h + w * w);
    const int bins = static_cast<int>(std::floor(2 * d + 0.5));
    const double scale = bins / (2 * d);
    const double step = kPi / n;
    std::vector<double> sine(static_cast<size_t>(n)), cosine(static_cast<size_t>(n));
    double theta = -kPi / 2;
    for (int k = 0; k < n; ++k, theta += step) {
        sine[size_t(k)] = std::sin(theta);
        cosine[size_t(k)] = std::cos(theta);
    }
    CRect rect;
    CPxBImage mask;
    src.GetImageInfo().GetAOIInfo(rect, mask);
    CPxDWImage acc;
    acc.Create(bins, n, 1);
    for (int row = rect.top; row < rect.bottom; ++row) {
        for (int x = rect.left; x < rect.right; ++x) {
            const BYTE v = src.GetLineData(row)[x];
            if (!mask.GetAt(x, row) || v == 0) continue;
            const double vx = x + 1, vy = src.Height() - 1 - row;
            for (int k = 0; k < n; ++k) {
                const double t =
                    (vx * cosine[size_t(k)] + vy * sine[size_t(k)]) * scale + (bins / 2);
                if (t >= 0 && t < bins) {
                    acc.SetAt(static_cast<int>(t), k, acc.GetAt(static_cast<int>(t), k) + v);
                }
            }
        }
    }
    return acc;
}

inline bool SameCounts(const CPxDWImage& a, const CPxDWImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.GetAt(x, y) != b.GetAt(x, y)) return false;
        }
    }
    return true;
}

}  // namespace houghtest
