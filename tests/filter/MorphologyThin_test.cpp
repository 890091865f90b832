// CPxIPMorphology thinning: the worked cases (a 5-pixel bar becomes a one-pixel line, the
// framed border, the stop after an empty first sub-pass) and a literal transcription of the
// rules, with a marker image, on random binary images and areas that touch the border or not.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pxvision/filter/PxMorphology.h"
#include "tests/support/PxTestImages.h"

namespace {

// The rules as written: marker image, B and A counted per pixel, deletion after each sub-pass.
CPxImage PlainThin(const CPxImage& src, CRect r) {
    CPxImage d(src);
    const int w = d.Width(), h = d.Height();
    if (r.IsRectEmpty()) return d;
    auto zero = [&](int x, int y) { d.GetLineData(y)[x] = 0; };
    if (r.left == 0) {
        for (int y = 0; y < h; ++y) zero(0, y);
        r.left = 1;
    }
    if (r.right == w) {
        for (int y = 0; y < h; ++y) zero(w - 1, y);
        r.right = w - 1;
    }
    if (r.top == 0) {
        for (int x = 0; x < w; ++x) zero(x, 0);
        r.top = 1;
    }
    if (r.bottom == h) {
        for (int x = 0; x < w; ++x) zero(x, h - 1);
        r.bottom = h - 1;
    }
    auto on = [&](int x, int y) { return d.GetLineData(y)[x] != 0 ? 1 : 0; };
    CPxImage marker(PXCM_GRAY8, w, h, 1);
    for (;;) {
        for (int pass = 0; pass < 2; ++pass) {
            int marked = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    if (!on(x, y)) continue;
                    const int p[10] = {0,
                                       0,
                                       on(x, y - 1),
                                       on(x + 1, y - 1),
                                       on(x + 1, y),
                                       on(x + 1, y + 1),
                                       on(x, y + 1),
                                       on(x - 1, y + 1),
                                       on(x - 1, y),
                                       on(x - 1, y - 1)};
                    int b = 0, a = 0;
                    for (int k = 2; k <= 9; ++k) {
                        b += p[k];
                        a += (p[k] == 0 && p[k == 9 ? 2 : k + 1] == 1) ? 1 : 0;
                    }
                    const bool products =
                        pass == 0 ? (p[2] * p[4] * p[8] == 0 && p[2] * p[6] * p[8] == 0)
                                  : (p[2] * p[4] * p[6] == 0 && p[4] * p[6] * p[8] == 0);
                    if (b >= 2 && b <= 6 && a == 1 && products) {
                        marker.GetLineData(y)[x] = 1;
                        ++marked;
                    }
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (marker.GetLineData(y)[x]) {
                        marker.GetLineData(y)[x] = 0;
                        zero(x, y);
                    }
            if (pass == 0 && marked == 0) return d;
        }
    }
}

CPxImage Thin(const CPxImage& src, int* status = nullptr) {
    CPxImage s(src), d;
    CPxIPMorphology op(d, s);
    const int r = op.Thining_ZhangSuen();
    if (status) *status = r;
    return d;
}

TEST(MorphologyThin, FiveThickBarBecomesALine) {
    CPxImage bar(PXCM_GRAY8, 30, 15, 1);
    for (int y = 5; y < 10; ++y) std::memset(bar.GetLineData(y) + 3, 255, 24);
    int status = 0;
    const CPxImage t = Thin(bar, &status);
    EXPECT_EQ(status, 1);
    int count = 0;
    for (int x = 0; x < 30; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 15; ++y) inColumn += t.GetLineData(y)[x] ? 1 : 0;
        EXPECT_LE(inColumn, 1) << "column " << x;
        count += inColumn;
    }
    EXPECT_GE(count, 15);
    // One pixel thick means also: every line pixel has one or two 8-neighbours on the line.
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 29; ++x) {
            if (!t.GetLineData(y)[x]) continue;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && t.GetLineData(y + dy)[x + dx];
            EXPECT_TRUE(n == 1 || n == 2) << x << ", " << y;
        }
    EXPECT_TRUE(pxtest::SameImage(t, PlainThin(bar, bar.GetRect())));
}

