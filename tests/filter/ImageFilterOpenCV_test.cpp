// The convolutions beside OpenCV where both compute the same thing: filter2D with the same
// kernel and replicated borders gives the exact integer sums (as 32-bit floats), to which the
// operator's arithmetic is applied; Sobel and Laplacian with absolute saturation give the
// operator's bytes directly.
#include <gtest/gtest.h>

#ifdef PXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pxvision/filter/PxImageFilter.h"
#include "tests/support/FilterTestSupport.h"

namespace {

// A top-down copy of an 8-bit grey image (Mat row y = image row y).
cv::Mat Wrap(const CPxImage& img) {
    cv::Mat m(img.Height(), img.Width(), CV_8UC1);
    for (int y = 0; y < img.Height(); ++y) std::memcpy(m.ptr(y), img.GetLineData(y), size_t(img.Width()));
    return m;
}

// Our result of a built-in kernel through the rectangular (operation) or square path.
CPxImage Ours(const CPxImage& src, PXT_DefinedCMask mask, bool square) {
    CPxImage s(src), d;
    CPxImageFilter f(d, s);
    int* k;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(mask, k, div, off, w, h);
    EXPECT_EQ(square ? f.Mask(k, w, div, off) : f.Mask(k, w, h, div, off), 1);
    return d;
}

// filter2D's exact sums with the operator's arithmetic applied.
CPxImage Reference(const CPxImage& src, PXT_DefinedCMask mask, bool square) {
    int* k;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(mask, k, div, off, w, h);
    cv::Mat kernel(h, w, CV_32F);
    for (int i = 0; i < w * h; ++i) kernel.at<float>(i / w, i % w) = float(k[i]);
    cv::Mat sums;
    cv::filter2D(Wrap(src), sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    CPxImage out(PXCM_GRAY8, src.Width(), src.Height(), 1);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const int64_t s = int64_t(sums.at<float>(y, x));
            int64_t v;
            if (square) {
                v = std::llabs((div ? s / div : s) + off);
            } else {
                v = std::llabs(s);
                if (div) v /= div;
                v += off;
            }
            out.GetLineData(y)[x] = BYTE(std::clamp<int64_t>(v, 0, 255));
        }
    return out;
}

TEST(ImageFilterOpenCV, Filter2DSobelAndLaplacian) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 211, 97, 21);
    for (PXT_DefinedCMask m : {PXDM_GAUSS3, PXDM_GAUSS5, PXDM_SOBEL_X, PXDM_SOBEL_Y,
                               PXDM_LAPLACE3, PXDM_EMBOSS3, PXDM_ROBERTS_D1, PXDM_LINE_7X3})
        for (bool square : {true, false}) {
            if (square && m == PXDM_LINE_7X3) continue;
            SCOPED_TRACE(::testing::Message() << int(m) << (square ? " square" : " generic"));
            EXPECT_TRUE(pxtest::SamePixels(Ours(src, m, square), Reference(src, m, square)));
        }
    // cv::Sobel and cv::Laplacian with |.| saturated to 8 bits are the operation's bytes.
    cv::Mat sx, lap, sx8, lap8;
    cv::Sobel(Wrap(src), sx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::convertScaleAbs(sx, sx8);
    cv::Laplacian(Wrap(src), lap, CV_16S, 1, 1, 0, cv::BORDER_REPLICATE);
    cv::convertScaleAbs(lap, lap8);
    CPxImage s(src), sobel, laplace;
    CPxImageFilter fs(sobel, s), fl(laplace, s);
    fs.FilterDirect(PXIP_SOBEL, 3, 0);
    fl.FilterDirect(PXIP_LAPLACE, 3, 0);
    EXPECT_TRUE(pxtest::SamePixels(sobel, [&] {
        CPxImage t(PXCM_GRAY8, 211, 97, 1);
        for (int y = 0; y < 97; ++y) std::memcpy(t.GetLineData(y), sx8.ptr(y), 211);
        return t;
    }()));
    EXPECT_TRUE(pxtest::SamePixels(laplace, [&] {
        CPxImage t(PXCM_GRAY8, 211, 97, 1);
        for (int y = 0; y < 97; ++y) std::memcpy(t.GetLineData(y), lap8.ptr(y), 211);
        return t;
    }()));
}

}  // namespace
#endif
