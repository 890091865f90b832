// Cross-check with cv::HoughLines where OpenCV is installed: the strongest cell of the
// accumulator names the same line as OpenCV's strongest line at the same theta resolution.
//
// The two conventions differ: here y points up and the column counts from 1 (X = x + 1,
// Y = H - 1 - row) and theta lies in [-pi/2, pi/2); OpenCV takes x = column, y = row and
// theta in [0, pi). A line (theta, rho) here is OpenCV's (-theta, rho - cos theta - (H - 1)
// sin theta), moved into [0, pi) by flipping the sign of rho.
#include <gtest/gtest.h>

#if defined(PXV_HAVE_OPENCV)

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pxvision/detect/PxHoughTransform.h"
#include "tests/support/HoughLines.h"

namespace {

using houghtest::kPi;

struct CvLine {
    double theta, rho;
};

// The accumulator's strongest cell as an OpenCV line (rho at the middle of the bin).
CvLine StrongestAsOpenCv(CPxHoughTransform& hough, int height) {
    const CPxDWImage& acc = *hough.GetAccumulator();
    int bestK = 0, bestR = 0;
    for (int k = 0; k < acc.Height(); ++k) {
        for (int r = 0; r < acc.Width(); ++r) {
            if (acc.GetAt(r, k) > acc.GetAt(bestR, bestK)) bestK = k, bestR = r;
        }
    }
    const double scale = acc.Width() / (2 * hough.GetRhoMax());
    const double rho = (bestR + 0.5 - acc.Width() / 2) / scale;
    const double theta = -kPi / 2 + bestK * hough.GetThetaStep();
    CvLine cv{-theta, rho - std::cos(theta) - (height - 1) * std::sin(theta)};
    if (cv.theta < 0) {
        cv.theta += kPi;
        cv.rho = -cv.rho;
    }
    return cv;
}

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
        const CvLine mine = StrongestAsOpenCv(hough, scene.h);
        double dTheta = std::fabs(mine.theta - cvLines[0][1]);
        double dRho = std::fabs(mine.rho - cvLines[0][0]);
        if (dTheta > kPi / 2) {  // the same line across the wrap at pi
            dTheta = kPi - dTheta;
            dRho = std::fabs(mine.rho + cvLines[0][0]);
        }
        EXPECT_LE(dTheta, step * 1.01) << scene.w << "x" << scene.h;
        EXPECT_LE(dRho, hough.GetRhoStep() * 1.01) << scene.w << "x" << scene.h << " theta "
                                                   << mine.theta << " vs " << cvLines[0][1];
    }
}

}  // namespace

#endif  // PXV_HAVE_OPENCV
