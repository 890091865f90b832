// CPxColorPicker: acceptance tables from one and several points, widening and narrowing, global
// and contiguous selection, and the refusals of bad points, images and models. The fills
// against a plain breadth-first fill and OpenCV: ColorPickerFill_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "ObjectTestSupport.h"
#include "pxvision/objects/PxColorPicker.h"
#include "pxvision/platform/PxDialog.h"
#include "pxvision/platform/PxThreadSupport.h"


namespace {

using objtest::CountSet;
using objtest::SameBytes;

// The accepted entries of a table.
std::set<int> Accepted(const unsigned char* table) {
    std::set<int> out;
    for (int v = 0; v < 256; ++v)
        if (table[v]) out.insert(v);
    return out;
}

// lo .. hi, wrapped round 256 when lo > hi (240 .. 4 is 240 .. 255 and 0 .. 4).
std::set<int> Span(int lo, int hi) {
    std::set<int> out;
    // The end is tested after the insert, so hi is included and Span(v, v) holds one value. Both
    // ends must lie in 0 .. 255, or the loop never meets hi.
    for (int v = lo;; v = (v + 1) & 255) {
        out.insert(v);
        if (v == hi) break;
    }
    return out;
}

// A one-colour image with some pixels set: every pixel of model gets fill, then the points.
struct Pixel {
    int x, y;
    std::vector<int> bytes;
};
// fill and each pixel's bytes are in memory order and need at least as many entries as the model
// has bytes. Pixels are written after the fill and so override it.
void Paint(CPxImage& img, PXT_ColorModel model, int w, int h, std::vector<int> fill,
           const std::vector<Pixel>& pixels = {}) {
    img.Create(model, w, h, 1);
    const int n = img.GetByteCount();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < n; ++b) img.GetAt(x, y)[b] = BYTE(fill[size_t(b)]);
    for (const Pixel& p : pixels)
        for (int b = 0; b < n; ++b) img.GetAt(p.x, p.y)[b] = BYTE(p.bytes[size_t(b)]);
}

}  // namespace

TEST(ColorPicker, TablesFromOnePixel) {
    struct Case {
        const char* what;
        PXT_ColorModel model;
        std::vector<int> bytes;  // memory order
        // Indexed by table, not by byte: in the RGB case tolerance 5 belongs to table 0 and so to
        // the last byte, 250, which gives 245 .. 255 after clamping. Tolerance 7 belongs to the
        // first byte, 10, and gives 3 .. 17.
        int tol[3];
        std::set<int> expected[3];
    };
    const std::set<int> all = Span(0, 255), none;
    // Hue is the last byte and wraps where the others clamp: 250 + 10 = 260 becomes 4. For hue 10
    // with tolerance 127 the ends are -117, which is 139, and 137, so only 138 is left out. One
    // more step of tolerance closes the circle.
    const Case cases[] = {
        {"grey 20 +/- 32", PXCM_GRAY8, {20}, {32, 32, 32}, {Span(0, 52), none, none}},
        {"grey 240 +/- 32", PXCM_GRAY8, {240}, {32, 32, 32}, {Span(208, 255), none, none}},
        {"grey, negative tolerance", PXCM_GRAY8, {99}, {-1, 0, 0}, {none, none, none}},
        {"RGB: red, green, blue", PXCM_RGB24, {10, 100, 250}, {5, 6, 7},
         {Span(245, 255), Span(94, 106), Span(3, 17)}},
        {"RGBA ignores alpha", PXCM_RGBA32, {1, 2, 3, 99}, {0, 0, 0}, {{3}, {2}, {1}}},
        {"hue 250 +/- 10 wraps", PXCM_HSI24, {128, 50, 250}, {10, 3, 3},
         {Span(240, 4), Span(47, 53), Span(125, 131)}},
        {"hue 3 +/- 5 wraps below 0", PXCM_HSIA32, {9, 9, 3, 0}, {5, 0, 0}, {Span(254, 8), {9}, {9}}},
        {"hue tolerance 127: all but the opposite hue", PXCM_HSI24, {0, 0, 10}, {127, 0, 0},
         {Span(139, 137), {0}, {0}}},
        {"hue tolerance 128 and more: every hue", PXCM_HSI24, {0, 0, 10}, {128, 0, 0}, {all, {0}, {0}}},
        {"hue, huge tolerance", PXCM_HSI24, {0, 0, 10}, {2147483647, 0, 0}, {all, {0}, {0}}},
        {"hue, negative tolerance", PXCM_HSI24, {0, 0, 10}, {-3, 0, 0}, {none, {0}, {0}}},
    };
    for (const Case& c : cases) {
        CPxImage img;
        Paint(img, c.model, 3, 3, c.bytes);
        CPxColorPicker picker;
        ASSERT_EQ(picker.Create(&img, 1, nullptr, 1), 1);
        // The tolerances are set before the pick, since the pick builds the tables from them.
        picker.SetTolerance(c.tol[0], c.tol[1], c.tol[2]);
        ASSERT_EQ(picker.SetSingleBound(CPoint(1, 1)), 1) << c.what;
        for (int t = 0; t < 3; ++t) EXPECT_EQ(Accepted(picker.GetBound(t)), c.expected[t]) << c.what << " table " << t;
    }
}

