// CPxHoughTransform: binding and geometry, voting against the plain loop (areas of interest,
// threads, kernel sets), grey rendering, line detection with end points, line drawing, and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxRgn.h"
#include "tests/support/HoughLines.h"

namespace {

using houghtest::kPi;

CPxImage Blank(int w, int h) {
    return CPxImage(PXCM_GRAY8, w, h, 1);
}

// Thread count and kernel set for a scope; the defaults again afterwards, also when an
// assertion ends the test early.
struct VotingSetup {
    VotingSetup(int threads, bool baseline) {
        px::SetThreadCount(threads);
        px::SetBaselineKernelsOnly(baseline);
    }
    ~VotingSetup() {
        px::SetThreadCount(0);
        px::SetBaselineKernelsOnly(false);
    }
};

// Sparse random values with a triangular area of interest.
CPxImage RandomWithTriangle(int w, int h, unsigned seed) {
    CPxImage image = Blank(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (rng() % 5 == 0) image.GetLineData(y)[x] = BYTE(rng() % 256);
        }
    }
    const POINT tri[3] = {{3, 2}, {w - 1, h / 3}, {w / 4, h - 2}};
    CRgn rgn;
    rgn.CreatePolygonRgn(tri, 3, WINDING);
    image.GetImageInfo().SetAOIRgn(&rgn);
    return image;
}

TEST(HoughTransform, GeometryOfABinding) {
    CPxHoughTransform hough;
    EXPECT_EQ(hough.GetThetaSize(), 360);
    CPxImage image = Blank(640, 480);
    ASSERT_EQ(hough.SetImage(&image), 1);
    const CPxDWImage* acc = hough.GetAccumulator();
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc, hough.GetDstImage());
    EXPECT_EQ(hough.GetSrcImage(), &image);
    EXPECT_EQ(acc->GetColorModel(), PXCM_INT32);
    EXPECT_EQ(acc->Width(), 1600);  // D = 800
    EXPECT_EQ(acc->Height(), 360);
    EXPECT_EQ(acc->GetMax(), 0u);
    EXPECT_DOUBLE_EQ(hough.GetThetaStep(), kPi / 360);
    EXPECT_DOUBLE_EQ(hough.GetRhoMax(), 800.0);
    // Conversions scale and add no offset.
    EXPECT_EQ(hough.R2X(hough.GetRhoStep()), 1);
    EXPECT_EQ(hough.X2R(0), 0.0);
    EXPECT_EQ(hough.T2Y(hough.Y2T(37)), 37);
    EXPECT_EQ(hough.R2X(-2.5), -3);  // half away from zero
    // Tables by repeated addition: row 0 is -pi/2, row 180 only nearly 0.
    EXPECT_DOUBLE_EQ(hough.SIN(0), -1.0);
    EXPECT_EQ(hough.COS(180), 1.0);
    EXPECT_NE(hough.SIN(180), 0.0);
    EXPECT_LT(std::fabs(hough.SIN(180)), 1e-12);

    // A new theta size takes effect at the next binding.
    hough.SetThetaSize(90);
    EXPECT_EQ(hough.GetAccumulator()->Height(), 360);
    ASSERT_EQ(hough.SetImage(&image), 1);
    EXPECT_EQ(hough.GetAccumulator()->Height(), 90);
}

