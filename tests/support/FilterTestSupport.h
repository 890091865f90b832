// Helpers of the filter tests (random images come from PxTestImages.h): the three kinds of
// area of interest, a counting document for refresh calls, and sample access by
// format for per-pixel oracles.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>

#include "pxvision/frame/PxIPBase.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxRgn.h"
#include "pxvision/platform/PxWindow.h"
#include "tests/image/ImageUtilTestHelpers.h"
#include "tests/support/PxTestImages.h"

namespace pxtest {

// The kinds of area of interest an operator meets.
enum class AreaKind { kWhole, kRect, kRegion, kMask };

inline const char* AreaName(AreaKind k) {
    switch (k) {
        case AreaKind::kWhole: return "whole";
        case AreaKind::kRect: return "rect";
        case AreaKind::kRegion: return "region";
        default: return "mask";
    }
}

// Gives the image an area of the kind (before binding): a rectangle touching the left edge, a
// region of two overlapping rectangles and a triangle, or nothing (whole; the mask kind is set
// on the operator with ApplyMaskArea after binding).
inline void SetArea(CPxImage& img, AreaKind kind) {
    const int w = img.Width(), h = img.Height();
    if (kind == AreaKind::kRect) {
        CRect r(0, h / 4, w * 2 / 3, h - 1);
        img.GetImageInfo().SetAOIRect(r);
    } else if (kind == AreaKind::kRegion) {
        CRgn a, b, tri, u;
        a.CreateRectRgn(1, 0, w / 2, h / 2);
        b.CreateRectRgn(w / 3, h / 3, w, h * 3 / 4);
        POINT pts[3] = {{0, h}, {w / 2, h / 2}, {w, h}};
        tri.CreatePolygonRgn(pts, 3, 1);
        u.CreateRectRgn(0, 0, 0, 0);
        u.CombineRgn(&a, &b, RGN_OR);
        u.CombineRgn(&u, &tri, RGN_OR);
        img.GetImageInfo().SetAOIRgn(&u);
    }
}

// For AreaKind::kMask: a random scatter of mask bytes over the whole image, set on the operator.
inline void ApplyMaskArea(CPxIPBase& op, int w, int h, unsigned seed) {
    CPxBImage mask;
    mask.Create(w, h, 1);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask.SetAt(x, y, (rng() % 3) ? 255 : 0);
    op.SetAOI(&mask);
}

// A document that counts its refresh calls (from any thread).
class CountingDocument : public CDocument {
public:
    void UpdateAllViews(CView*, LPARAM = 0, CObject* = nullptr) override { ++calls; }
    std::atomic<int> calls{0};
};

// Channel ch of pixel (x, y) read by the image's format: unsigned integers as int64, floats as
// double (returned through the double overload).
inline int64_t SampleInt(const CPxImage& img, int x, int y, int ch) {
    const int bytes = img.GetByteCount() / img.GetChannelCount();
    const BYTE* p = img.GetAt(x, y) + ch * bytes;
    uint64_t v = 0;
    std::memcpy(&v, p, size_t(bytes));  // little-endian
    return int64_t(v);
}
inline double SampleReal(const CPxImage& img, int x, int y, int ch) {
    const BYTE* p = img.GetAt(x, y);
    if (img.GetDataFormat() == PXDF_64F) return reinterpret_cast<const double*>(p)[ch];
    return reinterpret_cast<const float*>(p)[ch];
}

}  // namespace pxtest
