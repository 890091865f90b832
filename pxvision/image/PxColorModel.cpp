// Colour-model table and the layout functions derived from it.
#include "pxvision/image/PxColorModel.h"

#include <climits>
#include <cstdint>

namespace {

// Answers questions about image storage from one constant table: findModel picks the row of a
// colour model, and the model queries read a field of it or fall back to 0, PXCM_NONE's
// counterpart for formats, or "unknown". Byte count and storage bit count build on the bit count,
// so an unlisted model gives 0 there too. The stride functions take a bit depth instead of a model
// and share strideOf. Depth to model, zoom, palette size and format names have their own switches
// or arithmetic, so a new table row does not change them. Nothing here is mutable, so calls may
// come in any order.
struct ModelRow {
    PXT_ColorModel model;
    // Nominal bits, which can be fewer than the sample format holds: PXCM_GRAY10 has 10 here with
    // PXDF_16U.
    int bits;
    int channels;
    PXT_IDataFormat format;
    const char* name;
};

// The one table every layout function reads. Bytes per pixel are the bits rounded up to bytes.
constexpr ModelRow kModels[] = {
    {PXCM_INDEX8, 8, 1, PXDF_8U, "PXCM_INDEX8"},
    {PXCM_GRAY8, 8, 1, PXDF_8U, "PXCM_GRAY8"},
    {PXCM_HSI24, 24, 3, PXDF_8U_C3, "PXCM_HSI24"},
    {PXCM_COLOR24_112, 24, 3, PXDF_8U_C3, "PXCM_COLOR24_112"},
    {PXCM_COLOR24_113, 24, 3, PXDF_8U_C3, "PXCM_COLOR24_113"},
    {PXCM_RGB24, 24, 3, PXDF_8U_C3, "PXCM_RGB24"},
    {PXCM_RGBA32, 32, 4, PXDF_8U_C4, "PXCM_RGBA32"},
    {PXCM_HSIA32, 32, 4, PXDF_8U_C4, "PXCM_HSIA32"},
    {PXCM_GRAY10, 10, 1, PXDF_16U, "PXCM_GRAY10"},
    {PXCM_GRAY12, 12, 1, PXDF_16U, "PXCM_GRAY12"},
    {PXCM_GRAY16, 16, 1, PXDF_16U, "PXCM_GRAY16"},
    {PXCM_COLOR48_311, 48, 3, PXDF_16U_C3, "PXCM_COLOR48_311"},
    {PXCM_RGB48, 48, 3, PXDF_16U_C3, "PXCM_RGB48"},
    {PXCM_RGBA64, 64, 4, PXDF_16U_C4, "PXCM_RGBA64"},
    {PXCM_COLOR64_351, 64, 4, PXDF_16U_C4, "PXCM_COLOR64_351"},
    {PXCM_INT24, 24, 1, PXDF_32, "PXCM_INT24"},
    {PXCM_INT32, 32, 1, PXDF_32, "PXCM_INT32"},
    {PXCM_INT48, 48, 1, PXDF_64, "PXCM_INT48"},
    {PXCM_INT64, 64, 1, PXDF_64, "PXCM_INT64"},
    {PXCM_FLOAT32, 32, 1, PXDF_32F, "PXCM_FLOAT32"},
    {PXCM_FLOAT96, 96, 3, PXDF_32F_C3, "PXCM_FLOAT96"},
    {PXCM_FLOAT96_10531, 96, 3, PXDF_32F_C3, "PXCM_FLOAT96_10531"},
    {PXCM_FLOAT128, 128, 4, PXDF_32F_C4, "PXCM_FLOAT128"},
    {PXCM_FLOAT128_10541, 128, 4, PXDF_32F_C4, "PXCM_FLOAT128_10541"},
    {PXCM_DOUBLE64, 64, 1, PXDF_64F, "PXCM_DOUBLE64"},
};

const ModelRow* findModel(PXT_ColorModel model) {
    // PXCM_NONE has no row, so it takes the same nullptr path as an unlisted value. The pointer
    // refers to the constant table and must not be freed.
    for (const ModelRow& row : kModels) {
        if (row.model == model) return &row;
    }
    return nullptr;
}

// Stride in 64 bits; 0 for negative inputs or a result that does not fit an int.
int strideOf(int width, int bits, int64_t alignBits) {
    // The mask in the next step rounds correctly only for a power of two, the case where a value
    // and its predecessor share no set bit.
    if (width < 0 || bits < 0 || alignBits <= 0 || (alignBits & (alignBits - 1)) != 0) return 0;
    // Adding alignBits - 1 and clearing the low bits rounds up: width 5 at 24 bits is 120, plus 31
    // is 151, masked to 128, so 16 bytes. Widening width first keeps the product from overflowing
    // int.
    const int64_t rowBits = (int64_t(width) * bits + alignBits - 1) & -alignBits;
    const int64_t bytes = rowBits / 8;
    return bytes > INT_MAX ? 0 : static_cast<int>(bytes);
}

}  // namespace

