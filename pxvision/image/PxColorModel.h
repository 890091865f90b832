// Colour models, data formats and zoom levels, and the pure functions that derive an image's
// storage layout (bits, bytes, channels, stride, palette size) from its colour model.
//
// Every function here is table-driven, allocation-free and answers 0 for a model that is not
// one of the enumerators below (PXF_GetZoomFactor answers 1.0 for a level outside 0..16).
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"

// The colour model of an image: how many bits a pixel has and what its samples mean.
// 0 stands for an image that has not been created.
enum PXT_ColorModel : int32_t {
    PXCM_NONE = 0,
    PXCM_INDEX8 = 101,            // 8-bit palette index, palette not a grey ramp
    PXCM_GRAY8 = 110,             // 8-bit grey
    PXCM_HSI24 = 111,             // intensity, saturation, hue bytes
    PXCM_COLOR24_112 = 112,       // further three-channel 8-bit colour space
    PXCM_COLOR24_113 = 113,       // further three-channel 8-bit colour space
    PXCM_RGB24 = 130,             // blue, green, red bytes
    PXCM_RGBA32 = 140,            // blue, green, red, alpha bytes
    PXCM_HSIA32 = 151,            // intensity, saturation, hue and a fourth byte
    PXCM_GRAY10 = 200,            // 10-bit grey in a 16-bit sample
    PXCM_GRAY12 = 250,            // 12-bit grey in a 16-bit sample
    PXCM_GRAY16 = 300,            // 16-bit grey
    PXCM_COLOR48_311 = 311,       // three 16-bit channels, variant colour space
    PXCM_RGB48 = 330,             // three 16-bit channels
    PXCM_RGBA64 = 340,            // four 16-bit channels
    PXCM_COLOR64_351 = 351,       // four 16-bit channels, variant colour space
    PXCM_INT24 = 400,             // one 24-bit integer sample
    PXCM_INT32 = 500,             // one 32-bit integer sample
    PXCM_INT48 = 600,             // one 48-bit integer sample
    PXCM_INT64 = 700,             // one 64-bit integer sample
    PXCM_FLOAT32 = 10500,         // one 32-bit float
    PXCM_FLOAT96 = 10530,         // three 32-bit floats
    PXCM_FLOAT96_10531 = 10531,   // three 32-bit floats, variant
    PXCM_FLOAT128 = 10540,        // four 32-bit floats
    PXCM_FLOAT128_10541 = 10541,  // four 32-bit floats, variant
    PXCM_DOUBLE64 = 10700,        // one 64-bit float
};

// The sample layout on which operators dispatch: sample type and channel count, ignoring the
// colour space and the number of significant bits. 0 for a model not in the table.
enum PXT_IDataFormat : int32_t {
    PXDF_NONE = 0,
    PXDF_8U = 100,        // one 8-bit unsigned sample (101, 110)
    PXDF_8U_C3 = 130,     // three 8-bit samples (111, 112, 113, 130)
    PXDF_8U_C4 = 140,     // four 8-bit samples (140, 151)
    PXDF_16U = 300,       // one 16-bit unsigned sample (200, 250, 300)
    PXDF_16U_C3 = 330,    // three 16-bit samples (311, 330)
    PXDF_16U_C4 = 340,    // four 16-bit samples (340, 351)
    PXDF_32 = 500,        // one 32-bit integer sample (400, 500)
    PXDF_64 = 700,        // one 64-bit integer sample (600, 700)
    PXDF_32F = 10500,     // one 32-bit float (10500)
    PXDF_32F_C3 = 10530,  // three 32-bit floats (10530, 10531)
    PXDF_32F_C4 = 10540,  // four 32-bit floats (10540, 10541)
    PXDF_64F = 10700,     // one 64-bit float (10700)
};

// Display zoom steps: level n stands for the scale factor 2^(n - 8).
enum PXT_ZoomLevel : int32_t {
    PXZL_1_256 = 0,
    PXZL_1_128 = 1,
    PXZL_1_64 = 2,
    PXZL_1_32 = 3,
    PXZL_1_16 = 4,
    PXZL_1_8 = 5,
    PXZL_1_4 = 6,
    PXZL_1_2 = 7,
    PXZL_1_1 = 8,  // actual size
    PXZL_2_1 = 9,
    PXZL_4_1 = 10,
    PXZL_8_1 = 11,
    PXZL_16_1 = 12,
    PXZL_32_1 = 13,
    PXZL_64_1 = 14,
    PXZL_128_1 = 15,
    PXZL_256_1 = 16,
};

// Bits per pixel of the model (10 and 12 for the 10- and 12-bit grey models); 0 when unknown.
PX_API int PXF_GetBitCount(PXT_ColorModel model);
// Bytes for that many bits: bits / 8 rounded up (1 -> 1, 10 -> 2, 24 -> 3); 0 for bits <= 0.
PX_API int PXF_GetByteCount(int bits);
// Bytes per pixel of the model; 0 when unknown.
PX_API int PXF_GetByteCount(PXT_ColorModel model);
// Channels per pixel of the model; 0 when unknown.
PX_API int PXF_GetChannelCount(PXT_ColorModel model);
// Row alignment in bytes: 4 for every model; 0 when unknown.
PX_API int PXF_GetAlignByte(PXT_ColorModel model);
// The default model for a bit depth: 8 -> 110, 10 -> 200, 12 -> 250, 16 -> 300, 24 -> 130,
// 32 -> 140, 48 -> 330, 64 -> 340, 96 -> 10531, 128 -> 10541; any other depth -> 0.
PX_API PXT_ColorModel PXF_GetColorModel(int bits);
// The data format of the model; 0 when unknown.
PX_API PXT_IDataFormat PXF_GetIDataFormat(PXT_ColorModel model);
// Bytes per row when rows are padded to 32 bits: ((width * bits + 31) & ~31) / 8.
// Computed in 64 bits; 0 when width or bits is negative or the result does not fit an int.
PX_API int PXF_Stride(int width, int bits);
// Bytes per row for an alignment given in bits (a power of two, e.g. 32):
// ((width * bits + align - 1) & -align) / 8. Same range rules as above; 0 for an alignment
// that is not a positive power of two.
PX_API int PXF_Stride(int width, int bits, int alignBits);
// 2^(level - 8) for levels 0..16; 1.0 for any other value.
PX_API float PXF_GetZoomFactor(PXT_ZoomLevel level);
// Palette entries for a bit depth: 1 -> 2, 4 -> 16, 8 -> 256, anything else -> 0.
PX_API int PXF_GetPaletteCount(int bits);

namespace px {

// Bits per pixel used for the row stride: the bit count, except 16 for the 10- and 12-bit grey
// models, whose samples are held in 16 bits.
PX_API int StorageBitCount(PXT_ColorModel model);
// The same rule for a bit depth (10 and 12 -> 16).
inline int StorageBitCountForBits(int bits) {
    return (bits == 10 || bits == 12) ? 16 : bits;
}
// Name of the model as written in the interface ("PXCM_GRAY8"); "unknown" when not in the table.
PX_API const char* ColorModelName(PXT_ColorModel model);
// Name of the data format ("PXDF_8U"); "unknown" when not in the table.
PX_API const char* DataFormatName(PXT_IDataFormat format);

}  // namespace px
