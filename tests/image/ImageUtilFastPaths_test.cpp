// Fast paths of CPxImageUtil checked against plain oracles: nearest resizing where the column
// map is a plain stride (equal width, exact halving) takes a block copy or a strided gather,
// and the right-angle turns of square images create their target without copying the source
// first, yet give every byte, the area and the resolution a copy would have given; the
// rotation by any angle, computed in bands of rows and tiles of columns, gives every pixel the
// per-pixel formula gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ImageUtilTestHelpers.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace {

CPxImage Noise(PXT_ColorModel model, int w, int h) {
    CPxImage image(model, w, h, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        BYTE* row = image.GetLineData(y);
        for (int i = 0; i < w * image.GetByteCount(); ++i) row[i] = BYTE(rng());
    }
    return image;
}

struct Case {
    PXT_ColorModel model;
    int w, h;    // source
    CRect rect;  // read area (empty: whole image)
    int dw, dh;  // output
};

TEST(ImageUtilFastPaths, StridedMapsReadTheMappedPixels) {
    const Case cases[] = {
        {PXCM_GRAY8, 64, 40, CRect(0, 0, 0, 0), 32, 20},    // exact halving
        {PXCM_GRAY8, 65, 41, CRect(0, 0, 0, 0), 32, 20},    // odd source, near halving
        {PXCM_GRAY8, 63, 41, CRect(0, 0, 0, 0), 32, 21},    // odd source, rounds up
        {PXCM_GRAY8, 64, 40, CRect(0, 0, 0, 0), 64, 20},    // equal width
        {PXCM_GRAY8, 64, 40, CRect(3, 5, 41, 25), 19, 10},  // halving an offset area
        {PXCM_GRAY8, 64, 40, CRect(3, 5, 41, 25), 38, 40},  // equal width, enlarged rows
        {PXCM_GRAY8, 9, 9, CRect(0, 0, 0, 0), 18, 18},      // enlarging
        {PXCM_GRAY8, 2, 2, CRect(0, 0, 0, 0), 1, 1},
        {PXCM_RGB24, 50, 30, CRect(0, 0, 0, 0), 25, 15},
        {PXCM_RGB24, 51, 30, CRect(1, 0, 51, 30), 25, 15},
        {PXCM_RGB24, 51, 30, CRect(0, 0, 0, 0), 51, 7},
        {PXCM_GRAY8, 2048, 600, CRect(0, 0, 0, 0), 1024, 300},  // split over threads
        {PXCM_GRAY16, 40, 20, CRect(0, 0, 0, 0), 20, 10},
        {PXCM_RGBA32, 40, 20, CRect(0, 0, 0, 0), 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh
                                        << " bytes " << PXF_GetByteCount(PXF_GetBitCount(c.model)));
        CPxImage src = Noise(c.model, c.w, c.h);
        const CRect r = c.rect.top == c.rect.bottom ? CRect(0, 0, c.w, c.h) : c.rect;
        std::vector<int> cols(c.dw), rows(c.dh);
        px::NearestIndexMap(r.left, r.Width(), c.dw, cols.data());
        px::NearestIndexMap(r.top, r.Height(), c.dh, rows.data());
        CPxImage out;
        ASSERT_EQ(CPxImageUtil(&src).Resize(out, CSize(c.dw, c.dh), c.rect), 1);
        ASSERT_EQ(out.Width(), c.dw);
        ASSERT_EQ(out.Height(), c.dh);
        const int bc = src.GetByteCount();
        for (int y = 0; y < c.dh; ++y) {
            const BYTE* d = out.GetLineData(y);
            const BYTE* s = src.GetLineData(rows[y]);
            for (int x = 0; x < c.dw; ++x)
                for (int b = 0; b < bc; ++b)
                    ASSERT_EQ(d[x * bc + b], s[cols[x] * bc + b]) << "x " << x << " y " << y;
            for (int i = c.dw * bc; i < int(out.GetDataWidthBytes()); ++i) ASSERT_EQ(d[i], 0);
        }
    }
}

