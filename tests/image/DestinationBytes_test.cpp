// Conversions and utilities that create their destination write every byte of it: whatever the memory held
// before (a freed image, a re-used block) never reaches the result or the files written from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImageUtil.h"
#include "tests/support/PxTestImages.h"

namespace {

using Conversion = int (*)(CPxImage&, const CPxImage&);

struct Case {
    const char* name;
    Conversion convert;
    PXT_ColorModel source, target;
};

const Case kCases[] = {
    {"GtoRGBA", GtoRGBA, PXCM_GRAY8, PXCM_RGBA32},
    {"RGBA2HSIA", RGBA2HSIA, PXCM_RGBA32, PXCM_HSIA32},
    {"HSIA2RGBA", HSIA2RGBA, PXCM_HSIA32, PXCM_RGBA32},
    {"MakeRGBA of grey", MakeRGBA, PXCM_GRAY8, PXCM_RGBA32},
    {"MakeRGBA of HSIA", MakeRGBA, PXCM_HSIA32, PXCM_RGBA32},
    {"RGBtoRGBA", RGBtoRGBA, PXCM_RGB24, PXCM_RGBA32},
    {"RGBA2RGB", RGBA2RGB, PXCM_RGBA32, PXCM_RGB24},
    {"RGBtoG", RGBtoG, PXCM_RGB24, PXCM_GRAY8},
    {"RGBAtoG", RGBAtoG, PXCM_RGBA32, PXCM_GRAY8},
    {"GtoRGB", GtoRGB, PXCM_GRAY8, PXCM_RGB24},
    {"RGBtoHSI", RGBtoHSI, PXCM_RGB24, PXCM_HSI24},
    {"HSItoRGB", HSItoRGB, PXCM_HSI24, PXCM_RGB24},
    {"Index2RGBA", Index2RGBA, PXCM_GRAY8, PXCM_RGBA32},  // fourth byte from the palette
};

// 7 pixels wide: rows of 1- and 3-byte pixels have padding.
constexpr int kWidth = 7, kHeight = 5;

CPxImage randomImage(PXT_ColorModel model) {
    return pxtest::RandomImage(model, kWidth, kHeight, unsigned(model));
}

// The bytes no pixel value defines: the fourth byte of a 4-byte pixel made from three
// channels, and the row padding. All must be 0.
int strayBytes(const CPxImage& img, bool fourthByteIsZero) {
    int stray = 0;
    const int bpp = img.GetByteCount();
    for (int y = 0; y < img.Height(); ++y) {
        const BYTE* row = img.GetLineData(y);
        for (DWORD i = 0; i < img.GetDataWidthBytes(); ++i) {
            const bool padding = i >= DWORD(bpp * img.Width());
            const bool fourth = fourthByteIsZero && bpp == 4 && i % 4 == 3;
            if ((padding || fourth) && row[i] != 0) ++stray;
        }
    }
    return stray;
}

TEST(ColorConvertDestination, EveryByteIsWrittenWhateverTheMemoryHeld) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CPxImage src = randomImage(c.source);
        // RGBtoRGBA writes alpha 0 by its rule; the three that leave it, and MakeRGBA through
        // them, give 0 as well, as ChangeCM does. Index2RGBA copies the palette's fourth byte.
        const bool fourthIsZero = c.convert != Index2RGBA && c.target != PXCM_RGB24;

        // A destination of the same layout is re-used block and all: what it held must go.
        std::vector<BYTE> results[2];
        const BYTE fills[2] = {0xAA, 0x55};
        for (int k = 0; k < 2; ++k) {
            CPxImage dst(c.target, kWidth, kHeight, 0);
            std::memset(dst.GetData(), fills[k], dst.GetDataSizeBytes());
            ASSERT_EQ(c.convert(dst, src), 1);
            ASSERT_EQ(dst.GetColorModel(), c.target);
            EXPECT_EQ(strayBytes(dst, fourthIsZero), 0);
            results[k].assign(dst.GetData(), dst.GetData() + dst.GetDataSizeBytes());
        }
        EXPECT_EQ(results[0], results[1]);

        // A fresh destination in memory just freed by a filled block of the same size.
        const size_t block = CPxImage(c.target, kWidth, kHeight, 0).GetBlockSize();
        {
            std::vector<std::unique_ptr<BYTE[]>> filled;
            for (int i = 0; i < 4; ++i) {
                filled.emplace_back(new BYTE[block]);
                std::memset(filled.back().get(), 0xAA, block);
            }
        }
        CPxImage fresh;
        ASSERT_EQ(c.convert(fresh, src), 1);
        EXPECT_EQ(strayBytes(fresh, fourthIsZero), 0);
        EXPECT_EQ(std::vector<BYTE>(fresh.GetData(), fresh.GetData() + fresh.GetDataSizeBytes()),
                  results[0]);
    }
}

// The extended copy re-creates its target of the same layout: the padding is not left over.
TEST(ImageUtilDestination, ExtendedCopyWritesItsPadding) {
    CPxImage src = randomImage(PXCM_RGB24);
    CPxImageUtil util;
    util.SetImage(&src);
    std::vector<BYTE> results[2];
    const BYTE fills[2] = {0xAA, 0x55};
    for (int k = 0; k < 2; ++k) {
        CPxImage dst(PXCM_RGB24, kWidth + 2, kHeight + 2, 0);
        std::memset(dst.GetData(), fills[k], dst.GetDataSizeBytes());
        ASSERT_EQ(util.GetDeltaImage(dst, 1, 1), 1);
        EXPECT_EQ(strayBytes(dst, false), 0);
        results[k].assign(dst.GetData(), dst.GetData() + dst.GetDataSizeBytes());
    }
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
