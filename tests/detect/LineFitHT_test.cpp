// PXF_GetLineBestFitHT: trivial and refused inputs, horizontal, vertical and sloped point sets
// with outliers, and both resolution overloads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pxvision/detect/PxLineFitHT.h"

namespace {

const CPxPointF kUntouched(-7.0f, -9.0f);

int Fit(const std::vector<CPxPointF>& p, CPxPointF& s, CPxPointF& e, int size = 200) {
    s = e = kUntouched;
    return PXF_GetLineBestFitHT(s, e, p.data(), static_cast<int>(p.size()), size);
}

int FitCells(const std::vector<CPxPointF>& p, CPxPointF& s, CPxPointF& e, float cell, int size) {
    s = e = kUntouched;
    return PXF_GetLineBestFitHT(s, e, p.data(), static_cast<int>(p.size()), cell, size);
}

// Distance of p from the line through a and b.
double DistanceToLine(CPxPointF p, CPxPointF a, CPxPointF b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}

TEST(LineFitHT, TrivialAndRefusedInputs) {
    CPxPointF s, e;
    const std::vector<CPxPointF> one = {{3.0f, 4.0f}};
    EXPECT_EQ(Fit(one, s, e), 0);
    EXPECT_EQ(s, kUntouched);
    EXPECT_EQ(e, kUntouched);
    EXPECT_EQ(PXF_GetLineBestFitHT(s, e, nullptr, 5, 100), 0);

    const std::vector<CPxPointF> two = {{9.0f, 1.0f}, {2.0f, 5.0f}};
    EXPECT_EQ(Fit(two, s, e), 1);
    EXPECT_EQ(s, two[0]);
    EXPECT_EQ(e, two[1]);
    EXPECT_EQ(FitCells(two, s, e, 1.0f, 100), 1);
    EXPECT_EQ(s, two[0]);

    // All points equal (no span), a raster or cell size of 0 or less: refused, untouched.
    const std::vector<CPxPointF> same(5, CPxPointF(2.0f, 2.0f));
    const std::vector<CPxPointF> line = {{0, 0}, {10, 5}, {20, 10}, {30, 15}};
    struct Refused { const char* what; const std::vector<CPxPointF>* p; float cell; int size; };
    const Refused refused[] = {{"equal points", &same, 1.0f, 100}, {"raster 0", &line, 1.0f, 0},
                               {"raster -4", &line, 1.0f, -4},     {"cell 0", &line, 0.0f, 100},
                               {"cell -1", &line, -1.0f, 100}};
    for (const Refused& r : refused) {
        EXPECT_EQ(FitCells(*r.p, s, e, r.cell, r.size), 0) << r.what;
        EXPECT_EQ(s, kUntouched) << r.what;
        if (r.cell > 0) {
            EXPECT_EQ(Fit(*r.p, s, e, r.size), 0) << r.what;
        }
    }
}

// One row of points: a raster one cell high. The segment runs from the leftmost to the
// rightmost point, whatever order the points come in.
TEST(LineFitHT, HorizontalPointsRunLeftToRight) {
    std::vector<CPxPointF> p;
    for (int x = 50; x >= 0; x -= 2) p.push_back(CPxPointF(float(x), 7.0f));
    CPxPointF s, e;
    ASSERT_EQ(Fit(p, s, e), 2);
    EXPECT_EQ(s, CPxPointF(0.0f, 7.0f));
    EXPECT_EQ(e, CPxPointF(50.0f, 7.0f));
    ASSERT_EQ(FitCells(p, s, e, 1.0f, 1000), 2);
    EXPECT_EQ(s, CPxPointF(0.0f, 7.0f));
    EXPECT_EQ(e, CPxPointF(50.0f, 7.0f));
}

// One column of points: the start is the projection with the smallest y.
TEST(LineFitHT, VerticalPointsRunTopToBottom) {
    std::vector<CPxPointF> p;
    for (int y = 40; y >= 0; --y) p.push_back(CPxPointF(3.0f, float(y)));
    CPxPointF s, e;
    ASSERT_EQ(Fit(p, s, e), 2);
    EXPECT_EQ(s, CPxPointF(3.0f, 0.0f));
    EXPECT_EQ(e, CPxPointF(3.0f, 40.0f));
}

// A sloped line with outliers far off it, and a heap of duplicates of one stray point (they set
// one raster cell and add no weight): the segment follows the line.
TEST(LineFitHT, SlopedLineIgnoresOutliers) {
    std::vector<CPxPointF> p;
    for (int x = 0; x < 100; ++x) p.push_back(CPxPointF(float(x), 0.5f * x + 10.0f));
    const CPxPointF outliers[] = {{5, 80}, {90, 0}, {50, 95}, {20, 70}, {70, 5}};
    for (CPxPointF o : outliers) p.push_back(o);
    for (int i = 0; i < 200; ++i) p.push_back(CPxPointF(60.0f, 90.0f));

    for (int overload = 0; overload < 2; ++overload) {
        CPxPointF s, e;
        ASSERT_EQ(overload ? FitCells(p, s, e, 0.5f, 1000) : Fit(p, s, e, 300), 2) << overload;
        for (int x = 0; x < 100; x += 11) {
            EXPECT_LT(DistanceToLine(p[size_t(x)], s, e), 1.0) << overload << " x " << x;
        }
        EXPECT_NEAR(s.x, 0.0f, 1.0f) << overload;
        EXPECT_NEAR(s.y, 10.0f, 1.0f) << overload;
        EXPECT_NEAR(e.x, 99.0f, 1.0f) << overload;
        EXPECT_NEAR(e.y, 59.5f, 1.0f) << overload;
    }
}

// Large coordinates are rasterised at the raster size, not at one cell per unit.
TEST(LineFitHT, LargeSpanUsesTheRasterSize) {
    std::vector<CPxPointF> p;
    for (int i = 0; i <= 50; ++i) p.push_back(CPxPointF(100.0f * i, 30.0f * i + 1000.0f));
    CPxPointF s, e;
    ASSERT_EQ(FitCells(p, s, e, 1.0f, 500), 2);
    EXPECT_NEAR(s.x, 0.0f, 15.0f);
    EXPECT_NEAR(e.x, 5000.0f, 15.0f);
    for (const CPxPointF& q : p) EXPECT_LT(DistanceToLine(q, s, e), 15.0);
}

}  // namespace