TEST(MorphologyThin, StopsWhenTheFirstSubPassFindsNothing) {
    // A block whose north and west edges lie outside the area: inside it, no pixel meets the
    // first sub-pass's rule, while the second would delete its east column. Nothing changes.
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    for (int y = 1; y <= 6; ++y) std::memset(img.GetLineData(y) + 1, 255, 6);
    CRect area(2, 2, 7, 6);
    img.GetImageInfo().SetAOIRect(area);
    EXPECT_TRUE(pxtest::SameImage(Thin(img), img));
}

TEST(MorphologyThin, MatchesTheRulesOnRandomBinaryImages) {
    std::mt19937 rng(17);
    for (int k = 0; k < 24; ++k) {
        const int w = 3 + int(rng() % 40), h = 3 + int(rng() % 30);
        CPxImage img(PXCM_GRAY8, w, h, 1);
        // Blobs of random non-zero values (surviving pixels keep them).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.GetLineData(y)[x] =
                    ((x / 4 + y / 3 + k) % 3 != 0 && rng() % 8) ? BYTE(1 + rng() % 255) : 0;
        CRect area = img.GetRect();
        if (k % 3 == 1) area = CRect(1 + k % 2, 2, w - 1, h - int(k % 2));
        if (k % 3 == 2) area = CRect(0, 1, w / 2 + 1, h);
        img.GetImageInfo().SetAOIRect(area);
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " area " << area.left << ","
                                          << area.top << "," << area.right << "," << area.bottom);
        img.GetImageInfo().SetRowPos(-5);
        int status = 0;
        const CPxImage t = Thin(img, &status);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(pxtest::SameImage(t, PlainThin(img, img.GetImageInfo().GetAOIRect())));
        if (area == img.GetRect()) {  // the one-pixel frame is 0 when the area touches it
            for (int x = 0; x < w; ++x) EXPECT_EQ(t.GetLineData(0)[x] | t.GetLineData(h - 1)[x], 0);
            for (int y = 0; y < h; ++y) EXPECT_EQ(t.GetLineData(y)[0] | t.GetLineData(y)[w - 1], 0);
        }
    }
}

TEST(MorphologyThin, RefusalsAndNoProgress) {
    CPxImage rgb = pxtest::RandomImage(PXCM_RGB24, 8, 8, 2);
    CPxImage dst(PXCM_RGB24, 8, 8, 1);
    const CPxImage before(dst);
    CPxIPMorphology op(dst, rgb);
    EXPECT_EQ(op.Thining_ZhangSuen(), 0);
    EXPECT_EQ(op.Thining(), 0);
    EXPECT_TRUE(pxtest::SameImage(dst, before));
    CPxIPMorphology unbound;
    EXPECT_EQ(unbound.Thining(), 0);
    // In place, and with an empty area only the copy is made; the progress fields stay.
    CPxImage grey = pxtest::RandomImage(PXCM_GRAY8, 9, 7, 3);
    const CPxImage original(grey);
    grey.GetImageInfo().SetRowPos(-2);
    CPxIPMorphology inPlace;
    inPlace.SetSingleImage(grey);
    EXPECT_EQ(inPlace.Thining(), 1);
    EXPECT_TRUE(pxtest::SameImage(grey, PlainThin(original, original.GetRect())));
    EXPECT_EQ(grey.GetImageInfo().GetRowPos(), -2);
    CRgn none;
    none.CreateRectRgn(0, 0, 0, 0);
    CPxImage empty(original), out;
    empty.GetImageInfo().SetAOIRgn(&none);
    CPxIPMorphology e(out, empty);
    EXPECT_EQ(e.Thining(), 1);
    EXPECT_TRUE(pxtest::SameImage(out, original));
}

}  // namespace
