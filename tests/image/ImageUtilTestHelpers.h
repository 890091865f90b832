// Helpers of the image-utility and transform tests: seeded random pixels and exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pxvision/image/PxImage.h"

namespace pxtest {

// Every pixel byte (not the padding) := a seeded random byte.
inline void FillRandom(CPxImage& img, unsigned seed) {
    std::mt19937 rng(seed);
    const size_t n = size_t(img.GetByteCount()) * size_t(img.Width());
    for (int y = 0; y < img.Height(); ++y) {
        for (size_t i = 0; i < n; ++i) img.GetLineData(y)[i] = static_cast<BYTE>(rng());
    }
}

// Float samples in 0 .. 1000 for the float models (random bytes could be NaN).
inline void FillRandomFloat(CPxImage& img, unsigned seed) {
    std::mt19937 rng(seed);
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

}  // namespace pxtest
