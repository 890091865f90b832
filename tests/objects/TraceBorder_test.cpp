#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxvision/objects/PxTraceBorder.h"

namespace {

// A label picture: digits are labels, '.' is -1; 'x' marks a pixel outside the mask (-1).
struct LabelPicture {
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
    EXPECT_EQ(t.Trace(0, 2, 2, 0), 0);  // inner pixel
    EXPECT_EQ(t.Trace(0, 2, 2, 1), 0);
    EXPECT_EQ(t.Trace(0, -3, 9, 0), 0);  // outside the image
    EXPECT_EQ(t.Trace(0, 1, 1, 1), 1);
    EXPECT_EQ(t.GetPtCount(), 9);  // the 8 border pixels, start twice
    CPxTraceBorder empty;
    EXPECT_EQ(empty.Trace(0, 0, 0, 0), 0);
}

}  // namespace
