// CPxProfileManager: line, box, circle and arc scans over synthetic anti-aliased edges, ray and
// line counts, refusals and the settings the scans use.
//
// Tolerances. A scan answers the image position of the sample nearest the step centre, so a
// point lies up to half a sample from the centre. Along a row or column the centre itself lies
// within 0.2 samples of the true edge (see ProfileSteps_test.cpp): points within 0.7. A slanted
// ray reads the nearest pixel of each sample point, which moves a sample by up to half a pixel
// in x and in y, up to 0.5 (|cos| + |sin|) <= 0.71 along the ray: points within 0.5 + 0.71.
#include <gtest/gtest.h>

#include <cmath>

#include "pxvision/analysis/PxProfileManager.h"
#include "tests/support/ProfileOracle.h"

namespace {

constexpr double kAxisTolerance = 0.7;
constexpr double kRayTolerance = 1.21;

using Points = CArray<CPxPointF, CPxPointF>;

// A bright disc of radius 30.4 on black, centred off the pixel grid.
struct Disc {
    static constexpr double cx = 50.3, cy = 49.6, radius = 30.4;
    CPxBImage image = pxtest::CoverageImage(
        100, 100, [](double x, double y) { return std::hypot(x - cx, y - cy) < radius; });
    CPxPointF centre = CPxPointF(float(cx), float(cy));
    static double Error(CPxPointF p) { return std::hypot(p.x - cx, p.y - cy) - radius; }
};

TEST(ProfileManager, RefusalsLeaveTheOutputUnchanged) {
    CPxBImage empty;
    CPxBImage image = pxtest::VerticalEdgeImage(40, 40, 20.0);
    struct Case {
        CPxBImage* image;
        float step;
    } cases[] = {{nullptr, 1}, {&empty, 1}, {&image, 0}, {&image, -2}, {&image, std::nanf("")}};
    for (const Case& c : cases) {
        CPxProfileManager m;
        m.SetImage(c.image);
        Points out;
        out.Add(CPxPointF(1, 2));
        const CPxPointF p1(5, 5), p2(5, 35), p3(35, 35);
        EXPECT_EQ(m.FindProfileBox(out, p1, p2, p3, c.step), 0);
        EXPECT_EQ(m.FindProfileCircle(out, CPxPointF(20, 20), 2, 15, c.step, 0), 0);
        EXPECT_EQ(m.FindProfileArc(out, CPxPointF(20, 20), 2, 15, 0, 90, c.step, 0), 0);
        ASSERT_EQ(out.GetSize(), 1);
        EXPECT_EQ(out[0].x, 1);
        if (c.image != &image) {
            CPxPointF point(3, 4);
            EXPECT_EQ(m.FindProfileLine(point, p1, p3), 0);
            EXPECT_EQ(point.x, 3);
        }
    }
}

// Vertical edges at quarter positions: a single line across, and a box of parallel lines.
TEST(ProfileManager, LineAndBoxFindSubPixelEdges) {
    for (double e : {20.25, 20.5, 20.75}) {
        CPxBImage image = pxtest::VerticalEdgeImage(48, 40, e);
        CPxProfileManager m;
        m.SetImage(&image);
        CPxPointF point;
        ASSERT_EQ(m.FindProfileLine(point, CPxPointF(3, 17), CPxPointF(41, 17)), 1);
        EXPECT_NEAR(point.x, e, kAxisTolerance);
        EXPECT_EQ(point.y, 17);
        // Lines at t = 0, 1.5, ... < 30 along p1 -> p2, each parallel to p2 -> p3.
        Points out;
        ASSERT_EQ(
            m.FindProfileBox(out, CPxPointF(10, 5), CPxPointF(10, 35), CPxPointF(40, 35), 1.5f), 1);
        ASSERT_EQ(out.GetSize(), 20);
        for (int k = 0; k < out.GetSize(); ++k) {
            EXPECT_NEAR(out[k].x, e, kAxisTolerance) << k;
            EXPECT_NEAR(out[k].y, 5 + 1.5 * k, 1e-4) << k;
        }
    }
}

TEST(ProfileManager, BoxStepLongerThanTheBoxRunsOneLine) {
    CPxBImage image = pxtest::VerticalEdgeImage(48, 40, 20.0);
    CPxProfileManager m;
    m.SetImage(&image);
    Points out;
    ASSERT_EQ(m.FindProfileBox(out, CPxPointF(10, 5), CPxPointF(10, 35), CPxPointF(40, 35), 31), 1);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].y, 5);
}