TEST(HoughTransform, RefusesWhatCannotBeBoundOrVoted) {
    CPxHoughTransform hough;
    CPxImage empty;
    EXPECT_EQ(hough.SetImage(nullptr), 0);
    EXPECT_EQ(hough.SetImage(&empty), 0);
    EXPECT_EQ(hough.HoughTransform(), 0);
    EXPECT_EQ(hough.DetectLine(), 0);
    EXPECT_EQ(hough.CheckDetectLine(), 0);
    CPxImage grey;
    EXPECT_EQ(hough.GetGrayRTImage(grey), 0);
    CPxBImage lines;
    lines.Create(4, 4, 1);
    CPxDWImage acc;
    acc.Create(3, 3, 1);
    EXPECT_EQ(hough.IHoughTransform(&lines, &acc), 0);  // nothing bound

    CPxHoughTransform none(0);
    CPxImage image = Blank(20, 10);
    EXPECT_EQ(none.SetImage(&image), 0);

    // Colour sources, and images passed in with other sizes than those they stand for.
    CPxImage colour(PXCM_RGB24, 20, 10, 1);
    ASSERT_EQ(hough.SetImage(&colour), 1);
    EXPECT_EQ(hough.HoughTransform(), 0);
    ASSERT_EQ(hough.SetImage(&image), 1);
    CPxBImage small;
    small.Create(19, 10, 1);
    EXPECT_EQ(hough.HoughTransform(nullptr, &small), 0);
    EXPECT_EQ(hough.HoughTransform(&acc, nullptr), 0);
    EXPECT_EQ(hough.CheckTransformed(), 0);
    // Null images and an accumulator taller than the tables are refused by the drawing.
    CPxDWImage tall;
    tall.Create(hough.GetAccumulator()->Width(), 361, 1);
    EXPECT_EQ(hough.IHoughTransform(nullptr, hough.GetAccumulator()), 0);
    EXPECT_EQ(hough.IHoughTransform(&lines, nullptr), 0);
    EXPECT_EQ(hough.IHoughTransform(&lines, &tall), 0);
}

// A base binding call replaces the accumulator: the transform then refuses instead of using a
// freed image.
TEST(HoughTransform, BaseRebindingLeavesNoAccumulator) {
    CPxHoughTransform hough;
    CPxImage image = Blank(30, 20);
    image.GetLineData(3)[4] = 9;
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.HoughTransform(), 1);
    CPxIPBase& base = hough;
    base.SetImage(image, 0);
    EXPECT_EQ(hough.GetAccumulator(), nullptr);
    EXPECT_EQ(hough.HoughTransform(), 0);
    EXPECT_EQ(hough.DetectLine(), 0);
    CPxImage grey;
    EXPECT_EQ(hough.GetGrayRTImage(grey), 0);
    ASSERT_EQ(hough.SetImage(&image), 1);
    EXPECT_EQ(hough.DetectLine(), 1);  // binding again makes it whole
}

// One pixel votes its value into exactly one cell of each row its sinusoid crosses, at the
// cell the documented formula gives; zero pixels and pixels outside the area cast no vote.
TEST(HoughTransform, SinglePixelDrawsItsSinusoid) {
    CPxImage image = Blank(40, 30);
    image.GetLineData(5)[7] = 200;
    image.GetLineData(20)[30] = 90;  // outside the area below
    CRect aoi(0, 0, 20, 15);
    image.GetImageInfo().SetAOIRect(aoi);
    CPxHoughTransform hough(90);
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.HoughTransform(), 1);
    EXPECT_EQ(hough.CheckTransformed(), 1);
    const CPxDWImage& acc = *hough.GetAccumulator();
    const int bins = acc.Width();
    for (int k = 0; k < acc.Height(); ++k) {
        const double t =
            ((7 + 1) * hough.COS(k) + (29 - 5) * hough.SIN(k)) * (bins / (2 * hough.GetRhoMax())) +
            bins / 2;
        for (int r = 0; r < bins; ++r) {
            EXPECT_EQ(acc.GetAt(r, k), r == int(t) ? 200u : 0u) << "row " << k << " cell " << r;
        }
    }
    // A second transform adds the same votes again.
    ASSERT_EQ(hough.HoughTransform(), 1);
    EXPECT_EQ(hough.GetAccumulator()->GetMax(), 400u);
}