TEST(ColorPicker, TablesFromSeveralPoints) {
    // 3 x 3 sampling at the corner: only the four pixels inside are taken.
    struct Case {
        const char* what;
        PXT_ColorModel model;
        int multiMean;
        int tol;
        std::vector<std::vector<int>> corner;  // (0,0), (1,0), (0,1), (1,1)
        std::set<int> expected[3];
    };
    // A range runs from the smallest sample less the tolerance to the largest plus it: 10 - 2 = 8
    // to 41 + 2 = 43. A mean is rounded first: 102 / 4 = 25.5 gives 26, hence 24 .. 28. For hues
    // 250, 5, 250, 5 the 5 counts as 261, so the mean is 255.5, rounded to 256, which is hue 0; a
    // plain mean would land near 128, on the opposite side.
    const Case cases[] = {
        {"grey range", PXCM_GRAY8, 0, 2, {{10}, {20}, {31}, {41}}, {Span(8, 43), {}, {}}},
        {"grey mean 25.5 rounds up", PXCM_GRAY8, 1, 2, {{10}, {20}, {31}, {41}}, {Span(24, 28), {}, {}}},
        {"grey range clamped", PXCM_GRAY8, 0, 9, {{1}, {2}, {250}, {3}}, {Span(0, 255), {}, {}}},
        {"RGB range per channel", PXCM_RGB24, 0, 1,
         {{1, 2, 3}, {5, 6, 7}, {1, 2, 3}, {1, 2, 3}}, {Span(2, 8), Span(1, 7), Span(0, 6)}},
        {"RGB mean per channel", PXCM_RGB24, 1, 0,
         {{0, 10, 100}, {4, 10, 103}, {0, 10, 100}, {0, 11, 100}}, {{101}, {10}, {1}}},
        // Hues 250, 5, 250, 250 unwrapped round the first: one short arc across 0.
        {"hue range across 0", PXCM_HSI24, 0, 2,
         {{7, 7, 250}, {8, 7, 5}, {7, 7, 250}, {7, 7, 250}}, {Span(248, 7), Span(5, 9), Span(5, 10)}},
        {"hue mean across 0", PXCM_HSI24, 1, 1,
         {{7, 7, 250}, {7, 7, 5}, {7, 7, 250}, {7, 7, 5}}, {Span(255, 1), Span(6, 8), Span(6, 8)}},
    };
    for (const Case& c : cases) {
        CPxImage img;
        const int n = PXF_GetByteCount(c.model);
        // The rest of the image is 128, so a sample taken from beyond the four corner pixels would
        // shift the ranges and means expected above.
        Paint(img, c.model, 5, 5, std::vector<int>(size_t(n), 128),
              {{0, 0, c.corner[0]}, {1, 0, c.corner[1]}, {0, 1, c.corner[2]}, {1, 1, c.corner[3]}});
        CPxColorPicker picker;
        picker.Create(&img, 1, nullptr, 1);
        picker.SetSelPointType(MWSELPOINT_3X3);
        picker.SetUseMultiMean(c.multiMean);
        picker.SetTolerance(c.tol);
        ASSERT_EQ(picker.SetBound(CPoint(0, 0)), 1) << c.what;
        // A grey pick is judged by table 0 alone, the only one with expected entries here.
        const int tables = n == 1 ? 1 : 3;
        for (int t = 0; t < tables; ++t)
            EXPECT_EQ(Accepted(picker.GetBound(t)), c.expected[t]) << c.what << " table " << t;
    }
}

