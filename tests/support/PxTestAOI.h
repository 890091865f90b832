// Areas of interest for operator tests: builders for each kind of area (the whole image, a
// rectangle, a region with several spans per row, a mask, the empty area), the area as a
// per-pixel map, and the loop over its pixels for per-pixel oracles.
//
//     for (pxtest::AOIShape shape : pxtest::AllAOIShapes()) {
//         SCOPED_TRACE(pxtest::AOIShapeName(shape));
//         CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 1);
//         pxtest::SetAOIShape(img, shape);
//         const CPxImage before = img;
//         ... operator in place ...
//         const std::vector<uint8_t> inside = pxtest::AOIMap(img);
//         EXPECT_TRUE(pxtest::UnchangedOutside(before, img, inside));
//         pxtest::ForEachAOIPixel(img, [&](int x, int y) { ... oracle ... });
//     }
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxRgn.h"

namespace pxtest {

enum class AOIShape { kWhole, kRect, kRegion, kMask, kEmpty };

inline const std::vector<AOIShape>& AllAOIShapes() {
    static const std::vector<AOIShape> shapes = {AOIShape::kWhole, AOIShape::kRect,
                                                 AOIShape::kRegion, AOIShape::kMask,
                                                 AOIShape::kEmpty};
    return shapes;
}

inline const char* AOIShapeName(AOIShape shape) {
    switch (shape) {
        case AOIShape::kWhole:
            return "whole image";
        case AOIShape::kRect:
            return "rectangle";
        case AOIShape::kRegion:
            return "region";
        case AOIShape::kMask:
            return "mask";
        case AOIShape::kEmpty:
            return "empty";
    }
    return "?";
}

// The union of two rectangles and a polygonal disc, for a w x h image: several spans in some
// rows, rows with none, and parts reaching past the image's right and bottom edges.
inline void MakeTestRegion(CRgn& out, int w, int h) {
    CRgn a, b, disc, ab;
    a.CreateRectRgn(1, 1, w / 3 + 1, h / 2);
    b.CreateRectRgn(w / 2, h / 4, w + 5, h / 4 + 3);
    POINT pts[24];
    const double cx = 0.6 * w, cy = 0.7 * h, r = 0.3 * (w < h ? w : h) + 1;
    for (int k = 0; k < 24; ++k) {
        pts[k].x = LONG(std::lround(cx + r * std::cos(k * 0.2617993877991494)));
        pts[k].y = LONG(std::lround(cy + r * std::sin(k * 0.2617993877991494)));
    }
    disc.CreatePolygonRgn(pts, 24, WINDING);
    ab.CreateRectRgn(0, 0, 0, 0);
    ab.CombineRgn(&a, &b, RGN_OR);
    out.CreateRectRgn(0, 0, 0, 0);
    out.CombineRgn(&ab, &disc, RGN_OR);
}

// A mask of img's size with a checkered, irregular pattern of 255 and 0 (isolated pixels and
// runs of all lengths) from seed.
inline CPxBImage MakeTestMask(int w, int h, unsigned seed) {
    CPxBImage mask;
    mask.Create(w, h, 1);
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const bool in = ((x / 3 + y / 2) % 3 != 0) && (s >> 29) != 0;
            mask.GetLineData(y)[x] = in ? 255 : 0;
        }
    }
    mask.GetLineData(0)[0] = 255;  // never an empty mask
    return mask;
}

// Builders: each sets the area of interest of img.
inline void SetAOIToRect(CPxImage& img, CRect rect) {
    img.GetImageInfo().SetAOIRect(rect);
}
inline void SetAOIToRegion(CPxImage& img, CRgn& rgn) {
    img.GetImageInfo().SetAOIRgn(&rgn);
}
inline void SetAOIToMask(CPxImage& img, CPxBImage& mask) {
    img.GetImageInfo().SetAOIImage(mask);
}
// An explicit area with no pixel.
inline void SetAOIToEmpty(CPxImage& img) {
    CRgn none;
    none.CreateRectRgn(0, 0, 0, 0);
    img.GetImageInfo().SetAOIRgn(&none);
}

// The area of the given shape on img (the rectangle and region scaled to its size).
inline void SetAOIShape(CPxImage& img, AOIShape shape, unsigned seed = 1) {
    const int w = img.Width(), h = img.Height();
    switch (shape) {
        case AOIShape::kWhole:
            img.GetImageInfo().InitAOI();
            return;
        case AOIShape::kRect:
            SetAOIToRect(img, CRect(w / 5, h / 4, w - w / 6, h - 1));
            return;
        case AOIShape::kRegion: {
            CRgn rgn;
            MakeTestRegion(rgn, w, h);
            SetAOIToRegion(img, rgn);
            return;
        }
        case AOIShape::kMask: {
            CPxBImage mask = MakeTestMask(w, h, seed);
            SetAOIToMask(img, mask);
            return;
        }
        case AOIShape::kEmpty:
            SetAOIToEmpty(img);
            return;
    }
}

// The area of img as one byte per pixel (row-major, w * h): 1 inside, 0 outside; computed from
// the region by a point test per pixel, independent of the library's masks and spans.
inline std::vector<uint8_t> AOIMap(const CPxImage& img) {
    const int w = img.Width(), h = img.Height();
    std::vector<uint8_t> map(size_t(w) * size_t(h), 0);
    const CPxImageInfo& info = img.GetImageInfo();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = !info.CheckAOI() || info.GetAOIRgn()->PtInRegion(x, y);
            map[size_t(y) * size_t(w) + size_t(x)] = in ? 1 : 0;
        }
    }
    return map;
}

// Calls f(x, y) for every pixel of img's area, row by row, left to right.
template <class F>
void ForEachAOIPixel(const CPxImage& img, F&& f) {
    const std::vector<uint8_t> map = AOIMap(img);
    const int w = img.Width();
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < w; ++x)
            if (map[size_t(y) * size_t(w) + size_t(x)]) f(x, y);
}

// Every pixel outside `inside` (an AOIMap) holds the same bytes in before and after.
inline ::testing::AssertionResult UnchangedOutside(const CPxImage& before, const CPxImage& after,
                                                   const std::vector<uint8_t>& inside) {
    const int w = before.Width();
    const size_t n = size_t(before.GetByteCount());
    for (int y = 0; y < before.Height(); ++y) {
        for (int x = 0; x < w; ++x) {
            if (inside[size_t(y) * size_t(w) + size_t(x)]) continue;
            if (std::memcmp(before.GetAt(x, y), after.GetAt(x, y), n) != 0)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") outside the area changed";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pxtest