// The blocked, parallel voting with and without the vector kernels equals the plain loop,
// bit for bit, also for a region area and an accumulator passed in. The 2100 x 1100 area is
// gathered and voted in more than one batch of rows.
TEST(HoughTransform, VotingEqualsThePlainLoop) {
    struct Size { int w, h, n; };
    const Size sizes[] = {{97, 61, 360}, {5, 300, 47}, {1, 1, 8}, {260, 3, 1440}, {2100, 1100, 16}};
    for (const Size& size : sizes) {
        CPxImage image = RandomWithTriangle(size.w, size.h, unsigned(size.w * 7 + size.h));
        if (size.w < 8) image.GetImageInfo().InitAOI();
        const CPxDWImage expected = houghtest::PlainVotes(image, size.n);
        for (int variant = 0; variant < 3; ++variant) {
            const VotingSetup setup(variant == 1 ? 1 : 0, variant == 2);
            CPxHoughTransform hough(size.n);
            ASSERT_EQ(hough.SetImage(&image), 1);
            ASSERT_EQ(hough.HoughTransform(), 1);
            EXPECT_TRUE(houghtest::SameCounts(*hough.GetAccumulator(), expected))
                << size.w << "x" << size.h << " variant " << variant;
        }

        // Votes of another image of the same size into an accumulator of the caller's.
        CPxHoughTransform hough(size.n);
        CPxImage bound = Blank(size.w, size.h);
        bound.SetImageInfo(image.GetImageInfo());
        ASSERT_EQ(hough.SetImage(&bound), 1);
        CPxBImage other;
        other.Create(image);
        CPxDWImage mine;
        mine.Create(expected.Width(), expected.Height(), 1);
        ASSERT_EQ(hough.HoughTransform(&mine, &other), 1);
        EXPECT_TRUE(houghtest::SameCounts(mine, expected)) << size.w << "x" << size.h;
        EXPECT_EQ(hough.GetAccumulator()->GetMax(), 0u);
    }
}

TEST(HoughTransform, GreyRenderingScalesToTheMaximum) {
    CPxImage image = Blank(50, 40);
    houghtest::DrawLine(image, 0.3, 20, 255);
    CPxHoughTransform hough(120);
    ASSERT_EQ(hough.SetImage(&image), 1);
    CPxImage grey;
    ASSERT_EQ(hough.GetGrayRTImage(grey), 1);  // transforms first
    EXPECT_EQ(hough.CheckTransformed(), 1);
    const CPxDWImage& acc = *hough.GetAccumulator();
    ASSERT_EQ(grey.GetColorModel(), PXCM_GRAY8);
    ASSERT_EQ(grey.Width(), acc.Width());
    ASSERT_EQ(grey.Height(), acc.Height());
    const uint64_t m = acc.GetMax();
    int at255 = 0;
    for (int k = 0; k < acc.Height(); ++k) {
        for (int r = 0; r < acc.Width(); ++r) {
            const BYTE g = grey.GetLineData(k)[r];
            ASSERT_EQ(g, BYTE(acc.GetAt(r, k) * 255 / m)) << k << " " << r;
            at255 += g == 255;
        }
    }
    EXPECT_GE(at255, 1);

    // No votes at all: the grey image is all 0 (the maximum is 0).
    CPxImage blank = Blank(50, 40);
    CPxHoughTransform empty(120);
    ASSERT_EQ(empty.SetImage(&blank), 1);
    ASSERT_EQ(empty.GetGrayRTImage(grey), 1);
    ASSERT_EQ(grey.Width(), empty.GetAccumulator()->Width());
    for (int k = 0; k < grey.Height(); ++k) {
        for (int r = 0; r < grey.Width(); ++r) ASSERT_EQ(grey.GetLineData(k)[r], 0);
    }
}