TEST(ColorPicker, RefusesWhatItCannotSample) {
    CPxImage grey;
    Paint(grey, PXCM_GRAY8, 4, 4, {50});
    CPxColorPicker picker;
    picker.Create(&grey, 1, nullptr, 1);
    CArray<CPoint, CPoint> points;
    EXPECT_EQ(picker.SetMultiBound(points), 0) << "no samples: no mean to take";
    points.Add(CPoint(-1, -1));
    // x = 4 is the first column past the right edge of this 4 x 4 image, so neither point of the
    // list gives a sample.
    points.Add(CPoint(4, 0));
    EXPECT_EQ(picker.SetMultiBound(points), 0) << "samples outside the image are not read";
    EXPECT_EQ(picker.SetSingleBound(CPoint(-1, -1)), 0);
    // The refused picks before this must have left the picker's table empty.
    EXPECT_EQ(Accepted(picker.GetBound(0)), std::set<int>());
    EXPECT_EQ(picker.SelectPoint(CPoint(-1, -1)), 0);
    EXPECT_EQ(picker.SelectGlobal(CPoint(4, 4)), 0);

    CPxImage deep;  // 16-bit grey is not a picker model
    deep.Create(PXCM_GRAY16, 4, 4, 1);
    CPxColorPicker other;
    // Create accepts the 16-bit image; the refusal comes only when a colour is picked from it.
    ASSERT_EQ(other.Create(&deep, 1, nullptr, 1), 1);
    EXPECT_EQ(other.SetSingleBound(CPoint(1, 1)), 0);
    EXPECT_EQ(other.SelectGlobal(CPoint(1, 1)), 0);
    EXPECT_EQ(other.SelectContiguous(CPoint(1, 1)), 0);
    // The result image exists even for a model that cannot be picked from, and the refused
    // selections have left it empty.
    EXPECT_EQ(CountSet(*other.GetObInfo()), 0);
}

TEST(ColorPicker, ChangeBoundsWidensAndNarrows) {
    unsigned char t[3][256] = {};
    t[0][100] = 1;
    // A run touching 0 here and a single entry at 255 below test both ends of the table, where
    // widening must stop and not wrap round.
    t[1][0] = t[1][1] = t[1][2] = t[1][3] = 1;
    t[2][255] = 1;
    CPxColorPicker picker;
    picker.ChangeBounds(2, t[0], t[1], t[2], 256);
    EXPECT_EQ(Accepted(t[0]), Span(98, 102));
    EXPECT_EQ(Accepted(t[1]), Span(0, 5));
    EXPECT_EQ(Accepted(t[2]), Span(253, 255));
    // Narrowing by 1 keeps an entry only if it and both its neighbours were accepted. So 98 .. 102
    // loses both ends, while 0 .. 5 loses only the 5.
    picker.ChangeBounds(-1, t[0], t[1], t[2], 256);
    EXPECT_EQ(Accepted(t[0]), Span(99, 101));
    EXPECT_EQ(Accepted(t[1]), Span(0, 4)) << "positions below 0 count as accepted";
    EXPECT_EQ(Accepted(t[2]), Span(254, 255)) << "positions above 255 count as accepted";
    // 99 .. 101 reaches only one step either side of 100, so no entry has five accepted neighbours
    // on each side and the table empties.
    picker.ChangeBounds(-5, t[0], t[1], t[2], 256);
    EXPECT_EQ(Accepted(t[0]), std::set<int>());
    // Widening grows from accepted entries only, so an empty table stays empty however large the
    // amount. The single entry set in t[1] below then spreads over all 256.
    picker.ChangeBounds(1000000, t[0], nullptr, nullptr, 256);  // reaches the whole table
    EXPECT_EQ(Accepted(t[0]), std::set<int>());
    t[1][7] = 1;
    picker.ChangeBounds(1000000, t[1], nullptr, nullptr, 256);
    EXPECT_EQ(Accepted(t[1]), Span(0, 255));

    // Null first table: the picker's own tables.
    CPxImage grey;
    Paint(grey, PXCM_GRAY8, 2, 2, {100});
    picker.Create(&grey, 1, nullptr, 1);
    unsigned char marked[256] = {};
    marked[100] = 255;  // any non-zero entry accepts
    picker.SetBounds(marked, marked, marked);
    CPxBImage result, visited;
    result.Create(2, 2, 1);
    visited.Create(2, 2, 1);
    ASSERT_EQ(picker.SelectContiguous(&result, &visited, CPoint(0, 0), NEIGHBOR_4, 255), 1);
    EXPECT_EQ(CountSet(result), 4);
    picker.SetTolerance(0);
    // With tolerance 0 the pick accepts 100 alone, replacing the tables given by SetBounds, and
    // widening by 3 makes that 97 .. 103.
    picker.SetSingleBound(CPoint(0, 0));
    picker.ChangeBounds(3, nullptr, nullptr, nullptr, 256);
    EXPECT_EQ(Accepted(picker.GetBound(0)), Span(97, 103));

    // A length below 256 rewrites only entries 0 .. length - 1, each from its old neighbours
    // anywhere in the table, also those at or past length.
    struct Short {
        const char* what;
        int amount;
        std::set<int> before, after;
    };
    std::set<int> allBut12 = Span(0, 255);
    allBut12.erase(12);
    // Narrowing by 2 round the gap at 12 would clear 10 .. 14, but with length 11 only entry 10 is
    // rewritten. So 10 goes, 12 was already out, and 11, 13 and 14 stay.
    std::set<int> narrowed = Span(0, 9);
    for (int v = 11; v < 256; ++v) narrowed.insert(v);
    narrowed.erase(12);
    // Widening 12 by 2 would reach 10 .. 14, but only entry 10 lies below length 11, so 11, 13 and
    // 14 are not set.
    const Short shorts[] = {
        {"widening reads past length", 2, {12}, {10, 12}},
        {"narrowing reads past length", -2, allBut12, narrowed},
    };
    for (const Short& c : shorts) {
        unsigned char table[256] = {};
        for (int v : c.before) table[v] = 1;
        picker.ChangeBounds(c.amount, table, nullptr, nullptr, 11);
        EXPECT_EQ(Accepted(table), c.after) << c.what;
    }
}