// Rays around the disc: 90, 45 and 1 degree steps give 4, 9 (the ninth repeating the first) and
// 361 points, outwards (bright to dark) and inwards; every point lies on the circle.
TEST(ProfileManager, CircleRayCountsAndEdgePoints) {
    Disc disc;
    CPxProfileManager m;
    m.SetImage(&disc.image);
    struct Case {
        float step;
        int rays;
    } cases[] = {{90, 4}, {45, 9}, {1, 361}};
    for (int inward : {0, 1}) {
        for (const Case& c : cases) {
            Points out;
            ASSERT_EQ(m.FindProfileCircle(out, disc.centre, 10, 50, c.step, inward), 1);
            ASSERT_EQ(out.GetSize(), c.rays) << c.step;
            for (int k = 0; k < out.GetSize(); ++k)
                EXPECT_NEAR(Disc::Error(out[k]), 0, kRayTolerance) << c.step << " ray " << k;
            if (c.rays == 9) {
                EXPECT_NEAR(out[8].x, out[0].x, 1e-4);  // 2 pi in single precision
                EXPECT_NEAR(out[8].y, out[0].y, 1e-4);
            }
        }
    }
    // Ray 1 of a 90 degree step points down (y grows): the point lies below the centre.
    Points out;
    m.FindProfileCircle(out, disc.centre, 10, 50, 90, 0);
    EXPECT_GT(out[1].y, Disc::cy + 29);
}

// Only the inward rays see a rising (dark to bright) edge on a bright disc.
TEST(ProfileManager, InwardFlagReversesTheRays) {
    Disc disc;
    CPxProfileManager m;
    m.SetImage(&disc.image);
    CPxProfileInfo rising;
    rising.SetFindType(PXPF_RISE);
    Points out;
    EXPECT_EQ(m.FindProfileCircle(out, disc.centre, 10, 50, 30, 0, &rising), 0);
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(m.FindProfileCircle(out, disc.centre, 10, 50, 30, 1, &rising), 1);
    EXPECT_EQ(out.GetSize(), 13);
}

// An arc from 30 to 120 degrees in 10 degree steps: 10 rays, all on the circle and within the
// arc's angles; an angle too large for the step to move ends the arc after its first ray.
TEST(ProfileManager, ArcRaysAndAStepThatNoLongerMoves) {
    Disc disc;
    CPxProfileManager m;
    m.SetImage(&disc.image);
    Points out;
    ASSERT_EQ(m.FindProfileArc(out, disc.centre, 10, 50, 30, 90, 10, 0), 1);
    ASSERT_EQ(out.GetSize(), 10);
    for (int k = 0; k < out.GetSize(); ++k) {
        EXPECT_NEAR(Disc::Error(out[k]), 0, kRayTolerance) << k;
        const double deg = std::atan2(out[k].y - Disc::cy, out[k].x - Disc::cx) * 180 / M_PI;
        EXPECT_NEAR(deg, 30 + 10 * k, 2.5) << k;
    }
    // 3600 degrees + 1e-5 degree steps: the sum stops growing at once.
    ASSERT_EQ(m.FindProfileArc(out, disc.centre, 10, 50, 3600, 10, 1e-5f, 0), 1);
    EXPECT_EQ(out.GetSize(), 1);
}

// The scans use the settings passed with them, else the built-in defaults; the manager's own
// settings (SetDefaultInfo) travel with its copies but are not consulted.
TEST(ProfileManager, ScanSettings) {
    CPxBImage image = pxtest::VerticalEdgeImage(48, 40, 20.0);
    CPxProfileManager m;
    m.SetImage(&image);
    CPxProfileInfo low;
    low.SetFindType(PXPF_LOW);
    m.SetDefaultInfo(low);
    CPxPointF point;
    EXPECT_EQ(m.FindProfileLine(point, CPxPointF(3, 17), CPxPointF(41, 17)), 1);
    EXPECT_EQ(m.FindProfileLine(point, CPxPointF(3, 17), CPxPointF(41, 17), &low), 0);
    CPxProfileInfo strict;
    strict.SetMinIntervalRatio(1.5f);  // no profile has that much contrast
    EXPECT_EQ(m.FindProfileLine(point, CPxPointF(3, 17), CPxPointF(41, 17), &strict), 0);

    CPxProfileManager copy(m);
    EXPECT_EQ(copy.GetImage(), &image);
    EXPECT_EQ(copy.GetFindType(), PXPF_LOW);
    CPxProfileManager assigned;
    assigned = m;
    EXPECT_EQ(assigned.GetImage(), &image);
    EXPECT_EQ(assigned.GetFindType(), PXPF_LOW);
}

}  // namespace
