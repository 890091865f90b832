#include <gtest/gtest.h>

#include <vector>

#include "pxvision/geometry/PxRgnUtil.h"
#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxRgn.h"

namespace {

CRect Box(const CRgn& r) {
    CRect b;
    r.GetRgnBox(b);
    return b;
}

int Area(const CRgn& r) {
    int a = 0;
    for (const RECT& q : r.GetRects()) a += (q.right - q.left) * (q.bottom - q.top);
    return a;
}

TEST(PxRgnUtil, ResizeAroundCentreOrTopLeft) {
    CRgn src, dst;
    src.CreateRectRgn(10, 10, 20, 20);
    EXPECT_EQ(PXF_ResizeRgn(dst, src, 2.f, 2.f, 1), 1);
    EXPECT_EQ(Box(dst), CRect(5, 5, 25, 25));
    EXPECT_EQ(PXF_ResizeRgn(dst, src, 2.f, 2.f, 0), 1);
    EXPECT_EQ(Box(dst), CRect(10, 10, 30, 30));
    EXPECT_EQ(Area(dst), 400);
    // Source and destination may be the same region.
    EXPECT_EQ(PXF_ResizeRgn(src, src, 0.5f, 1.f, 0), 1);
    EXPECT_EQ(Box(src), CRect(10, 10, 15, 20));
    // Edges near the end of the integer range: centres and moves do not overflow, and a mirror
    // that must travel more than an int in one go still lands on the source's corner.
    CRgn far;
    far.CreateRectRgn(2000000000, 0, 2000000010, 10);
    EXPECT_EQ(PXF_ResizeRgn(dst, far, 1.f, 1.f, 1), 1);
    EXPECT_EQ(Box(dst), CRect(2000000000, 0, 2000000010, 10));
    EXPECT_EQ(PXF_ResizeRgn(dst, far, -1.f, 1.f, 0), 1);
    EXPECT_EQ(Box(dst), CRect(2000000000, 0, 2000000010, 10));
    CRgn none;
    dst.CreateRectRgn(1, 1, 2, 2);
    EXPECT_EQ(PXF_ResizeRgn(dst, none, 2.f, 2.f, 1), 0);
    EXPECT_EQ(Box(dst), CRect(1, 1, 2, 2));
}

TEST(PxRgnUtil, FrameOfSquareIsItsBorder) {
    CRgn src, frame, expected, inner;
    src.CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(PXF_GetFrameRgn(frame, src, 1, 1), 1);
    expected.CreateRectRgn(0, 0, 5, 5);
    inner.CreateRectRgn(1, 1, 4, 4);
    expected.CombineRgn(&expected, &inner, RGN_DIFF);
    EXPECT_TRUE(frame.EqualRgn(&expected));
    EXPECT_EQ(Area(frame), 16);
    // Vertical distance 2 only: the two top and two bottom rows.
    PXF_GetFrameRgn(frame, src, 2, 0);
    EXPECT_EQ(Area(frame), 20);
    EXPECT_FALSE(frame.PtInRegion(2, 2));
}

TEST(PxRgnUtil, InflateAndDeflateByMargins) {
    CRgn r;
    r.CreateRectRgn(10, 10, 20, 20);
    EXPECT_EQ(PXF_InflateRgn(r, 1, 2, 3, 4), 1);  // left, top, right, bottom
    EXPECT_EQ(Box(r), CRect(9, 8, 23, 24));
    EXPECT_EQ(Area(r), 10 * 10 + 1 * 10 + 2 * 10 + 3 * 10 + 4 * 10);  // a cross: no corners
    r.CreateRectRgn(10, 10, 20, 20);
    EXPECT_EQ(PXF_DeflateRgn(r, 1, 2, 3, 4), 1);
    EXPECT_EQ(Box(r), CRect(11, 12, 17, 16));
    EXPECT_EQ(r.GetRectCount(), 1);
}

TEST(PxRgnUtil, FillPaintsEveryRectangle) {
    CDC dc;
    ASSERT_TRUE(dc.CreateSurface(8, 8));
    CBrush brush(RGB(255, 0, 0));
    CRgn r, second;
    r.CreateRectRgn(1, 1, 3, 3);
    second.CreateRectRgn(5, 4, 7, 8);
    r.CombineRgn(&r, &second, RGN_OR);
    EXPECT_EQ(PXF_FillRgn(&dc, &r, &brush), 1);
    int painted = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = r.PtInRegion(x, y) != 0;
            EXPECT_EQ(dc.GetPixel(x, y), in ? RGB(255, 0, 0) : 0u) << x << "," << y;
            painted += in;
        }
    EXPECT_EQ(painted, 4 + 8);
    EXPECT_EQ(PXF_FillRgn(nullptr, &r, &brush), 0);
}

TEST(PxRgnUtil, SerialisationRoundTrips) {
    CRgn r, a, b;
    r.CreateRectRgn(0, 0, 10, 10);
    a.CreateRectRgn(3, 3, 6, 6);
    b.CreateRectRgn(8, 12, 15, 20);
    r.CombineRgn(&r, &a, RGN_DIFF);
    r.CombineRgn(&r, &b, RGN_OR);
    CPxRgnUtil u(r);
    const int n = u.GetRegionDataCount();
    ASSERT_EQ(n, 32 + 16 * r.GetRectCount());
    std::vector<unsigned char> bytes(static_cast<size_t>(n) + 1);
    EXPECT_EQ(u.GetRegionData(bytes.data(), n - 1), 0);  // too small
    // An odd offset: the buffer need not be aligned.
    ASSERT_EQ(u.GetRegionData(bytes.data() + 1, n), n);

    CRgn restored;
    restored.CreateRectRgn(50, 50, 60, 60);
    CPxRgnUtil v;
    v.SetRgn(restored);
    EXPECT_NE(v.CreateFromData(bytes.data() + 1, n), 0);
    EXPECT_TRUE(restored.EqualRgn(&r));

    // A count that claims more rectangles than the bytes hold is refused; the region stays.
    EXPECT_EQ(v.CreateFromData(bytes.data() + 1, n - 16), 0);
    EXPECT_TRUE(restored.EqualRgn(&r));
    EXPECT_EQ(CPxRgnUtil().GetRegionDataCount(), 0);

    CRgn scaled;
    EXPECT_EQ(u.Resize(scaled, 1.f, 1.f, 1), 1);
    EXPECT_TRUE(scaled.EqualRgn(&r));
}

}  // namespace
