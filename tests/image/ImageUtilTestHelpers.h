// Helpers of the image-utility and transform tests: seeded random pixels and exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "pxvision/image/PxImage.h"

namespace pxtest {

// Every pixel byte (not the padding) := a seeded random byte.
inline void FillRandom(CPxImage& img, unsigned seed) {
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on
    // each run; the cast keeps the low 8 bits of a draw.
    std::mt19937 rng(seed);
    const size_t n = size_t(img.GetByteCount()) * size_t(img.Width());
    for (int y = 0; y < img.Height(); ++y) {
        for (size_t i = 0; i < n; ++i) img.GetLineData(y)[i] = static_cast<BYTE>(rng());
    }
}

// Float samples in 0 .. 1000 for the float models (random bytes could be NaN).
inline void FillRandomFloat(CPxImage& img, unsigned seed) {
    std::mt19937 rng(seed);
    // Counts samples, not pixels: a 12-byte pixel holds three floats, so a row of 5 such pixels
    // gets 60 / 4 = 15 values.
    const size_t n = size_t(img.GetByteCount()) * size_t(img.Width()) / sizeof(float);
    for (int y = 0; y < img.Height(); ++y) {
        float* row = reinterpret_cast<float*>(img.GetLineData(y));
        for (size_t i = 0; i < n; ++i) row[i] = float(rng() % 100000) / 100.0f;
    }
}

// Same model, size and pixel bytes.
inline ::testing::AssertionResult SamePixels(const CPxImage& a, const CPxImage& b) {
    if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
        a.Height() != b.Height()) {
        return ::testing::AssertionFailure()
               << "model/size " << a.GetColorModel() << " " << a.Width() << "x" << a.Height()
               << " vs " << b.GetColorModel() << " " << b.Width() << "x" << b.Height();
    }
    const size_t n = size_t(a.GetByteCount()) * size_t(a.Width());
    // Rows are compared whole and without their padding; the pixels are walked only in a row that
    // differs, to name the first bad one.
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), n) != 0) {
            for (int x = 0; x < a.Width(); ++x) {
                if (std::memcmp(a.GetAt(x, y), b.GetAt(x, y), size_t(a.GetByteCount())) != 0) {
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The rotation by any angle written out pixel by pixel, exactly as the interface defines it.
inline void RotateOracle(const CPxImage& src, float degrees, CPxImage& out, CPxBImage& mask) {
    float a = degrees;
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    // The angle is narrowed to float here and the sine and cosine again below. These roundings
    // decide which pixel is read near integer boundaries, so doing the work in double would change
    // the expected image.
    const float theta = float(double(a) * 3.141592653589793 * 0.005555555555555556);
    const float c = float(std::cos(double(theta))), s = float(std::sin(double(theta)));
    // A second sine, taken as a cosine, can differ from s in its last bits. It serves the output
    // size alone; s serves the pixel mapping.
    const float s2 = float(std::cos(double(1.5707964f - theta)));
    const int W = src.Width(), H = src.Height();
    // Rounds halves away from zero: 2.5 gives 3 and -0.5 gives -1. The shifts below can be
    // negative when the output is narrower or lower than the source.
    auto half = [](double v) { return int(v < 0 ? v - 0.5 : v + 0.5); };
    const int cx = half(W / 2.0), cy = half(H / 2.0);
    // The size is truncated: 10 x 10 at 45 degrees gives 14.14, hence 14.
    const int W2 = int(W * std::fabs(double(c)) + H * std::fabs(double(s2)));
    const int H2 = int(W * std::fabs(double(s2)) + H * std::fabs(double(c)));
    const int dx = half((W2 - W) / 2.0), dy = half((H2 - H) / 2.0);
    out.Create(src.GetColorModel(), W2, H2, 1);
    mask.Create(W2, H2, 1);
    for (int Y = 0; Y < H2; ++Y) {
        for (int X = 0; X < W2; ++X) {
            const int xr = X - dx - cx, yr = Y - dy - cy;
            const float syr = s * float(yr);
            // The cast truncates towards zero, so a coordinate such as -0.4 becomes 0 and still
            // counts as inside the source.
            const int sx = int(double(c) * xr + cx + double(syr));
            const int sy = int(double(c) * yr - double(s) * xr + cy);
            // Target pixels that map outside the source are skipped and keep what Create gave
            // them, in the image and in the mask.
            if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
                std::memcpy(out.GetAt(X, Y), src.GetAt(sx, sy), size_t(src.GetByteCount()));
                mask.SetAt(X, Y, 255);
            }
        }
    }
}

}  // namespace pxtest