// Horizontal and vertical grid lines in a square area of interest: two directions, every line
// found, its ends on the area's edges, and the line image drawn inside the area only.
TEST(HoughTransform, GridLinesWithEndPointsOnTheAreaEdges) {
    const int w = 160, h = 160;
    CPxImage image = Blank(w, h);
    const int at[3] = {40, 80, 120};
    for (int i : at) {
        for (int j = 0; j < w; ++j) {
            image.GetLineData(i)[j] = 255;  // horizontal line on row i
            image.GetLineData(j)[i] = 255;  // vertical line on column i
        }
    }
    CRect aoi(10, 10, 150, 150);
    image.GetImageInfo().SetAOIRect(aoi);
    CPxHoughTransform hough;
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.DetectLine(), 1);
    EXPECT_EQ(hough.CheckDetectLine(), 1);
    ASSERT_EQ(hough.GetThetaRhoArray().GetSize(), 2);

    const double step = hough.GetRhoStep();
    for (int i = 0; i < 2; ++i) {
        const CPxThetaRho& set = *hough.GetThetaRho(i);
        const bool vertical = set.m_nTheta == 180;  // theta 0: x = rho
        ASSERT_TRUE(vertical || set.m_nTheta == 0) << set.m_nTheta;
        ASSERT_EQ(set.m_RhoArray.GetSize(), 3);
        ASSERT_EQ(set.m_PtArray[0].GetSize(), 3);
        ASSERT_EQ(set.m_PtArray[1].GetSize(), 3);
        for (int j = 0; j < 3; ++j) {
            const CPxPointF s = set.m_PtArray[0][j], e = set.m_PtArray[1][j];
            if (vertical) {
                // rho is X = column + 1, to within a bin.
                EXPECT_NEAR(s.x, at[j] + 1, step) << j;
                EXPECT_EQ(s.x, e.x) << j;
                EXPECT_EQ(s.y, 10.0f);
                EXPECT_EQ(e.y, 149.0f);
            } else {
                // The cell's rho lies up to a bin below the line's, and floor(B / 2) puts the
                // bins half a bin off D: the row comes out up to 1.5 bins above.
                EXPECT_NEAR(s.y, at[j], 1.5 * step) << j;
                EXPECT_EQ(s.y, e.y) << j;
                EXPECT_EQ(s.x, 10.0f);
                EXPECT_EQ(e.x, 149.0f);
            }
        }
    }

    CPxImage lines;
    ASSERT_EQ(hough.GetLineImage(lines), 1);
    ASSERT_EQ(lines.Width(), w);
    ASSERT_EQ(lines.Height(), h);
    int drawn = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const BYTE v = lines.GetLineData(y)[x];
            if (!aoi.PtInRect(CPoint(x, y))) {
                ASSERT_EQ(v, 0) << x << "," << y;
                continue;
            }
            drawn += v != 0;
            // Drawn pixels lie on (or next to) the grid lines.
            if (v) {
                bool near = false;
                for (int i : at) near = near || std::abs(x - i) <= 1 || std::abs(y - i) <= 1;
                EXPECT_TRUE(near) << x << "," << y;
            }
        }
    }
    EXPECT_GE(drawn, 6 * 140 - 9 * 2);
}

// Lines whose cells stay below 128 votes are listed but not drawn; an image without votes gives
// no line sets and a blank line image.
TEST(HoughTransform, WeakLinesAreListedNotDrawnAndEmptyImagesGiveNothing) {
    CPxImage faint = Blank(120, 80);
    for (int x = 0; x < 100; ++x) faint.GetLineData(30)[x] = 1;  // 100 votes at most
    CPxHoughTransform hough;
    ASSERT_EQ(hough.SetImage(&faint), 1);
    ASSERT_EQ(hough.DetectLine(), 1);
    ASSERT_GE(hough.GetThetaRhoArray().GetSize(), 1);
    EXPECT_GE(hough.GetThetaRho(0)->m_RhoArray.GetSize(), 1);
    CPxImage lines;
    ASSERT_EQ(hough.GetLineImage(lines), 1);
    for (int y = 0; y < lines.Height(); ++y) {
        for (int x = 0; x < lines.Width(); ++x) ASSERT_EQ(lines.GetLineData(y)[x], 0);
    }

    CPxImage blank = Blank(64, 48);
    CPxHoughTransform none;
    ASSERT_EQ(none.SetImage(&blank), 1);
    ASSERT_EQ(none.DetectLine(), 1);
    EXPECT_EQ(none.CheckDetectLine(), 1);
    EXPECT_EQ(none.GetThetaRhoArray().GetSize(), 0);
    ASSERT_EQ(none.GetLineImage(lines), 1);
    for (int y = 0; y < lines.Height(); ++y) {
        for (int x = 0; x < lines.Width(); ++x) ASSERT_EQ(lines.GetLineData(y)[x], 0);
    }
}

