// The separable max/min kernels against the plain clamped window, for every window extent
// (direct, doubling and van Herk forms, the whole-rectangle and the one-row kernels, windows wider
// and taller than the image), 8- and 16-bit samples, one and several interleaved channels, and a
// sub-rectangle of the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pxvision/filter/PxRankKernels.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxTestThreads.h"

namespace {

// The plain window extremum of channel c at (x, y).
template <class T, bool IsMax>
T plainExtremum(const CPxImage& img, int x, int y, int c, int n) {
    const px::Window w = px::WindowOffsets(n);
    T best = pxtest::ClampedSample<T>(img, x + w.lo, y + w.lo, c);
    for (int dy = w.lo; dy <= w.hi; ++dy)
        for (int dx = w.lo; dx <= w.hi; ++dx) {
            const T v = pxtest::ClampedSample<T>(img, x + dx, y + dy, c);
            best = IsMax ? std::max(best, v) : std::min(best, v);
        }
    return best;
}

template <class T, int C, bool IsMax>
void checkRect(PXT_ColorModel model, int w, int h, const CRect& r, int n) {
    const CPxImage src = pxtest::RandomImage(model, w, h, unsigned(w * 131 + h * 7 + n));
    const int cols = r.right - r.left;
    std::vector<T> out(size_t(cols) * C * (r.bottom - r.top));
    using Op = std::conditional_t<IsMax, px::MaxOp, px::MinOp>;
    px::ClampedExtremumRect<Op, C, T>(src, r, n, out.data(), ptrdiff_t(cols) * C);
    // The one-row kernel gives the same rows.
    std::vector<T> row(size_t(cols) * C), work(size_t(5) * (cols + 2 * n) * C);
    for (int y = r.top; y < r.bottom; ++y) {
        px::ClampedExtremumRow<Op, C, T>(src, y, r.left, r.right, n, row.data(), work.data());
        ASSERT_TRUE(
            std::equal(row.begin(), row.end(), out.begin() + ptrdiff_t(y - r.top) * cols * C))
            << "row kernel, n " << n << " row " << y;
    }
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < C; ++c)
                ASSERT_EQ(out[(size_t(y - r.top) * cols + (x - r.left)) * C + c],
                          (plainExtremum<T, IsMax>(src, x, y, c, n)))
                    << "n " << n << " size " << w << "x" << h << " at " << x << "," << y << " c "
                    << c;
}

TEST(RankKernels, ClampedExtremumEqualsPlainWindow) {
    pxtest::SmallChunks split;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 12, 17, 40}) {
        for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {8, 9}, {33, 70}}) {
            const CRect whole(0, 0, w, h);
            checkRect<uint8_t, 1, true>(PXCM_GRAY8, w, h, whole, n);
            checkRect<uint8_t, 1, false>(PXCM_GRAY8, w, h, whole, n);
            checkRect<uint16_t, 1, true>(PXCM_GRAY16, w, h, whole, n);
            checkRect<uint8_t, 3, false>(PXCM_RGB24, w, h, whole, n);
            checkRect<uint8_t, 4, true>(PXCM_RGBA32, w, h, whole, n);
        }
        checkRect<uint8_t, 1, true>(PXCM_GRAY8, 33, 70, CRect(4, 9, 20, 67), n);
        checkRect<uint16_t, 1, false>(PXCM_GRAY16, 33, 70, CRect(0, 1, 1, 69), n);
    }
}

}  // namespace
