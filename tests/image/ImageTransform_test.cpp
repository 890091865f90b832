// CPxImageTransform: bilinear resizing through the channel split, against a per-pixel oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ImageUtilTestHelpers.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/platform/PxException.h"
#include "pxvision/platform/PxMessageBox.h"

using pxtest::FillRandom;
using pxtest::FillRandomFloat;
using pxtest::SamePixels;

namespace {

// Captures the message boxes shown while it lives.
class MessageCapture {
public:
    MessageCapture() {
        m_previous =
            px::SetMessageSink([this](const char* text, const char*) { texts.push_back(text); });
    }
    ~MessageCapture() { px::SetMessageSink(m_previous); }
    std::vector<std::string> texts;

private:
    px::MessageSink m_previous;
};

// The bilinear formula evaluated pixel by pixel with the positions accumulated as written:
// one channel c of sample type T, interpolated in A.
template <class T, class A>
void bilinearOracle(const CPxImage& src, CPxImage& dst, int c, CSize size, CRect r) {
    const float stepX = float(r.right - r.left) / float(size.cx);
    const float stepY = float(r.bottom - r.top) / float(size.cy);
    const int C = src.GetChannelCount();
    auto p = [&](int x, int y) {
        return reinterpret_cast<const T*>(src.GetLineData(y))[x * C + c];
    };
    float y = float(r.top);
    for (int j = 0; j < size.cy; ++j, y += stepY) {
        float x = float(r.left);
        for (int i = 0; i < size.cx; ++i, x += stepX) {
            const int x0 = int(x), x1 = std::min(x0 + 1, int(r.right) - 1);
            const int y0 = int(y), y1 = std::min(y0 + 1, int(r.bottom) - 1);
            const A fx = A(float(x - std::floor(x))), fy = A(float(y - std::floor(y)));
            A upper, lower;
            if constexpr (std::is_integral_v<T>) {
                upper = A(int64_t(p(x1, y0)) - int64_t(p(x0, y0))) * fx + A(p(x0, y0));
                lower = A(int64_t(p(x1, y1)) - int64_t(p(x0, y1))) * fx + A(p(x0, y1));
            } else {
                upper = (A(p(x1, y0)) - A(p(x0, y0))) * fx + A(p(x0, y0));
                lower = (A(p(x1, y1)) - A(p(x0, y1))) * fx + A(p(x0, y1));
            }
            reinterpret_cast<T*>(dst.GetLineData(j))[i * C + c] = T(upper + fy * (lower - upper));
        }
    }
}

template <class T, class A>
void oracle(const CPxImage& src, CPxImage& dst, CSize size, CRect r) {
    dst.Create(src.GetColorModel(), size.cx, size.cy, 1);
    for (int c = 0; c < src.GetChannelCount(); ++c) bilinearOracle<T, A>(src, dst, c, size, r);
}

TEST(ImageTransform, TwoColumnsIntoFour) {
    CPxImage img(PXCM_GRAY8, 2, 1, 1);
    *img.GetAt(0, 0) = 0;
    *img.GetAt(1, 0) = 100;
    MessageCapture capture;
    CPxImageTransform t;
    t.SetImage(&img);
    CPxImage out;
    ASSERT_EQ(t.Resize(CSize(4, 1), CRect(0, 0, 0, 0), &out), 1);
    const BYTE want[4] = {0, 50, 100, 100};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*out.GetAt(x, 0), want[x]);
}

TEST(ImageTransform, AgreesWithThePerPixelFormula) {
    MessageCapture capture;
    const CSize sizes[] = {CSize(1, 1), CSize(5, 4), CSize(31, 17), CSize(64, 48)};
    const CRect rects[] = {CRect(0, 0, 0, 0), CRect(3, 2, 17, 11), CRect(4, 0, 5, 24)};
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32, PXCM_GRAY16, PXCM_RGB48,
                                 PXCM_INT32, PXCM_FLOAT32, PXCM_FLOAT96, PXCM_DOUBLE64}) {
        CPxImage img(model, 21, 24, 1);
        const PXT_IDataFormat f = img.GetDataFormat();
        if (f == PXDF_32F || f == PXDF_32F_C3) {
            FillRandomFloat(img, unsigned(model));
        } else if (f == PXDF_64F) {
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 21; ++x) {
                    reinterpret_cast<double*>(img.GetLineData(y))[x] =
                        (x * 37 + y * 101) % 997 / 7.0;
                }
            }
        } else {
            FillRandom(img, unsigned(model));
        }
        CPxImageTransform t;
        t.SetImage(&img);
        for (const CRect& r0 : rects) {
            const CRect r = r0.top == r0.bottom ? img.GetRect() : r0;
            for (CSize sz : sizes) {
                CPxImage out, want;
                ASSERT_EQ(t.Resize(sz, r0, &out), 1) << model;
                switch (f) {
                    case PXDF_8U:
                    case PXDF_8U_C3:
                    case PXDF_8U_C4:
                        oracle<uint8_t, float>(img, want, sz, r);
                        break;
                    case PXDF_16U:
                    case PXDF_16U_C3:
                        oracle<uint16_t, float>(img, want, sz, r);
                        break;
                    case PXDF_32:
                        oracle<uint32_t, double>(img, want, sz, r);
                        break;
                    case PXDF_32F:
                    case PXDF_32F_C3:
                        oracle<float, float>(img, want, sz, r);
                        break;
                    default:
                        oracle<double, double>(img, want, sz, r);
                        break;
                }
                ASSERT_TRUE(SamePixels(out, want)) << model << " " << sz.cx << "x" << sz.cy;
            }
        }
    }
}