// Three bright bands on a large image: the profile products pass 2^31, and the band direction
// must still be found (a 32-bit product drops it).
TEST(HoughTransform, BrightBandsOnALargeImageKeepTheirDirection) {
    for (int side : {200, 400}) {
        CPxImage image = Blank(side, side);
        for (int band = 0; band < 3; ++band) {
            for (int y = side / 8 + band * side / 3; y < side / 8 + band * side / 3 + side / 16; ++y) {
                for (int x = 0; x < side; ++x) image.GetLineData(y)[x] = 255;
            }
        }
        CPxHoughTransform hough;
        ASSERT_EQ(hough.SetImage(&image), 1);
        ASSERT_EQ(hough.DetectLine(), 1);
        ASSERT_GE(hough.GetThetaRhoArray().GetSize(), 1) << side;
        const int k = hough.GetThetaRho(0)->m_nTheta;
        EXPECT_TRUE(k <= 2 || k >= 358) << side << ": strongest direction " << k;
        EXPECT_GE(hough.GetThetaRho(0)->m_RhoArray.GetSize(), 1) << side;
    }
}

// Directions whose summed votes pass 2^31 are not lost to a wrapped count; extreme theta max
// counts are taken within the range the peak search can handle.
TEST(HoughTransform, ProfileSumsSaturateAndCountsAreClamped) {
    CPxImage image = Blank(100, 100);
    CPxHoughTransform hough(90);
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.HoughTransform(), 1);
    CPxDWImage& acc = *hough.GetAccumulator();
    // Row 30: eight cells of 2^30 sum to 2^33, which wraps to 0 in 32 bits.
    for (int r = 60; r < 68; ++r) acc.SetAt(r, 30, 1u << 30);
    acc.SetAt(100, 70, 1u << 29);  // a weaker direction
    ASSERT_EQ(hough.DetectLine(), 1);
    ASSERT_GE(hough.GetThetaRhoArray().GetSize(), 1);
    EXPECT_EQ(hough.GetThetaRho(0)->m_nTheta, 30);

    for (int count : {-5, 0, 715827883, INT32_MAX}) {
        ASSERT_EQ(hough.DetectLine(count, 0.8, 0.05, 0.5, 0.01), 1) << count;
        EXPECT_EQ(hough.GetDLThetaMaxCount(), count);
        ASSERT_GE(hough.GetThetaRhoArray().GetSize(), 1) << count;
        EXPECT_EQ(hough.GetThetaRho(0)->m_nTheta, 30) << count;
    }
}

TEST(HoughTransform, SettingsRoundTripAndDetectLineStoresThemInOrder) {
    CPxHoughTransform hough;
    EXPECT_EQ(hough.GetDLThetaMaxCount(), 2);
    EXPECT_EQ(hough.GetDLThetaThreshold(), 0.8);
    EXPECT_EQ(hough.GetDLThetaMinInterval(), 0.05);
    EXPECT_EQ(hough.GetDLRhoThreshold(), 0.5);
    EXPECT_EQ(hough.GetDLRhoMinInterval(), 0.01);
    CPxImage image = Blank(30, 30);
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.DetectLine(4, 0.7, 0.1, 0.3, 0.02), 1);
    EXPECT_EQ(hough.GetDLThetaMaxCount(), 4);
    EXPECT_EQ(hough.GetDLThetaThreshold(), 0.7);
    EXPECT_EQ(hough.GetDLThetaMinInterval(), 0.1);
    EXPECT_EQ(hough.GetDLRhoThreshold(), 0.3);
    EXPECT_EQ(hough.GetDLRhoMinInterval(), 0.02);
}