int PXF_GetBitCount(PXT_ColorModel model) {
    const ModelRow* row = findModel(model);
    return row ? row->bits : 0;
}

int PXF_GetByteCount(int bits) {
    return bits <= 0 ? 0 : (bits + 7) / 8;
}

int PXF_GetByteCount(PXT_ColorModel model) {
    // The bit count selects the int overload: PXCM_GRAY12 gives 12 bits, then (12 + 7) / 8 = 2
    // bytes.
    return PXF_GetByteCount(PXF_GetBitCount(model));
}

int PXF_GetChannelCount(PXT_ColorModel model) {
    const ModelRow* row = findModel(model);
    return row ? row->channels : 0;
}

int PXF_GetAlignByte(PXT_ColorModel model) {
    // The lookup only tests membership; the 4 matches the 32-bit padding of the two-argument
    // PXF_Stride.
    return findModel(model) ? 4 : 0;
}

// Not the inverse of PXF_GetBitCount, because several models share a depth: PXCM_INT32 has 32
// bits, but 32 leads back to PXCM_RGBA32.
PXT_ColorModel PXF_GetColorModel(int bits) {
    switch (bits) {
        case 8:
            return PXCM_GRAY8;
        case 10:
            return PXCM_GRAY10;
        case 12:
            return PXCM_GRAY12;
        case 16:
            return PXCM_GRAY16;
        case 24:
            return PXCM_RGB24;
        case 32:
            return PXCM_RGBA32;
        case 48:
            return PXCM_RGB48;
        case 64:
            return PXCM_RGBA64;
        case 96:
            return PXCM_FLOAT96_10531;
        case 128:
            return PXCM_FLOAT128_10541;
        default:
            return PXCM_NONE;
    }
}

PXT_IDataFormat PXF_GetIDataFormat(PXT_ColorModel model) {
    const ModelRow* row = findModel(model);
    return row ? row->format : PXDF_NONE;
}

int PXF_Stride(int width, int bits) {
    // Bits are used as given, so 10-bit grey needs its storage depth: width 5 gives 8 bytes at 10
    // bits but 12 at 16.
    return strideOf(width, bits, 32);
}

int PXF_Stride(int width, int bits, int alignBits) {
    return strideOf(width, bits, alignBits);
}

float PXF_GetZoomFactor(PXT_ZoomLevel level) {
    const int n = static_cast<int>(level);
    if (n < 0 || n > 16) return 1.0f;
    // Exact powers of two: 2^(n - 8).
    return n >= 8 ? static_cast<float>(1u << (n - 8)) : 1.0f / static_cast<float>(1u << (8 - n));
}

int PXF_GetPaletteCount(int bits) {
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

namespace px {

int StorageBitCount(PXT_ColorModel model) {
    return StorageBitCountForBits(PXF_GetBitCount(model));
}

const char* ColorModelName(PXT_ColorModel model) {
    const ModelRow* row = findModel(model);
    return row ? row->name : "unknown";
}

// A switch rather than a table search, since several models share one format.
const char* DataFormatName(PXT_IDataFormat format) {
    switch (format) {
        case PXDF_8U:
            return "PXDF_8U";
        case PXDF_8U_C3:
            return "PXDF_8U_C3";
        case PXDF_8U_C4:
            return "PXDF_8U_C4";
        case PXDF_16U:
            return "PXDF_16U";
        case PXDF_16U_C3:
            return "PXDF_16U_C3";
        case PXDF_16U_C4:
            return "PXDF_16U_C4";
        case PXDF_32:
            return "PXDF_32";
        case PXDF_64:
            return "PXDF_64";
        case PXDF_32F:
            return "PXDF_32F";
        case PXDF_32F_C3:
            return "PXDF_32F_C3";
        case PXDF_32F_C4:
            return "PXDF_32F_C4";
        case PXDF_64F:
            return "PXDF_64F";
        default:
            return "unknown";
    }
}

}  // namespace px