TEST(ColorPicker, ContiguousOnARampTakesOnlyTheConnectedEqualPixels) {
    // Columns x take the value x / 4; a lone pixel of the picked value further on.
    CPxImage ramp;
    ramp.Create(PXCM_GRAY8, 40, 6, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x) ramp.GetAt(x, y)[0] = BYTE(x / 4);
    // Column 30 would hold 7. The value 2 matches columns 8 .. 11 but has no connection to them,
    // so only a global selection may take it.
    ramp.GetAt(30, 3)[0] = 2;
    CPxColorPicker picker;
    picker.Create(&ramp, 1, nullptr, 1);
    ASSERT_EQ(picker.SelectPoint(CPoint(9, 2), 1, 0, NEIGHBOR_8), 1);
    // This reference is read again after Clear and the second selection, so the picker must keep
    // the same result object through both.
    const CPxBImage& r = *picker.GetObInfo();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(r.GetAt(x, y), x >= 8 && x < 12 ? 255 : 0) << x << "," << y;
    // Globally the lone pixel is taken too.
    picker.Clear();
    // The second argument picks the kind of selection: 1 above for contiguous, 0 here for global.
    // The count is four columns of six rows plus the lone pixel, 25.
    ASSERT_EQ(picker.SelectPoint(CPoint(9, 2), 0, 0, NEIGHBOR_8), 1);
    EXPECT_EQ(CountSet(r), 4 * 6 + 1);
}

TEST(ColorPicker, EveryContiguousSelectionStartsWithNothingVisited) {
    // Many selections from one picker (more than its visited mask has marks for) give the same
    // regions as the first ones did.
    CPxImage ramp;
    ramp.Create(PXCM_GRAY8, 30, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 30; ++x) ramp.GetAt(x, y)[0] = BYTE(x / 3 * 10);
    CPxColorPicker picker;
    picker.Create(&ramp, 1, nullptr, 1);
    picker.SetTolerance(10);
    CPxBImage first[2];
    for (int i = 0; i < 600; ++i) {
        // Selections add to the result, so without this the two alternating regions would pile up
        // and no longer equal the stored ones.
        picker.Clear();
        // Column 4 holds 10 and with tolerance 10 accepts 0 .. 20, which is columns 0 .. 8. Column
        // 25 holds 80 and takes columns 21 .. 29. The row changes from call to call but must not
        // change the region.
        ASSERT_EQ(picker.SelectContiguous(CPoint(i % 2 ? 4 : 25, i % 5)), 1);
        if (i < 2)
            first[i] = *picker.GetObInfo();
        else
            ASSERT_TRUE(SameBytes(*picker.GetObInfo(), first[i % 2])) << "selection " << i;
    }
    EXPECT_EQ(CountSet(first[1]), 9 * 5) << "columns 0 .. 8";
}