// The oracle's result for the image's sample type.
void oracleFor(const CPxImage& img, CPxImage& want, CSize sz, CRect r) {
    switch (img.GetDataFormat()) {
        case PXDF_8U:
        case PXDF_8U_C3:
        case PXDF_8U_C4:
            return oracle<uint8_t, float>(img, want, sz, r);
        case PXDF_16U:
        case PXDF_16U_C3:
            return oracle<uint16_t, float>(img, want, sz, r);
        case PXDF_32:
            return oracle<uint32_t, double>(img, want, sz, r);
        case PXDF_32F:
        case PXDF_32F_C3:
            return oracle<float, float>(img, want, sz, r);
        default:
            return oracle<double, double>(img, want, sz, r);
    }
}

// The resampling takes shortcuts where a weight is exactly zero (whole-number steps: every
// column or row is a source pixel) and has processor-specific row code; all of it must give
// the formula's values on both the baseline and the processor-specific rows: integer down-
// and upscaling, fractional factors, one-pixel sources and outputs, odd and wide rows, and
// rectangles that end inside the image or at its edges.
TEST(ImageTransform, EveryPathAgreesWithThePerPixelFormula) {
    MessageCapture capture;
    struct Case {
        CSize src;
        CRect rect;  // top = bottom: the whole image
        CSize out;
    };
    const Case cases[] = {
        {CSize(64, 40), CRect(0, 0, 0, 0), CSize(32, 20)},        // halving: whole taps, fy = 0
        {CSize(99, 61), CRect(0, 0, 0, 0), CSize(33, 61)},        // a third across, same height
        {CSize(203, 37), CRect(0, 0, 0, 0), CSize(157, 23)},      // fractional, wide odd rows
        {CSize(203, 37), CRect(5, 3, 203, 37), CSize(66, 17)},    // rectangle at the right edge
        {CSize(203, 37), CRect(0, 0, 0, 0), CSize(41, 9)},        // taps far apart
        {CSize(203, 37), CRect(11, 4, 190, 30), CSize(179, 52)},  // whole-number step 1 (crop)
        {CSize(45, 9), CRect(2, 1, 41, 8), CSize(131, 40)},       // upscaling inside the image
        {CSize(17, 5), CRect(0, 0, 0, 0), CSize(100, 25)},        // upscaling, right edge clamps
        {CSize(1, 1), CRect(0, 0, 0, 0), CSize(19, 7)},           // one source pixel
        {CSize(37, 29), CRect(0, 0, 0, 0), CSize(1, 1)},          // one output pixel
        {CSize(1, 30), CRect(0, 0, 0, 0), CSize(3, 11)},          // one column
        {CSize(300, 1), CRect(0, 0, 0, 0), CSize(77, 2)},         // one row
    };
    for (bool baseline : {false, true}) {
        px::SetBaselineKernelsOnly(baseline);
        for (PXT_ColorModel model :
             {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32, PXCM_GRAY16, PXCM_INT32, PXCM_FLOAT32}) {
            for (const Case& c : cases) {
                CPxImage img(model, c.src.cx, c.src.cy, 1);
                if (img.GetDataFormat() == PXDF_32F) {
                    FillRandomFloat(img, unsigned(model) + unsigned(c.src.cx));
                } else {
                    FillRandom(img, unsigned(model) + unsigned(c.src.cx));
                }
                CPxImageTransform t;
                t.SetImage(&img);
                CPxImage out, want;
                ASSERT_EQ(t.Resize(c.out, c.rect, &out), 1);
                oracleFor(img, want, c.out, c.rect.top == c.rect.bottom ? img.GetRect() : c.rect);
                ASSERT_TRUE(SamePixels(out, want))
                    << "model " << model << " baseline " << baseline << " " << c.src.cx << "x"
                    << c.src.cy << " -> " << c.out.cx << "x" << c.out.cy;
            }
        }
    }
    px::SetBaselineKernelsOnly(false);
}