// Binding a new image starts a new accumulator: detection then votes it rather than reading
// an empty one under a stale flag.
TEST(HoughTransform, RebindingTransformsTheNewImage) {
    CPxImage first = Blank(80, 80), second = Blank(80, 80);
    for (int x = 0; x < 80; ++x) second.GetLineData(x)[x] = 255;  // a diagonal
    CPxHoughTransform hough;
    ASSERT_EQ(hough.SetImage(&first), 1);
    ASSERT_EQ(hough.DetectLine(), 1);
    EXPECT_EQ(hough.GetThetaRhoArray().GetSize(), 0);
    ASSERT_EQ(hough.SetImage(&second), 1);
    EXPECT_EQ(hough.CheckTransformed(), 0);
    EXPECT_EQ(hough.CheckDetectLine(), 0);
    CPxImage lines;
    ASSERT_EQ(hough.GetLineImage(lines), 1);  // detects again
    ASSERT_GE(hough.GetThetaRhoArray().GetSize(), 1);
    EXPECT_NEAR(hough.GetThetaRho(0)->m_nTheta, 270, 1);  // theta = pi/4 with y up
}

// Drawing into a destination smaller than the source stays inside it; later cells overwrite
// earlier ones and the destination is not cleared first.
TEST(HoughTransform, DrawingStaysInsideASmallDestination) {
    CPxImage image = Blank(60, 60);
    CPxHoughTransform hough(90);
    ASSERT_EQ(hough.SetImage(&image), 1);
    CPxDWImage acc;
    acc.Create(hough.GetAccumulator()->Width(), 90, 1);
    const int bins = acc.Width();
    for (int r = 0; r < bins; r += 7) acc.SetAt(r, 45, 1000);  // many vertical lines
    acc.SetAt(bins / 2 + 5, 0, 127);                            // too weak to draw
    CPxBImage small;
    small.Create(10, 8, 1);
    small.SetAt(0, 0, 3);
    ASSERT_EQ(hough.IHoughTransform(&small, &acc), 1);
    int drawn = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const BYTE v = small.GetAt(x, y);
            EXPECT_TRUE(v == 0 || v == 255 || (x == 0 && y == 0 && v == 3)) << x << "," << y;
            drawn += v == 255;
        }
    }
    EXPECT_GE(drawn, 8);  // at least one vertical line crosses the 10 columns
}

// Near-vertical and near-horizontal end points stay on the area even where the line leaves it.
TEST(HoughTransform, EndPointsOfAxisLinesOutsideTheColumnsStayFinite) {
    CPxImage image = Blank(60, 60);
    for (int y = 0; y < 60; ++y) image.GetLineData(y)[55] = 255;
    for (int x = 0; x < 60; ++x) image.GetLineData(50)[x] = 255;
    CPxHoughTransform hough;
    ASSERT_EQ(hough.SetImage(&image), 1);
    ASSERT_EQ(hough.HoughTransform(), 1);
    CRect aoi(5, 5, 30, 30);  // the lines lie outside this area
    image.GetImageInfo().SetAOIRect(aoi);
    ASSERT_EQ(hough.DetectLine(), 1);
    ASSERT_EQ(hough.GetThetaRhoArray().GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        const CPxThetaRho& set = *hough.GetThetaRho(i);
        for (int j = 0; j < set.m_PtArray[0].GetSize(); ++j) {
            for (const CPxPointF& p : {set.m_PtArray[0][j], set.m_PtArray[1][j]}) {
                EXPECT_TRUE(std::fabs(p.x) < 100 && std::fabs(p.y) < 100) << p.x << "," << p.y;
            }
        }
    }
}

}  // namespace
