// Colour-model table and layout arithmetic.
#include <gtest/gtest.h>

#include "pxvision/image/PxColorModel.h"

namespace {

// Compares the colour-model queries and the row-size arithmetic with tables of literal expected
// values. ModelCase rows drive the first test, where each model number is cast to the enum and
// passed to every query. The later tests use small local tables for the reverse lookup from bit
// depth, bits to bytes, stride, zoom and palette size. Unsupported input is part of each table,
// because the functions answer it with a fixed fallback and not an error. The tests share no
// mutable state and can run in any order.
struct ModelCase {
    int model, bits, bytes, channels, format;
};

// The whole table: every model's bit, byte, channel count and data format.
const ModelCase kModels[] = {
    {101, 8, 1, 1, 100},
    {110, 8, 1, 1, 100},
    {111, 24, 3, 3, 130},
    {112, 24, 3, 3, 130},
    {113, 24, 3, 3, 130},
    {130, 24, 3, 3, 130},
    {140, 32, 4, 4, 140},
    {151, 32, 4, 4, 140},
    {200, 10, 2, 1, 300},
    {250, 12, 2, 1, 300},
    {300, 16, 2, 1, 300},
    {311, 48, 6, 3, 330},
    {330, 48, 6, 3, 330},
    {340, 64, 8, 4, 340},
    {351, 64, 8, 4, 340},
    {400, 24, 3, 1, 500},
    {500, 32, 4, 1, 500},
    {600, 48, 6, 1, 700},
    {700, 64, 8, 1, 700},
    {10500, 32, 4, 1, 10500},
    {10530, 96, 12, 3, 10530},
    {10531, 96, 12, 3, 10530},
    {10540, 128, 16, 4, 10540},
    {10541, 128, 16, 4, 10540},
    {10700, 64, 8, 1, 10700},
    // Not in the table.
    {0, 0, 0, 0, 0},
    {102, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0},
    {10701, 0, 0, 0, 0},
};

TEST(ColorModel, TableOfEveryModel) {
    for (const ModelCase& c : kModels) {
        const auto m = static_cast<PXT_ColorModel>(c.model);
        // The cast erases the model number's plain form, so the trace names the failing row.
        SCOPED_TRACE(c.model);
        EXPECT_EQ(PXF_GetBitCount(m), c.bits);
        EXPECT_EQ(PXF_GetByteCount(m), c.bytes);
        EXPECT_EQ(PXF_GetChannelCount(m), c.channels);
        EXPECT_EQ(PXF_GetIDataFormat(m), c.format);
        // Zero bits marks a row as an unknown model, and such a model has no alignment either.
        EXPECT_EQ(PXF_GetAlignByte(m), c.bits ? 4 : 0);
        // The 10- and 12-bit greys store 16 bits per sample.
        EXPECT_EQ(px::StorageBitCount(m), (c.bits == 10 || c.bits == 12) ? 16 : c.bits);
    }
    EXPECT_STREQ(px::ColorModelName(PXCM_GRAY12), "PXCM_GRAY12");
    EXPECT_STREQ(px::ColorModelName(static_cast<PXT_ColorModel>(7)), "unknown");
    EXPECT_STREQ(px::DataFormatName(PXDF_32F_C3), "PXDF_32F_C3");
}

TEST(ColorModel, DefaultModelPerBitDepth) {
    // Pairs of bit depth and default model. Several models share 24 bits, yet the answer must be
    // 130; a depth without a default gives 0.
    const int table[][2] = {{8, 110},  {10, 200}, {12, 250}, {16, 300},   {24, 130},
                            {32, 140}, {48, 330}, {64, 340}, {96, 10531}, {128, 10541},
                            {1, 0},    {4, 0},    {0, 0},    {-8, 0},     {31, 0}};
    for (const auto& t : table) EXPECT_EQ(PXF_GetColorModel(t[0]), t[1]) << t[0];
}

TEST(ColorModel, ByteCountOfBits) {
    // Bits round up to whole bytes: 9 bits need (9 + 7) / 8 = 2. Zero and negative counts give 0.
    const int table[][2] = {{1, 1}, {8, 1}, {9, 2}, {10, 2}, {24, 3}, {128, 16}, {0, 0}, {-3, 0}};
    for (const auto& t : table) EXPECT_EQ(PXF_GetByteCount(t[0]), t[1]) << t[0];
}

TEST(ColorModel, Stride) {
    // The row's bits are rounded up to a multiple of align, then divided by 8. For {5, 8, 32}, 40
    // bits become 64, which is 8 bytes.
    struct {
        int width, bits, align, expected;  // align 0: the two-argument form
    } cases[] = {
        {1, 8, 0, 4},
        {4, 8, 0, 4},
        {5, 8, 0, 8},
        {3, 24, 0, 12},
        {10, 1, 0, 4},
        {5, 8, 32, 8},
        {5, 8, 8, 5},
        {7, 16, 16, 14},
        {0, 8, 0, 0},
        {3, 128, 0, 48},
        // Out of range: negative inputs, a result beyond int, an alignment that is no power of 2.
        {-1, 8, 0, 0},
        {2147483647, 128, 0, 0},
        {5, 8, 24, 0},
        {5, 8, -32, 0},
        // Large but representable: computed in 64 bits.
        {100000000, 64, 0, 800000000},
    };
    for (const auto& c : cases) {
        const int got =
            c.align ? PXF_Stride(c.width, c.bits, c.align) : PXF_Stride(c.width, c.bits);
        EXPECT_EQ(got, c.expected) << c.width << " x " << c.bits << " / " << c.align;
    }
}

TEST(ColorModel, ZoomFactorAndPaletteCount) {
    EXPECT_EQ(PXF_GetZoomFactor(PXZL_1_1), 1.0f);
    // Powers of two are exact in a float, so plain equality holds without a tolerance.
    EXPECT_EQ(PXF_GetZoomFactor(PXZL_1_256), 0.00390625f);
    EXPECT_EQ(PXF_GetZoomFactor(PXZL_1_2), 0.5f);
    EXPECT_EQ(PXF_GetZoomFactor(PXZL_2_1), 2.0f);
    EXPECT_EQ(PXF_GetZoomFactor(PXZL_256_1), 256.0f);
    // Values outside the levels fall back to 1:1.
    EXPECT_EQ(PXF_GetZoomFactor(static_cast<PXT_ZoomLevel>(-1)), 1.0f);
    EXPECT_EQ(PXF_GetZoomFactor(static_cast<PXT_ZoomLevel>(17)), 1.0f);

    // The count is 2 to the power of the depth for 1, 4 and 8 bits only; 2 bits gives 0, not 4.
    const int table[][2] = {{1, 2}, {4, 16}, {8, 256}, {2, 0}, {16, 0}, {24, 0}, {0, 0}};
    for (const auto& t : table) EXPECT_EQ(PXF_GetPaletteCount(t[0]), t[1]) << t[0];
}

}  // namespace
