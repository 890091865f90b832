// Pixel-moving helpers shared by the sources of CPxImageUtil and CPxImageTransform (not part of
// the public interface): fixed-size pixel copies chosen once per call by the pixel size, so the
// inner loops copy with a constant-size memcpy the compiler turns into plain moves.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "pxvision/image/PxImage.h"

namespace px {
namespace detail {

// Calls f(std::integral_constant<size_t, N>) for the common pixel sizes, or f(size_t n) for any
// other size; the functor must accept both (a generic lambda taking `auto n` and using
// `size_t(n)` does).
template <class F>
void WithPixelSize(size_t n, F&& f) {
    switch (n) {
        case 1:
            f(std::integral_constant<size_t, 1>{});
            return;
        case 2:
            f(std::integral_constant<size_t, 2>{});
            return;
        case 3:
            f(std::integral_constant<size_t, 3>{});
            return;
        case 4:
            f(std::integral_constant<size_t, 4>{});
            return;
        case 6:
            f(std::integral_constant<size_t, 6>{});
            return;
        case 8:
            f(std::integral_constant<size_t, 8>{});
            return;
        case 12:
            f(std::integral_constant<size_t, 12>{});
            return;
        case 16:
            f(std::integral_constant<size_t, 16>{});
            return;
        default:
            f(n);
            return;
    }
}

// Zeroes the row padding (the bytes past the last pixel of each row) of an image created
// without clearing whose pixels are all about to be written, so it is as fully defined as a
// cleared image would be.
inline void ZeroRowPadding(CPxImage& img) {
    const size_t used = size_t(img.Width()) * size_t(img.GetByteCount());
    const size_t stride = img.GetDataWidthBytes();
    for (int y = 0; y < img.Height() && used < stride; ++y)
        std::memset(img.GetLineData(y) + used, 0, stride - used);
}

// Copies a w x h block of src starting at (sx, sy) to dst at (dx, dy), clipped so that every
// read lies inside src and every write inside dst. Both images must have `bytes`-byte pixels.
inline void CopyBlockClipped(CPxImage& dst, long long dx, long long dy, const CPxImage& src,
                             long long sx, long long sy, long long w, long long h, size_t bytes) {
    long long x0 = 0, y0 = 0, x1 = w, y1 = h;  // block coordinates, 64-bit against overflow
    auto clip = [](long long& lo, long long& hi, long long origin, long long limit) {
        if (origin + lo < 0) lo = -origin;
        if (origin + hi > limit) hi = limit - origin;
    };
    clip(x0, x1, sx, src.Width());
    clip(x0, x1, dx, dst.Width());
    clip(y0, y1, sy, src.Height());
    clip(y0, y1, dy, dst.Height());
    if (x0 >= x1 || y0 >= y1) return;
    const size_t n = size_t(x1 - x0) * bytes;
    for (long long y = y0; y < y1; ++y) {
        const BYTE* s = src.GetLineData(int(sy + y)) + size_t(sx + x0) * bytes;
        BYTE* d = dst.GetLineData(int(dy + y)) + size_t(dx + x0) * bytes;
        std::memmove(d, s, n);
    }
}

// For an operation whose target is the bound image itself: runs op on a utility bound to a
// copy of the image, so the source is not destroyed by re-creating the target before it is
// read. op(CPxImageUtil&) gives the result.
template <class Util, class Op>
int OnOwnCopy(const Util& util, const CPxImage& image, Op&& op) {
    const CPxImage copy(image);
    Util other(util);
    other.SetImage(const_cast<CPxImage*>(&copy));
    return op(other);
}

}  // namespace detail
}  // namespace px