TEST(ImageUtilFastPaths, SquareTurnsMatchACopyOverwritten) {
    CPxImage gray3 = Noise(PXCM_GRAY8, 3, 3);  // one padding byte per row
    CPxImage rgb5 = Noise(PXCM_RGB24, 5, 5);   // one padding byte per row
    CPxImage wide;                             // 16-byte rows, 9 bytes used
    wide.Create(8, 1, 16, 9, 9);
    CPxImage narrow;  // unpadded rows
    narrow.Create(8, 1, 1, 7, 7);
    CPxImage big = Noise(PXCM_GRAY8, 301, 301);  // split over threads
    for (CPxImage* img : {&wide, &narrow}) {
        for (int y = 0; y < img->Height(); ++y)
            for (int i = 0; i < int(img->GetDataWidthBytes()); ++i)
                img->GetLineData(y)[i] = BYTE(31 * y + 7 * i + 1);
    }
    CRect aoi(1, 1, 3, 2);
    for (CPxImage* img : {&gray3, &rgb5, &wide, &narrow, &big}) img->GetImageInfo().SetAOIRect(aoi);
    for (CPxImage* img : {&gray3, &rgb5, &wide, &narrow, &big}) {
        for (int degrees : {90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << img->Width() << " wide, " << degrees);
            const int n = img->Width(), bc = img->GetByteCount();
            CPxImage expected;
            expected.Create(*img);
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    int sx = n - 1 - x, sy = n - 1 - y;  // 180
                    if (degrees == 90) sx = y, sy = n - 1 - x;
                    if (degrees == 270) sx = n - 1 - y, sy = x;
                    for (int b = 0; b < bc; ++b)
                        expected.GetLineData(y)[x * bc + b] = img->GetLineData(sy)[sx * bc + b];
                }
            }
            CPxImage out(PXCM_GRAY8, 2, 2, 0);  // a block of other contents is replaced
            ASSERT_EQ(CPxImageUtil(img).Rotate(out, degrees), 1);
            ASSERT_EQ(out.GetDataWidthBytes(), expected.GetDataWidthBytes());
            ASSERT_EQ(out.GetColorModel(), expected.GetColorModel());
            for (int y = 0; y < n; ++y) {
                const size_t used = std::min(out.GetDataWidthBytes(), img->GetDataWidthBytes());
                ASSERT_EQ(std::memcmp(out.GetLineData(y), expected.GetLineData(y), used), 0)
                    << "row " << y;
            }
            EXPECT_EQ(out.GetImageInfo().GetAOIRect(), expected.GetImageInfo().GetAOIRect());
            EXPECT_EQ(std::memcmp(out.GetBIH(), expected.GetBIH(), sizeof(BITMAPINFOHEADER)), 0);
        }
    }
}

TEST(ImageUtilFastPaths, TiledRotationMatchesThePerPixelFormula) {
    const CSize sizes[] = {CSize(301, 177), CSize(130, 520), CSize(65, 31)};
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24}) {
        for (CSize sz : sizes) {
            CPxImage img(model, sz.cx, sz.cy, 1);
            pxtest::FillRandom(img, unsigned(sz.cx));
            for (float a : {45.0f, 200.5f, 3.0f, 93.7f}) {
                SCOPED_TRACE(testing::Message() << sz.cx << "x" << sz.cy << " " << a);
                CPxImage out, want;
                CPxBImage wantMask, gotMask;
                ASSERT_EQ(CPxImageUtil(&img).Rotate(out, a), 1);
                pxtest::RotateOracle(img, a, want, wantMask);
                ASSERT_TRUE(pxtest::SamePixels(out, want));
                out.GetImageInfo().GetAOIMask(gotMask);
                ASSERT_TRUE(pxtest::SamePixels(gotMask, wantMask));
            }
        }
    }
}

}  // namespace
