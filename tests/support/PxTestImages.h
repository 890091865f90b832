// Test images: seeded random images of every colour model and data format, typed sample reads
// (plain and clamped to the image), and exact comparison that names the first difference.
//
//     for (PXT_ColorModel model : pxtest::OneModelPerFormat()) {
//         const CPxImage src = pxtest::RandomImage(model, 37, 23, 5);
//         ... run the operator and its oracle ...
//         EXPECT_TRUE(pxtest::SameImage(fast, oracle));
//     }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"

namespace pxtest {

// One model for each of the twelve data formats, for loops over "every accepted format".
inline const std::vector<PXT_ColorModel>& OneModelPerFormat() {
    static const std::vector<PXT_ColorModel> models = {
        PXCM_GRAY8,   PXCM_RGB24,   PXCM_RGBA32,  PXCM_GRAY16,   PXCM_RGB48,    PXCM_RGBA64,
        PXCM_INT32,   PXCM_INT64,   PXCM_FLOAT32, PXCM_FLOAT96, PXCM_FLOAT128, PXCM_DOUBLE64};
    return models;
}

// Every colour model of the library, the packed 24- and 48-bit integers and the variants
// included.
inline const std::vector<PXT_ColorModel>& AllModels() {
    static const std::vector<PXT_ColorModel> models = {
        PXCM_INDEX8,        PXCM_GRAY8,       PXCM_HSI24,         PXCM_COLOR24_112,
        PXCM_COLOR24_113,   PXCM_RGB24,       PXCM_RGBA32,        PXCM_HSIA32,
        PXCM_GRAY10,        PXCM_GRAY12,      PXCM_GRAY16,        PXCM_COLOR48_311,
        PXCM_RGB48,         PXCM_RGBA64,      PXCM_COLOR64_351,   PXCM_INT24,
        PXCM_INT32,         PXCM_INT48,       PXCM_INT64,         PXCM_FLOAT32,
        PXCM_FLOAT96,       PXCM_FLOAT96_10531, PXCM_FLOAT128,    PXCM_FLOAT128_10541,
        PXCM_DOUBLE64};
    return models;
}

// Fills every pixel (not the row padding) with seeded random samples: integers uniformly over
// their bit depth (10 and 12 bits for PXCM_GRAY10 / PXCM_GRAY12), floating-point samples in
// -1000 .. 1000 with fractions (never NaN or infinite); an index image also gets a random
// palette.
inline void FillRandomSamples(CPxImage& img, unsigned seed) {
    std::mt19937_64 rng(seed);
    const PXT_ColorModel model = img.GetColorModel();
    const PXT_IDataFormat format = img.GetDataFormat();
    const bool isFloat = format == PXDF_32F || format == PXDF_32F_C3 || format == PXDF_32F_C4;
    const bool isDouble = format == PXDF_64F;
    const int bytes = img.GetByteCount();
    const int w = img.Width();
    auto randomReal = [&] { return double(int64_t(rng() % 2000001) - 1000000) / 1000.0; };
    for (int y = 0; y < img.Height(); ++y) {
        BYTE* row = img.GetLineData(y);
        if (isFloat) {
            float* f = reinterpret_cast<float*>(row);
            for (int i = 0; i < w * bytes / 4; ++i) f[i] = float(randomReal());
        } else if (isDouble) {
            double* d = reinterpret_cast<double*>(row);
            for (int i = 0; i < w; ++i) d[i] = randomReal();
        } else if (model == PXCM_GRAY10 || model == PXCM_GRAY12) {
            const unsigned top = model == PXCM_GRAY10 ? 1024u : 4096u;
            uint16_t* s = reinterpret_cast<uint16_t*>(row);
            for (int i = 0; i < w; ++i) s[i] = uint16_t(rng() % top);
        } else {
            for (int i = 0; i < w * bytes; ++i) row[i] = BYTE(rng());
        }
    }
    if (model == PXCM_INDEX8 && img.GetPalette()) {
        for (int i = 0; i < img.GetPaletteCount(); ++i) {
            RGBQUAD& q = img.GetPalette()[i];
            q.rgbBlue = BYTE(rng());
            q.rgbGreen = BYTE(rng());
            q.rgbRed = BYTE(rng());
        }
    }
}

// A new w x h image of the model filled by FillRandomSamples.
inline CPxImage RandomImage(PXT_ColorModel model, int w, int h, unsigned seed) {
    CPxImage img(model, w, h, 1);
    FillRandomSamples(img, seed);
    return img;
}

// Sample c of pixel (x, y) as T (the caller knows the format; no checks).
template <class T>
T Sample(const CPxImage& img, int x, int y, int c = 0) {
    T v;
    std::memcpy(&v, img.GetAt(x, y) + size_t(c) * sizeof(T), sizeof(T));
    return v;
}
template <class T>
void SetSample(CPxImage& img, int x, int y, int c, T v) {
    std::memcpy(img.GetAt(x, y) + size_t(c) * sizeof(T), &v, sizeof(T));
}

// The sample of the nearest pixel inside the image: the clamped-border oracle's read.
template <class T>
T ClampedSample(const CPxImage& img, int x, int y, int c = 0) {
    x = x < 0 ? 0 : (x >= img.Width() ? img.Width() - 1 : x);
    y = y < 0 ? 0 : (y >= img.Height() ? img.Height() - 1 : y);
    return Sample<T>(img, x, y, c);
}

namespace detail {
inline std::string HexBytes(const BYTE* p, int n) {
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}
}  // namespace detail

// Pixel (x, y) of a and b holds the same bytes; else a message naming the pixel, the first
// differing byte's channel and both pixels' bytes.
inline ::testing::AssertionResult SamePixelAt(const CPxImage& a, const CPxImage& b, int x, int y) {
    const int n = a.GetByteCount();
    const BYTE* pa = a.GetAt(x, y);
    const BYTE* pb = b.GetAt(x, y);
    if (std::memcmp(pa, pb, size_t(n)) == 0) return ::testing::AssertionSuccess();
    int k = 0;
    while (pa[k] == pb[k]) ++k;
    const int channelBytes = a.GetChannelByte() > 0 ? a.GetChannelByte() : n;
    return ::testing::AssertionFailure()
           << "first difference at pixel (" << x << ", " << y << ") channel " << k / channelBytes
           << ": [" << detail::HexBytes(pa, n) << "] vs [" << detail::HexBytes(pb, n) << "]";
}

// Same model and size, and the same bytes in every pixel (row padding not compared); else a
// message with the first difference in row order.
inline ::testing::AssertionResult SameImage(const CPxImage& a, const CPxImage& b) {
    if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
        a.Height() != b.Height()) {
        return ::testing::AssertionFailure()
               << "model/size " << a.GetColorModel() << " " << a.Width() << "x" << a.Height()
               << " vs " << b.GetColorModel() << " " << b.Width() << "x" << b.Height();
    }
    const size_t rowBytes = size_t(a.GetByteCount()) * size_t(a.Width());
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), rowBytes) == 0) continue;
        for (int x = 0; x < a.Width(); ++x) {
            ::testing::AssertionResult r = SamePixelAt(a, b, x, y);
            if (!r) return r;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pxtest
