// Cross-check with cv::HoughLines where OpenCV is installed: the strongest cell of the
// accumulator names the same line as OpenCV's strongest line at the same theta resolution,
// within one bin of theta and one rho step.
#include <gtest/gtest.h>

#if defined(PXV_HAVE_OPENCV)

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pxvision/detect/PxHoughTransform.h"
#include "tests/support/HoughLines.h"

namespace {

using houghtest::CvLine;
using houghtest::kPi;

struct Scene {
    int w, h;
    std::vector<CvLine> lines;  // the first one is the longest
};

TEST(HoughOpenCV, StrongestLineAgreesWithHoughLines) {
    const Scene scenes[] = {
        {200, 150, {{kPi / 6, 60}, {1.2, 40}, {2.5, -20}}},
        {300, 300, {{0.02, 150}, {kPi / 2, 40}}},
        {256, 200, {{0.4, 120}, {1.75, 10}}},
        {180, 240, {{kPi / 2 + 0.3, 30}}},
    };
    const double step = kPi / 360;
    for (const Scene& scene : scenes) {
        CPxImage image(PXCM_GRAY8, scene.w, scene.h, 1);
        for (size_t i = 0; i < scene.lines.size(); ++i) {
            // Only the first line is drawn whole; the others are short pieces.
            houghtest::DrawLine(image, scene.lines[i].theta, scene.lines[i].rho, 255,
                                i == 0 ? 0 : 20, i == 0 ? -1 : 60);
        }
        cv::Mat mat(scene.h, scene.w, CV_8UC1);
        for (int y = 0; y < scene.h; ++y) {
            for (int x = 0; x < scene.w; ++x) mat.at<uint8_t>(y, x) = image.GetLineData(y)[x];
        }
        std::vector<cv::Vec2f> cvLines;
        cv::HoughLines(mat, cvLines, 1, step, 30);
        ASSERT_FALSE(cvLines.empty());

        CPxHoughTransform hough(360);
        ASSERT_EQ(hough.SetImage(&image), 1);
        ASSERT_EQ(hough.HoughTransform(), 1);
        const CvLine mine =
            houghtest::StrongestCellAsCvLine(*hough.GetAccumulator(), hough.GetRhoMax(), scene.h);
        const CvLine theirs{cvLines[0][1], cvLines[0][0]};
        EXPECT_TRUE(houghtest::SameCvLine(mine, theirs, step * 1.01, hough.GetRhoStep() * 1.01))
            << scene.w << "x" << scene.h << ": theta " << mine.theta << " rho " << mine.rho
            << " vs theta " << theirs.theta << " rho " << theirs.rho;
    }
}

}  // namespace

#endif  // PXV_HAVE_OPENCV
