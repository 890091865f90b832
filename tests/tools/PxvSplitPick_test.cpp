// pxv split-objects and pxv pick on small pictures written by the test.
#include <gtest/gtest.h>

#include <string>

#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

// Each picture is 64 x 40, and the corner pixel at (63,0) touches neither disc, so it shows
// whether a command keeps or drops what is not connected.
class PxvSplitPickTest : public pxtest::PxvRunner {
protected:
    // Two overlapping discs (grey 200) on black, and a lone grey-200 pixel in the corner.
    void SetUp() override {
        PxvRunner::SetUp();
        CPxImage img(PXCM_GRAY8, 64, 40, 1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                // 144 is 12 squared, so both discs have radius 12 and their centres lie 22 apart:
                // on row 20 the first covers x 8 to 32 and the second 30 to 54, overlapping at 30
                // to 32.
                const bool a = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 144;
                const bool b = (x - 42) * (x - 42) + (y - 20) * (y - 20) <= 144;
                img.GetLineData(y)[x] = a || b ? 200 : 0;
            }
        img.GetLineData(0)[63] = 200;
        ASSERT_EQ(img.SaveDIB(path("discs.bmp").c_str()), 1);
    }
};

TEST_F(PxvSplitPickTest, SplitObjectsSeparatesTheDiscs) {
    ASSERT_EQ(run("split-objects " + q("discs.bmp") + " " + q("split.bmp") + " 8 --labels " +
                  q("labels.bmp")),
              0)
        << m_err;
    // The three objects are the two discs, which touch before the split, and the lone pixel.
    EXPECT_NE(m_out.find("3 objects after 8 iterations"), std::string::npos) << m_out;
    CPxImage split, labels;
    ASSERT_EQ(split.LoadDIB(path("split.bmp").c_str()), 1);
    // x 31 is midway between the centres at 20 and 42, so the cut is expected there and its
    // neighbour at 30 must stay object.
    EXPECT_EQ(split.GetLineData(20)[31], 0) << "the line between the discs";
    EXPECT_EQ(split.GetLineData(20)[30], 255);
    EXPECT_EQ(split.GetLineData(0)[63], 255) << "the lone pixel is kept";
    EXPECT_EQ(labels.LoadDIB(path("labels.bmp").c_str()), 1);

    // Status 2 is a usage error: first a negative iteration count, then a missing output file.
    EXPECT_EQ(run("split-objects " + q("discs.bmp") + " " + q("o.bmp") + " -1"), 2);
    EXPECT_EQ(run("split-objects " + q("discs.bmp")), 2);
}

TEST_F(PxvSplitPickTest, PickSelectsContiguouslyOrGlobally) {
    ASSERT_EQ(run("pick " + q("discs.bmp") + " " + q("mask.bmp") + " 20,20 --tolerance 0"), 0)
        << m_err;
    CPxImage mask;
    ASSERT_EQ(mask.LoadDIB(path("mask.bmp").c_str()), 1);
    EXPECT_EQ(mask.GetLineData(20)[42], 255) << "the second disc is connected to the first";
    EXPECT_EQ(mask.GetLineData(0)[63], 0) << "the lone pixel is not";
    // Kept as a copy because the next run replaces m_out.
    const std::string contiguous = m_out;

    ASSERT_EQ(run("pick " + q("discs.bmp") + " " + q("all.bmp") + " 20,20 --global"), 0) << m_err;
    ASSERT_EQ(mask.LoadDIB(path("all.bmp").c_str()), 1);
    EXPECT_EQ(mask.GetLineData(0)[63], 255);
    EXPECT_NE(contiguous, m_out) << "the global count includes the lone pixel";

    // Columns end at 63, so 64,0 is well formed but misses the picture: a failure (1), not a usage
    // error (2).
    EXPECT_EQ(run("pick " + q("discs.bmp") + " " + q("o.bmp") + " 64,0"), 1) << "outside";
    EXPECT_NE(m_err.find("outside"), std::string::npos) << m_err;
    // These arguments are wrong whatever the picture holds: a point without y, a neighbourhood
    // other than 4 or 8, a negative tolerance.
    EXPECT_EQ(run("pick " + q("discs.bmp") + " " + q("o.bmp") + " 5"), 2);
    EXPECT_EQ(run("pick " + q("discs.bmp") + " " + q("o.bmp") + " 5,5 --neighbor 6"), 2);
    EXPECT_EQ(run("pick " + q("discs.bmp") + " " + q("o.bmp") + " 5,5 --tolerance -1"), 2);
}

}  // namespace
