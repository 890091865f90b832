// Neighbourhood addressing shared by every window operator (filters, rank filters, morphology,
// background correction, focus measures, block matching).
//
// A window of size n covers the offsets -floor(n/2) .. n-1-floor(n/2) in x and in y (3 -> -1..1,
// 4 -> -2..1). Neighbours outside the image are clamped to the nearest edge pixel. Two pieces
// keep that rule out of the hot loops:
//   - rows: ClampedRows gives the source row pointers of a window around row y, clamped once
//     per row, so a kernel indexes rows[k] for the offset lo + k;
//   - columns: SplitSpanByBorder cuts a span into the columns whose window lies inside the image
//     (the interior, clamping not needed) and the few border columns on either side; the kernel
//     is instantiated twice (clamped or not) and the interior version has no branch per tap.
//     PadRow makes a padded copy of a row where a kernel would rather read past the edges.
//
// Example, a 5 x 5 sum of an 8-bit image over one span [x0, x1) of row y:
//
//     const px::Window win = px::WindowOffsets(5);
//     const uint8_t* rows[px::kMaxWindowRows];
//     px::ClampedRows(src, y, win, rows);
//     px::SplitSpanByBorder(x0, x1, width, win, [&](int a, int b, auto interior) {
//         for (int x = a; x < b; ++x) {
//             int s = 0;
//             for (int k = 0; k < win.Size(); ++k)
//                 for (int dx = win.lo; dx <= win.hi; ++dx)
//                     s += rows[k][px::Column<decltype(interior)::value>(x + dx, width)];
//             out[x] = s;
//         }
//     });
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pxvision/image/PxImage.h"

namespace px {

// The inclusive offsets lo .. hi of a window.
struct Window {
    int lo = 0;
    int hi = 0;
    constexpr int Size() const { return hi - lo + 1; }
};

// The window of size n (n >= 1): -floor(n/2) .. n-1-floor(n/2).
constexpr Window WindowOffsets(int n) {
    return Window{-(n / 2), n - 1 - n / 2};
}
// A window of independent width and height, as rectangular kernels use.
struct Window2D {
    Window x;
    Window y;
};
constexpr Window2D WindowOffsets(int width, int height) {
    return Window2D{WindowOffsets(width), WindowOffsets(height)};
}

// The largest window height ClampedRows fills in a caller's fixed array; larger windows use
// ClampedRowsInto with a buffer of their own.
constexpr int kMaxWindowRows = 64;

// v clamped to 0 .. n-1 (n >= 1).
constexpr int ClampIndex(int v, int n) {
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// The column to read for image column x in a clamped (Clamp) or interior (no clamping) part.
template <bool Interior>
constexpr int Column(int x, int width) {
    if constexpr (Interior) {
        return x;
    } else {
        return ClampIndex(x, width);
    }
}

// rows[k] := row clamp(y + win.lo + k) of image as const T*, for k = 0 .. win.Size()-1.
// rows must hold win.Size() pointers.
template <class T>
void ClampedRowsInto(const CPxImage& image, int y, Window win, const T** rows) {
    const int h = image.Height();
    for (int k = 0, dy = win.lo; dy <= win.hi; ++k, ++dy)
        rows[k] = reinterpret_cast<const T*>(image.GetLineData(ClampIndex(y + dy, h)));
}
// The same into an array of kMaxWindowRows; false (nothing written) for a taller window.
template <class T>
bool ClampedRows(const CPxImage& image, int y, Window win, const T* (&rows)[kMaxWindowRows]) {
    if (win.Size() > kMaxWindowRows) return false;
    ClampedRowsInto(image, y, win, rows);
    return true;
}

// Splits the span [x0, x1) of a row of `width` columns by the window's reach: calls
// part(a, b, std::false_type{}) for the columns whose window leaves the image (needing clamped
// reads) and part(a, b, std::true_type{}) for the interior, left to right, each non-empty part
// once. With a window wider than the image everything is border.
template <class Part>
void SplitSpanByBorder(int x0, int x1, int width, Window win, Part&& part) {
    if (x1 <= x0) return;
    // Interior: x + lo >= 0 and x + hi <= width - 1.
    const int inLo = std::max(x0, -win.lo);
    const int inHi = std::min(x1, width - win.hi);
    if (inLo >= inHi) {
        part(x0, x1, std::false_type{});
        return;
    }
    if (x0 < inLo) part(x0, inLo, std::false_type{});
    part(inLo, inHi, std::true_type{});
    if (inHi < x1) part(inHi, x1, std::false_type{});
}

// A padded copy of one row: out[(i - win.lo) * channels + c] := row[clamp(i) * channels + c] for
// i = win.lo .. width - 1 + win.hi, so that (out - win.lo * channels) is indexed by image column
// like the row itself and every tap of the window is in range. out must hold
// (width + win.hi - win.lo) * channels samples. Returns the pointer to column 0 inside out.
template <class T>
T* PadRow(const T* row, int width, int channels, Window win, T* out) {
    const int left = std::max(0, -win.lo);
    const int right = std::max(0, win.hi);
    T* zero = out + static_cast<ptrdiff_t>(left) * channels;
    for (int i = 0; i < left; ++i)
        std::memcpy(out + static_cast<ptrdiff_t>(i) * channels, row, sizeof(T) * channels);
    std::memcpy(zero, row, sizeof(T) * static_cast<size_t>(width) * channels);
    const T* last = row + static_cast<ptrdiff_t>(width - 1) * channels;
    for (int i = 0; i < right; ++i)
        std::memcpy(zero + static_cast<ptrdiff_t>(width + i) * channels, last, sizeof(T) * channels);
    return zero;
}

}  // namespace px
