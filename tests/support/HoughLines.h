// Shared pieces of the Hough tests and benchmark: synthetic line images, the plain voting loop,
// and the strongest accumulator cell in OpenCV's line convention.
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

// A line in OpenCV's convention: x cos(theta) + y sin(theta) = rho with x = column, y = row,
// theta in [0, pi).
struct CvLine {
    double theta, rho;
};

// The accumulator's strongest cell (the first of equal ones) as an OpenCV line, rho at the
// middle of its bin. Here y points up and the column counts from 1 (X = x + 1, Y = H - 1 - row)
// and theta lies in [-pi/2, pi/2): the line (theta, rho) is OpenCV's (-theta, rho - cos theta -
// (H - 1) sin theta), moved into [0, pi) by flipping the sign of rho.
inline CvLine StrongestCellAsCvLine(const CPxDWImage& acc, double rhoMax, int height) {
    int bestK = 0, bestR = 0;
    for (int k = 0; k < acc.Height(); ++k) {
        for (int r = 0; r < acc.Width(); ++r) {
            if (acc.GetAt(r, k) > acc.GetAt(bestR, bestK)) bestK = k, bestR = r;
        }
    }
    const double scale = acc.Width() / (2 * rhoMax);
    const double rho = (bestR + 0.5 - acc.Width() / 2) / scale;
    const double theta = -kPi / 2 + bestK * (kPi / acc.Height());
    CvLine cv{-theta, rho - std::cos(theta) - (height - 1) * std::sin(theta)};
    if (cv.theta < 0) {
        cv.theta += kPi;
        cv.rho = -cv.rho;
    }
    return cv;
}

// True when two OpenCV lines agree within the given theta and rho distances (also across the
// wrap at pi, where rho changes sign).
inline bool SameCvLine(CvLine a, CvLine b, double dTheta, double dRho) {
    double t = std::fabs(a.theta - b.theta);
    double r = std::fabs(a.rho - b.rho);
    if (t > kPi / 2) {
        t = kPi - t;
        r = std::fabs(a.rho + b.rho);
    }
    return t <= dTheta && r <= dRho;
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