// The destination is re-created as a cleared image: a reused pixel block full of old bytes
// keeps none of them in the row padding.
TEST(ImageTransform, RowPaddingOfAReusedDestinationIsCleared) {
    MessageCapture capture;
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24}) {
        CPxImage img(model, 13, 9, 1);
        FillRandom(img, 5);
        CPxImageTransform t;
        t.SetImage(&img);
        CPxImage out(model, 7, 5, 1);
        std::memset(out.GetData(), 0xAB, out.GetDataSizeBytes());
        ASSERT_EQ(t.Resize(CSize(7, 5), CRect(0, 0, 0, 0), &out), 1);
        const size_t used = size_t(7 * out.GetByteCount());
        ASSERT_LT(used, size_t(out.GetDataWidthBytes()));
        for (int y = 0; y < 5; ++y) {
            for (size_t i = used; i < out.GetDataWidthBytes(); ++i) {
                EXPECT_EQ(out.GetLineData(y)[i], 0) << model << " row " << y;
            }
        }
    }
}

TEST(ImageTransform, ShowsTheTimeAndKeepsTheModel) {
    CPxImage img(PXCM_HSI24, 8, 6, 1);
    FillRandom(img, 3);
    MessageCapture capture;
    CPxImageTransform t;
    t.SetImage(&img);
    // No target: the source is resized, from the working copy.
    const CPxImage before(img);
    ASSERT_EQ(t.Resize(CSize(8, 6), CRect(0, 0, 0, 0)), 1);
    EXPECT_TRUE(SamePixels(img, before));  // same size: every position is a pixel centre
    ASSERT_EQ(t.Resize(CSize(4, 3), CRect(0, 0, 0, 0)), 1);
    EXPECT_EQ(img.GetColorModel(), PXCM_HSI24);
    EXPECT_EQ(img.GetSize(), CSize(4, 3));
    ASSERT_EQ(capture.texts.size(), 2u);
    double seconds = -1;
    char rest = 0;
    EXPECT_EQ(std::sscanf(capture.texts[0].c_str(), "Resize : %lf%c", &seconds, &rest), 1)
        << capture.texts[0];
    EXPECT_GE(seconds, 0.0);
    EXPECT_EQ(capture.texts[0].size(),
              std::string("Resize : ").size() + std::to_string(seconds).size());
}

TEST(ImageTransform, ChannelsAndRefusals) {
    MessageCapture capture;
    CPxImageTransform t;
    CPxImage out(PXCM_GRAY8, 2, 2, 1);
    EXPECT_EQ(t.Resize(CSize(3, 3), CRect(0, 0, 0, 0), &out), 0);  // no source
    EXPECT_THROW(t.GetSrcChannel(0), CInvalidArgException);
    CPxImage img(PXCM_RGB24, 6, 4, 1);
    t.SetImage(&img);
    EXPECT_EQ(t.Resize(CSize(3, 3), CRect(0, 2, 6, 2), &out), 1);  // top = bottom: whole image
    EXPECT_EQ(t.Resize(CSize(3, 3), CRect(0, 0, 7, 4), &out), 0);
    EXPECT_EQ(t.Resize(CSize(0, 3), CRect(0, 0, 0, 0), &out), 0);
    EXPECT_EQ(out.GetSize(), CSize(3, 3));
    EXPECT_THROW(t.GetDstChannel(3), CInvalidArgException);
    // Packed integer pixels have no interpolation here.
    CPxImage packed(PXCM_INT24, 4, 4, 1);
    t.SetImage(&packed);
    EXPECT_EQ(t.Resize(CSize(2, 2), CRect(0, 0, 0, 0), &out), 0);
    EXPECT_EQ(out.GetSize(), CSize(3, 3));
    EXPECT_EQ(capture.texts.size(), 1u);
}

TEST(ImageTransform, FactorRotationAndInversion) {
    MessageCapture capture;
    CPxImage img(PXCM_GRAY8, 6, 4, 1);
    FillRandom(img, 8);
    CPxImageTransform t;
    t.SetImage(&img);
    CPxImage out;
    ASSERT_EQ(t.Resize(0.5, &out), 1);
    EXPECT_EQ(out.GetSize(), CSize(3, 2));
    EXPECT_EQ(t.Resize(0.0, &out), 0);
    ASSERT_EQ(t.Rotate(90, &out), 1);
    EXPECT_EQ(out.GetSize(), CSize(4, 6));
    EXPECT_EQ(*out.GetAt(0, 0), *img.GetAt(0, 3));
    ASSERT_EQ(t.Invert(&out), 1);
    EXPECT_EQ(*out.GetAt(5, 3), 255 - *img.GetAt(5, 3));
    CPxImage w16(PXCM_GRAY16, 2, 2, 1);
    t.SetImage(&w16);
    EXPECT_EQ(t.Invert(&out), 0);
}

}  // namespace
