/*
 * Checks the border tracer in two ways: small drawn pictures with chains worked out by hand, and
 * random label images where a plain walk has to give the same result. A picture becomes a label
 * image and a mask, the tracer follows one label from a start pixel, and the tests compare its
 * point chain, its edge flag and the neighbouring label it found. The chain begins and ends at the
 * start pixel, and an isolated pixel gives a single point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxTraceBorder.h"

namespace {

// A label picture: digits are labels, '.' is -1; 'x' marks a pixel outside the mask (-1).
struct LabelPicture {
    // All rows must be at least as long as the first, which alone sets the width. A character that
    // is not a digit gets label -1, and 'x' clears the mask as well.
    explicit LabelPicture(const std::vector<std::string>& rows)
        : w(int(rows[0].size())), h(int(rows.size())) {
        index.Create(w, h, 1);
        mask.Create(w, h, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const char c = rows[size_t(y)][size_t(x)];
                index.SetAt(x, y, c >= '0' && c <= '9' ? DWORD(c - '0') : DWORD(-1));
                mask.SetAt(x, y, c == 'x' ? 0 : 255);
            }
    }
    int w, h;
    CPxDWImage index;
    CPxBImage mask;
};

// Copies the points of the latest trace, so that a whole chain can be compared with ==.
std::vector<CPoint> Chain(CPxTraceBorder& t) {
    std::vector<CPoint> out;
    for (int i = 0; i < t.GetPtCount(); ++i) out.push_back(t.GetPtArray()[i]);
    return out;
}

TEST(TraceBorder, SquareFromItsCornerRunsDownTheLeftSideFirst) {
    LabelPicture p({"......", "......", "..00..", "..00..", "......"});
    CPxTraceBorder t(&p.index, &p.mask);
    EXPECT_EQ(t.Trace(0, 2, 2, 0), 1);
    const std::vector<CPoint> want = {{2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}};
    EXPECT_EQ(Chain(t), want);
    EXPECT_EQ(t.GetConnectBorder(), 0);
    EXPECT_EQ(t.GetConnectIndex(), -1);
}

TEST(TraceBorder, DiagonalPairWithBothSteps) {
    LabelPicture p({"....", ".0..", "..0.", "...."});
    CPxTraceBorder t(&p.index, &p.mask);
    EXPECT_EQ(t.Trace(0, 1, 1, 0), 1);
    const std::vector<CPoint> eight = {{1, 1}, {2, 2}, {1, 1}};
    EXPECT_EQ(Chain(t), eight);
    // With four-neighbour steps (2, 2) cannot be reached from (1, 1), so the same start now counts
    // as isolated. The second trace must also leave no points of the first one behind.
    EXPECT_EQ(t.Trace(0, 1, 1, 1), 1);
    const std::vector<CPoint> four = {{1, 1}};
    EXPECT_EQ(Chain(t), four);
}

TEST(TraceBorder, NeckPixelStandsTwiceAndNeighbourLabelIsFound) {
    // A V of three pixels inside region 5: the tip is passed on the way down and up.
    LabelPicture p({"55555", "50505", "55055", "55555"});
    CPxTraceBorder t(&p.index, &p.mask);
    EXPECT_EQ(t.Trace(0, 1, 1, 0), 1);
    const std::vector<CPoint> want = {{1, 1}, {2, 2}, {3, 1}, {2, 2}, {1, 1}};
    EXPECT_EQ(Chain(t), want);
    EXPECT_EQ(t.GetConnectIndex(), 5);
    EXPECT_EQ(t.GetConnectBorder(), 0);
}

TEST(TraceBorder, IsolatedPixelTakesItsRegionFromAFourNeighbour) {
    // One-pixel holes 1 and 2 touching diagonally inside object 0: each lies in the object.
    LabelPicture p({"00000", "00000", "00100", "00020", "00000"});
    CPxTraceBorder t(&p.index, &p.mask);
    EXPECT_EQ(t.Trace(1, 2, 2, 0), 1);
    EXPECT_EQ(t.GetPtCount(), 1);
    EXPECT_EQ(t.GetConnectIndex(), 0);
    // The diagonal neighbour (2, 2) carries label 1, and a walk that kept the last label it met
    // would report that. The expected 0 comes from the pixels directly beside (3, 3).
    EXPECT_EQ(t.Trace(2, 3, 3, 0), 1);
    EXPECT_EQ(t.GetConnectIndex(), 0);
}

TEST(TraceBorder, EdgeOfTheImageAndOfTheMaskAreReported) {
    struct Case {
        std::vector<std::string> picture;
        int x, y, border;
    };
    const Case cases[] = {
        {{"00..", "00..", "...."}, 0, 0, 1},     // touches the image's corner
        {{"x...", "x00.", "x00.", "...."}, 1, 1, 1},  // next to the area's edge
        {{"....", ".00.", ".00.", "...."}, 1, 1, 0},  // inside
    };
    for (const Case& c : cases) {
        LabelPicture p(c.picture);
        CPxTraceBorder t(&p.index, &p.mask);
        EXPECT_EQ(t.Trace(0, c.x, c.y, 0), 1);
        EXPECT_EQ(t.GetConnectBorder(), c.border) << c.picture[0];
        EXPECT_EQ(t.GetPtArray()[0], CPoint(c.x, c.y));
        EXPECT_EQ(t.GetPtArray()[t.GetPtCount() - 1], CPoint(c.x, c.y));
    }
}

TEST(TraceBorder, BadStartsAreRefused) {
    LabelPicture p({".....", ".000.", ".000.", ".000.", "....."});
    CPxTraceBorder t(&p.index, &p.mask);
    EXPECT_EQ(t.Trace(0, 0, 0, 0), 0);  // not the label
    EXPECT_EQ(t.GetPtCount(), 0);
    // All eight neighbours of (2, 2) carry the label, so no border passes through it with either
    // kind of step.
    EXPECT_EQ(t.Trace(0, 2, 2, 0), 0);  // inner pixel
    EXPECT_EQ(t.Trace(0, 2, 2, 1), 0);
    EXPECT_EQ(t.Trace(0, -3, 9, 0), 0);  // outside the image
    EXPECT_EQ(t.Trace(0, 1, 1, 1), 1);
    EXPECT_EQ(t.GetPtCount(), 9);  // the 8 border pixels, start twice
    CPxTraceBorder empty;
    EXPECT_EQ(empty.Trace(0, 0, 0, 0), 0);
}

// The tracing walk written out step by step, one neighbour test at a time, as the simple
// oracle of the tracer's row-cached search: chain and both findings.
struct PlainTracer {
    int w, h;
    int** index;
    unsigned char** mask;
    int label = 0, step = 1, border = 0, connect = -1, x = 0, y = 0;
    std::vector<CPoint> chain{};

    // Searches counterclockwise on the screen from direction 'from', where 0 is up, 2 left, 4 down
    // and 6 right, and returns the first direction that holds the label, or -1. Neighbours
    // rejected on the way leave their mark in border and connect, so the last foreign label seen
    // wins, even if it is -1.
    int next(int from) {
        static const int dx[8] = {0, -1, -1, -1, 0, 1, 1, 1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        for (int k = 0; k < 8; k += step) {
            const int d = (from + k) % 8, nx = x + dx[d], ny = y + dy[d];
            // The bounds come first, because the mask must not be read outside the image.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !mask[ny][nx]) {
                border = 1;
            } else if (index[ny][nx] == label) {
                return d;
            } else {
                connect = index[ny][nx];
            }
        }
        return -1;
    }
    void trace(int l, int sx, int sy, int four) {
        static const int dx[8] = {0, -1, -1, -1, 0, 1, 1, 1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        label = l, step = four ? 2 : 1, border = 0, connect = -1, x = sx, y = sy;
        chain.assign(1, CPoint(sx, sy));
        // The first direction is kept to recognise the end of the walk. The loop repeats this
        // search, which does no harm since it sets the same findings again.
        const int first = next(2);
        for (int search = 2;;) {
            const int d = next(search);
            // Being back at the start is not enough, as the border may pass through it several
            // times. With pixels (1, 0), (0, 1), (2, 1) and start (1, 0), the walk returns from
            // (0, 1), but the next direction is 5 and the first was 3, so it goes on to (2, 1) and
            // ends on the second return.
            if (d < 0 || (x == sx && y == sy && chain.size() > 1 && d == first)) return;
            // Two directions back from the move is the first neighbour not yet ruled out from the
            // previous pixel: after a step down (4) the search begins at left (2). Four-neighbour
            // walks stay on even directions this way.
            x += dx[d], y += dy[d], search = (d + 6) % 8;
            chain.push_back(CPoint(x, y));
        }
    }
};

TEST(TraceBorder, EveryLabelOfRandomImagesEqualsTheStepByStepWalk) {
    using objtest::AreaKind;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        CPxBImage img;
        objtest::RandomBinary(img, 31, 23, 0.45, seed, seed % 2 == 0);
        objtest::SetArea(img, AreaKind(seed % 4), seed);
        CPxLabel label;
        // Without background labels the pixels around the objects read -1.
        label.Create(&img, seed % 3 ? NEIGHBOR_8 : NEIGHBOR_4, 0, int(seed % 4 < 2), 255);
        int** rows = label.Get2DIndex();
        unsigned char** mask = label.GetAOIMask().Get2DData();
        CPxTraceBorder tracer(label.Width(), label.Height(), rows, mask);
        PlainTracer plain{label.Width(), label.Height(), rows, mask};
        for (int l = 0; l < label.GetTotalCount(); ++l) {
            const CRect r = label.GetMER(l);
            // The top row of the label's rectangle holds at least one of its pixels, so the scan
            // ends. The leftmost one has no pixel of the label to its left, which makes it a valid
            // border start.
            int sx = int(r.left);
            while (rows[r.top][sx] != l) ++sx;
            for (int four : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " label " << l << " four "
                                                  << four);
                ASSERT_EQ(tracer.Trace(l, sx, int(r.top), four), 1);
                plain.trace(l, sx, int(r.top), four);
                ASSERT_EQ(Chain(tracer), plain.chain);
                EXPECT_EQ(tracer.GetConnectBorder(), plain.border);
                // An isolated pixel takes its region from a four-neighbour instead.
                if (plain.chain.size() > 1) {
                    EXPECT_EQ(tracer.GetConnectIndex(), plain.connect);
                }
            }
        }
    }
}

}  // namespace
