// The rank filters beside OpenCV where both compute the same thing: grey Max and Min equal
// cv::dilate and cv::erode with a rectangle and replicated borders (odd and even windows, the
// anchor at floor(n / 2) on both sides), Median equals cv::medianBlur for 3, 5 and 7.
#include <gtest/gtest.h>

#ifdef PXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pxvision/filter/PxImageFilter.h"
#include "tests/support/FilterTestSupport.h"

namespace {

cv::Mat TopDown(const CPxImage& img) {
    cv::Mat m(img.Height(), img.Width(), CV_8UC1);
    for (int y = 0; y < img.Height(); ++y)
        std::memcpy(m.ptr(y), img.GetLineData(y), size_t(img.Width()));
    return m;
}

// The first pixel where ours differs from OpenCV's inside [margin, size - margin), or "".
std::string FirstDifference(const CPxImage& ours, const cv::Mat& theirs, int margin) {
    for (int y = margin; y < ours.Height() - margin; ++y)
        for (int x = margin; x < ours.Width() - margin; ++x)
            if (ours.GetLineData(y)[x] != theirs.at<uint8_t>(y, x))
                return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(ours.GetLineData(y)[x]) + " vs " +
                       std::to_string(theirs.at<uint8_t>(y, x));
    return "";
}

TEST(ImageFilterRankOpenCV, GreyMaxMinMedianEqualOpenCV) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 203, 157, 5);
    // Runs of equal samples, as a real picture has, beside the noise.
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width() / 3; ++x)
            src.GetLineData(y)[x] = uint8_t((x / 9 + y / 7) * 23);
    const cv::Mat in = TopDown(src);
    for (int n : {2, 3, 4, 7, 16}) {
        const cv::Mat rect = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
        cv::Mat dilated, eroded;
        cv::dilate(in, dilated, rect, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::erode(in, eroded, rect, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        CPxImage s(src), dmax, dmin;
        CPxImageFilter fmax(dmax, s), fmin(dmin, s);
        ASSERT_EQ(fmax.Max(n), 1);
        ASSERT_EQ(fmin.Min(n), 1);
        EXPECT_EQ(FirstDifference(dmax, dilated, 0), "") << "Max " << n;
        EXPECT_EQ(FirstDifference(dmin, eroded, 0), "") << "Min " << n;
    }
    for (int n : {3, 5, 7}) {
        cv::Mat blurred;
        cv::medianBlur(in, blurred, n);
        CPxImage s(src), d;
        CPxImageFilter f(d, s);
        ASSERT_EQ(f.Median(n), 1);
        EXPECT_EQ(FirstDifference(d, blurred, n / 2), "") << "Median " << n;
    }
}

}  // namespace
#endif
