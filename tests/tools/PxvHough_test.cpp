// pxv hough and pxv fitline on small inputs written by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

class PxvHoughTest : public pxtest::PxvRunner {
protected:
    // 80 x 60: a horizontal line on row 20 and a shorter vertical one on column 50.
    void SetUp() override {
        PxvRunner::SetUp();
        CPxImage img(PXCM_GRAY8, 80, 60, 1);
        for (int x = 0; x < 80; ++x) img.GetLineData(20)[x] = 255;
        for (int y = 30; y < 50; ++y) img.GetLineData(y)[50] = 255;
        ASSERT_EQ(img.SaveDIB(path("edges.bmp").c_str()), 1);
    }
};

TEST_F(PxvHoughTest, PrintsTheLinesAndDrawsThem) {
    ASSERT_EQ(run("hough " + q("edges.bmp") + " --out " + q("lines.bmp")), 0) << m_err;
    EXPECT_NE(m_out.find("1 direction\n"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("direction 0: theta -90.00 deg (row 0), 1 line\n"), std::string::npos)
        << m_out;
    EXPECT_NE(m_out.find("(0.0, 20.0) - (79.0, 20.0)"), std::string::npos) << m_out;
    CPxImage drawn;
    ASSERT_EQ(drawn.LoadDIB(path("lines.bmp").c_str()), 1);
    EXPECT_EQ(drawn.GetColorModel(), PXCM_RGB24);
    EXPECT_EQ(drawn.GetAt(40, 20)[2], 255);  // red over the line
    EXPECT_EQ(drawn.GetAt(40, 20)[1], 0);
    EXPECT_EQ(drawn.GetAt(40, 5)[2], 0);

    // Inside an area around the vertical line only that one is found, clipped to the area.
    ASSERT_EQ(run("hough " + q("edges.bmp") + " --aoi 40,25,20,30 --theta 180"), 0) << m_err;
    EXPECT_NE(m_out.find("theta 0.00 deg (row 90), 1 line\n"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("(51.0, 25.0) - (51.0, 54.0)"), std::string::npos) << m_out;
}

TEST_F(PxvHoughTest, FitsALineThroughPoints) {
    std::ofstream(path("points.txt")) << "# x y\n0 10\n10 15\n20 20\n\n30 25\n40 30\n25 90\n";
    ASSERT_EQ(run("fitline " + q("points.txt")), 0) << m_err;
    EXPECT_NE(m_out.find("fitted line through 6 points\nstart "), std::string::npos) << m_out;
    float sx = 0, sy = 0, ex = 0, ey = 0;
    const size_t at = m_out.find("start ");
    ASSERT_EQ(std::sscanf(m_out.c_str() + at, "start %f %f\nend %f %f", &sx, &sy, &ex, &ey), 4);
    EXPECT_NEAR(sx, 0, 0.5);
    EXPECT_NEAR(sy, 10, 0.5);
    // The outlier (25, 90) does not move the line y = x / 2 + 10, but its projection on it,
    // (52, 36), is the farthest one.
    EXPECT_NEAR(ex, 52, 0.5);
    EXPECT_NEAR(ey, 36, 0.5);

    std::ofstream(path("two.txt")) << "1 2\n3 4\n";
    ASSERT_EQ(run("fitline " + q("two.txt") + " --cell 0.5"), 0) << m_err;
    EXPECT_NE(m_out.find("segment through 2 points\nstart 1 2\nend 3 4\n"), std::string::npos)
        << m_out;
}

TEST_F(PxvHoughTest, BadInputs) {
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --theta 1"), 2);
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --aoi 1,2,3"), 2);
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --aoi 100,100,5,5"), 2);
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --aoi 1,2,0,5"), 2);
    // A far corner beyond the int range is refused, not wrapped around.
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --aoi 2147483647,0,1,1"), 2);
    EXPECT_EQ(run("hough " + q("edges.bmp") + " --aoi 0,5,10,2147483647"), 2);
    EXPECT_EQ(run("hough " + q("missing.bmp")), 1);
    std::ofstream(path("bad.txt")) << "1 2\n3 x\n";
    EXPECT_EQ(run("fitline " + q("bad.txt")), 1);
    EXPECT_NE(m_err.find("line 2: expected \"x y\""), std::string::npos) << m_err;
    std::ofstream(path("one.txt")) << "1 2\n";
    EXPECT_EQ(run("fitline " + q("one.txt")), 1);
    EXPECT_NE(m_err.find("fewer than 2 points"), std::string::npos) << m_err;
    std::ofstream(path("same.txt")) << "1 2\n1 2\n1 2\n";
    EXPECT_EQ(run("fitline " + q("same.txt")), 1);
    EXPECT_EQ(run("fitline " + q("same.txt") + " --cell 0"), 2);
    EXPECT_EQ(run("fitline " + q("same.txt") + " --size 0"), 2);
}

}  // namespace