TEST(ColorPicker, DiagonalChainsNeedEightNeighbours) {
    // Four pixels touch only at their corners, and the fifth lies directly below the last of them.
    // From (1, 1) an edge-only fill cannot leave the seed, while eight neighbours reach all five.
    CPxImage img;
    Paint(img, PXCM_RGB24, 8, 8, {0, 0, 0},
          {{1, 1, {9, 9, 9}}, {2, 2, {9, 9, 9}}, {3, 3, {9, 9, 9}}, {4, 4, {9, 9, 9}}, {4, 5, {9, 9, 9}}});
    for (const PXT_IPNeighbor nb : {NEIGHBOR_4, NEIGHBOR_8}) {
        CPxColorPicker picker;
        picker.Create(&img, 1, nullptr, 1);
        picker.SetNeighbor(nb);
        picker.SetTolerance(0);
        ASSERT_EQ(picker.SelectContiguous(CPoint(1, 1)), 1);
        EXPECT_EQ(CountSet(*picker.GetObInfo()), nb == NEIGHBOR_4 ? 1 : 5);
    }
}

TEST(ColorPicker, GlobalSelectionsAccumulateStepTheBarAndDispatch) {
    int handled = -1, steps = -1, first = -1, second = -1, both = -1;
    // Posted messages and the handler belong to a thread, so a thread of its own keeps them away
    // from other tests. The counts are carried out in the outer variables and checked after the
    // join.
    std::thread([&] {
        CPxImage img;
        Paint(img, PXCM_GRAY8, 12, 10, {120}, {{1, 1, {50}}, {5, 7, {52}}, {9, 2, {200}}, {3, 8, {205}}});
        // The lower edge of a CRect is exclusive, so the area is rows 1 .. 8 and the pixel at (3,
        // 8) sits on its last row.
        CRect area(0, 1, 12, 9);  // 8 rows
        img.GetImageInfo().SetAOIRect(area);
        CProgressCtrl bar;
        bar.SetRange32(0, 1000);
        bar.SetStep(1);
        int seen = 0;
        px::SetThreadMessageHandler([&](const MSG&) { return LRESULT(++seen); });
        // 40 messages are more than the 16 rows worked through, so the handled count is set by the
        // rows and not by the queue running dry.
        for (int i = 0; i < 40; ++i) PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
        CPxColorPicker picker;
        picker.Create(&img, 0, nullptr, 1);
        picker.SetProgressCtrl(&bar);
        picker.SetTolerance(5);
        picker.SelectGlobal(CPoint(1, 1));
        first = CountSet(*picker.GetObInfo());
        // A second object value tells the two selections apart. Tolerance 5 round 50 takes 50 and
        // 52, and round 200 it takes 200 and 205.
        picker.SetObValue(7);
        picker.SelectGlobal(CPoint(9, 2));
        second = CountSet(*picker.GetObInfo(), 7);
        // Adds the pixels still holding the first value to those set to 7, so the total reaches 4
        // only if the second selection left the first one in place.
        both = CountSet(*picker.GetObInfo()) + second;
        handled = seen;
        steps = bar.GetPos();
        // The handler refers to the local variable seen, so it must be removed before that goes
        // out of scope.
        px::SetThreadMessageHandler(nullptr);
    }).join();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2) << "(3, 8) lies in the area, (9, 2) too";
    EXPECT_EQ(both, 4);
    // Two global selections over 8 rows each give 16.
    EXPECT_EQ(steps, 16) << "one step per row of the area";
    EXPECT_EQ(handled, 16) << "one message per row";
}

