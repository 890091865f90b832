// CDC and CBrush: raster creation and read-back, clipped rectangle fills, region fills.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxRgn.h"

TEST(DCSurface, CreateReadBackAndRefusals) {
    CDC dc;
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    EXPECT_FALSE(dc.CreateSurface(-1, 4));
    EXPECT_FALSE(dc.CreateSurface(1 << 15, 1 << 14));  // 2^29 pixels
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);

    ASSERT_TRUE(dc.CreateSurface(5, 3));
    EXPECT_NE(dc.GetSafeHdc(), nullptr);
    EXPECT_EQ(dc.GetSize(), CSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(dc.GetPixel(x, y), 0u);
    // COLORREF layout 0x00BBGGRR; the high byte is not stored.
    EXPECT_EQ(dc.SetPixel(4, 2, 0xFF123456u), 0x00123456u);
    EXPECT_EQ(dc.GetPixel(4, 2), RGB(0x56, 0x34, 0x12));
    EXPECT_EQ(dc.GetRow(2)[4], 0x00123456u);
    EXPECT_EQ(dc.GetBits() + 2 * 5, dc.GetRow(2));
    EXPECT_EQ(dc.SetPixel(5, 0, 1), CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(-1, 0), CLR_INVALID);
    EXPECT_EQ(dc.GetRow(3), nullptr);
    EXPECT_EQ(dc.GetRow(-1), nullptr);

    // A refused re-creation keeps the raster.
    EXPECT_FALSE(dc.CreateSurface(2, -2));
    EXPECT_EQ(dc.GetPixel(4, 2), 0x00123456u);

    CDC moved(std::move(dc));
    EXPECT_EQ(moved.GetPixel(4, 2), 0x00123456u);
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);  // NOLINT: moved-from state is specified
    EXPECT_TRUE(moved.DeleteDC());
    EXPECT_FALSE(moved.DeleteDC());
    EXPECT_EQ(moved.GetWidth(), 0);

    ASSERT_TRUE(moved.CreateSurface(0, 7));
    const RECT all{-5, -5, 5, 5};
    moved.FillSolidRect(&all, 1);  // nothing to fill, nothing written
    EXPECT_EQ(moved.GetBits(), nullptr);
}

TEST(DCFill, RectanglesAreClippedToTheSurface) {
    struct Case {
        RECT r;
        int l, t, rr, b;  // expected filled area (empty when rr <= l)
    } const cases[] = {
        {{1, 1, 3, 2}, 1, 1, 3, 2},       // inside
        {{-4, -4, 2, 3}, 0, 0, 2, 3},     // over the top-left corner
        {{5, 3, 100, 100}, 5, 3, 8, 6},   // over the bottom-right corner
        {{-100, 2, 100, 3}, 0, 2, 8, 3},  // wider than the surface
        {{8, 0, 10, 6}, 0, 0, 0, 0},      // right of it
        {{2, 2, 2, 5}, 0, 0, 0, 0},       // zero width
        {{4, 4, 1, 1}, 0, 0, 0, 0},       // reversed
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0, 8, 6},
    };
    for (const Case& c : cases) {
        CDC dc;
        ASSERT_TRUE(dc.CreateSurface(8, 6));
        CBrush brush(RGB(10, 20, 30));
        dc.FillRect(&c.r, &brush);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool in = x >= c.l && x < c.rr && y >= c.t && y < c.b;
                ASSERT_EQ(dc.GetPixel(x, y), in ? RGB(10, 20, 30) : 0u)
                    << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom << " at "
                    << x << "," << y;
            }
    }
    // A brush that is not created paints nothing; a created one can be replaced and deleted.
    CDC dc;
    ASSERT_TRUE(dc.CreateSurface(4, 4));
    CBrush none;
    const RECT r{0, 0, 4, 4};
    dc.FillRect(&r, &none);
    dc.FillRect(&r, nullptr);
    EXPECT_EQ(dc.GetPixel(1, 1), 0u);
    EXPECT_EQ(none.GetSafeHandle(), nullptr);
    EXPECT_TRUE(none.CreateSolidBrush(0xAA000001u));
    EXPECT_EQ(none.GetColor(), 0x00000001u);
    dc.FillRect(&r, &none);
    EXPECT_EQ(dc.GetPixel(3, 3), 1u);
    EXPECT_TRUE(none.DeleteObject());
    EXPECT_FALSE(none.DeleteObject());
}

// Filling a region paints exactly its pixels inside the surface.
TEST(DCFill, RegionFillMatchesPointTest) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> c(-10, 40), len(1, 15);
    for (int iter = 0; iter < 50; ++iter) {
        CRgn rgn, piece;
        rgn.CreateRectRgn(0, 0, 0, 0);
        for (int k = 0; k < 8; ++k) {
            const int x = c(rng), y = c(rng);
            piece.CreateRectRgn(x, y, x + len(rng), y + len(rng));
            rgn.CombineRgn(&rgn, &piece, k % 3 ? RGN_OR : RGN_XOR);
        }
        CDC dc;
        ASSERT_TRUE(dc.CreateSurface(32, 24));
        const RECT all{0, 0, 32, 24};
        dc.FillSolidRect(&all, RGB(1, 2, 3));
        CBrush brush(RGB(200, 100, 50));
        ASSERT_TRUE(dc.FillRgn(&rgn, &brush));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(dc.GetPixel(x, y),
                          rgn.PtInRegion(x, y) ? RGB(200, 100, 50) : RGB(1, 2, 3))
                    << iter << ": " << x << "," << y;
    }
    CDC dc;
    ASSERT_TRUE(dc.CreateSurface(2, 2));
    CRgn none;
    CBrush brush(1);
    EXPECT_FALSE(dc.FillRgn(&none, &brush));
    EXPECT_FALSE(dc.FillRgn(nullptr, &brush));
}