TEST(ColorPicker, PointListFillTakesEachPointsColour) {
    // Two grey plateaus; one call fills both from a point in each, each with its own tables.
    CPxImage img;
    img.Create(PXCM_GRAY8, 10, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) img.GetAt(x, y)[0] = x < 5 ? 40 : 160;
    CPxColorPicker picker;
    picker.Create(&img, 1, nullptr, 1);
    picker.SetTolerance(3);
    picker.SetSelPointType(MWSELPOINT_3X3);
    CPxBImage result, visited;
    result.Create(10, 4, 1);
    visited.Create(10, 4, 1);
    // The first and third points lie outside the image. They must be passed over without ending
    // the call, which still returns 1 and fills from the other two.
    CPoint points[] = {CPoint(-1, -1), CPoint(1, 1), CPoint(40, 2), CPoint(8, 2)};
    ASSERT_EQ(picker.SelectContiguous(&result, &visited, points, 4, 0, 0, 0, NEIGHBOR_4, 255), 1);
    // Both plateaus are 5 x 4 = 20 pixels, so 40 means that each point's colour was used and the
    // first fill was kept.
    EXPECT_EQ(CountSet(result), 40);
    EXPECT_EQ(picker.SelectContiguous(&result, &visited, nullptr, 2, 0, 0, 0, NEIGHBOR_4, 255), 0);
}

TEST(ColorPicker, RefusesBadResultsAndSeeds) {
    CPxImage img;
    Paint(img, PXCM_GRAY8, 6, 5, {10});
    CPxColorPicker picker;
    CPxBImage small, unmade;
    small.Create(5, 5, 1);
    EXPECT_EQ(picker.Create(&img, 1, &small, 1), 0) << "a result not of the source's size";
    EXPECT_EQ(picker.Create(&img, 1, &unmade, 1), 0) << "a result not created";
    EXPECT_EQ(picker.Create(nullptr, 1, nullptr, 1), 0);
    ASSERT_EQ(picker.Create(&img, 1, nullptr, 1), 1);
    CPxBImage* own = picker.GetObInfo();
    // A marker away from the default content, to show below whether Create cleared the result or
    // left it alone.
    own->SetAt(2, 2, 9);
    EXPECT_EQ(picker.Create(&img, 1, own, 0), 1) << "its own result is kept, not freed";
    EXPECT_EQ(picker.GetObInfo(), own);
    EXPECT_EQ(own->GetAt(2, 2), 9) << "not cleared when asked not to";
    // The fill overwrites the marker 9 too, so all 6 x 5 = 30 pixels count as set.
    ASSERT_EQ(picker.SelectContiguous(CPoint(0, 0)), 1);
    EXPECT_EQ(CountSet(*own), 30);

    CPxBImage result, visited;
    result.Create(6, 5, 1);
    visited.Create(6, 5, 1);
    EXPECT_EQ(picker.SelectContiguous(&result, &visited, CPoint(-1, -1), NEIGHBOR_4, 255), 0);
    EXPECT_EQ(picker.SelectContiguous(&result, &visited, CPoint(6, 0), NEIGHBOR_4, 255), 0);
    EXPECT_EQ(picker.SelectContiguous(&small, &visited, CPoint(1, 1), NEIGHBOR_4, 255), 0);
    EXPECT_EQ(picker.SelectContiguous(&result, &small, CPoint(1, 1), NEIGHBOR_4, 255), 0);
    CArray<CPoint, CPoint> none, outside;
    outside.Add(CPoint(2, 2));
    outside.Add(CPoint(-5, 9));  // the seed is the last point
    // The picker's own table is handed back to it as all three given tables, so taking over the
    // tables must cope with source and destination being the same memory.
    const unsigned char* t = picker.GetBound(0);
    EXPECT_EQ(picker.SelectContiguous(&result, &none, t, t, t, NEIGHBOR_4, 255), 0);
    EXPECT_EQ(picker.SelectContiguous(&result, &outside, t, t, t, NEIGHBOR_4, 255), 0);
    // Refused calls must leave both images untouched. That includes the list whose first point was
    // valid, as its seed was not.
    EXPECT_EQ(CountSet(result), 0);
    EXPECT_EQ(CountSet(visited), 0);
    // The given tables are the picker's from the call on, also when it then selects nothing,
    // so that the seed form can go on with them.
    unsigned char only7[256] = {};
    only7[7] = 1;
    // The empty point list makes the call return 0, yet the tables have already been replaced.
    // Table 2 is checked as well, although a grey image is judged by table 0.
    EXPECT_EQ(picker.SelectContiguous(&result, &none, only7, only7, only7, NEIGHBOR_4, 255), 0);
    EXPECT_EQ(Accepted(picker.GetBound(0)), std::set<int>({7}));
    EXPECT_EQ(Accepted(picker.GetBound(2)), std::set<int>({7}));
}

