// Internal: the per-format readers and writers behind px::LoadImageFile / SaveImageFile, and
// the helpers they share. One source file per format (PxImageFilePng.cpp, ...); a format whose
// library the build did not find compiles to functions that answer kNotBuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pxvision/image/PxImageFile.h"

class CFile;

namespace px {
namespace detail {

// A failed result of a format.
ImageFileResult FileFailure(ImageFileError error, ImageFormat format, const std::string& message);
inline ImageFileResult FileSuccess(ImageFormat format) {
    ImageFileResult r;
    r.format = format;
    return r;
}

// The pixel and byte limits (PxImage.h) and the 32-bit block, for an image of width x height
// whose pixel data takes dataBytes (0 to check the pixel count only): success or kTooLarge
// with a message naming the limit.
ImageFileResult CheckLimits(int64_t width, int64_t height, uint64_t dataBytes, ImageFormat format);

// The one gate before pixel memory: width and height positive and within int, width x height
// and the pixel data within the pixel and byte limits, the block within 32 bits; then
// image := model x width x height (pixels cleared). Allocation failure answers kNoMemory
// ("not enough memory for a W × H image") with the image empty; the other refusals leave it
// unchanged.
ImageFileResult CreateChecked(CPxImage& image, PXT_ColorModel model, int64_t width,
                              int64_t height, ImageFormat format);

// "W × H" for messages.
std::string SizeText(int64_t width, int64_t height);

// Per format: decode a whole file held in memory into image (created through CreateChecked;
// left for the caller to discard on failure), encode image to file.
ImageFileResult DecodeBmpPalette(CPxImage& image, const uint8_t* data, size_t size);
ImageFileResult DiagnoseBmp(const uint8_t* head, size_t headSize, uint64_t fileSize);
ImageFileResult DecodePng(CPxImage& image, const uint8_t* data, size_t size);
ImageFileResult EncodePng(const CPxImage& image, CFile& file);
ImageFileResult DecodeTiff(CPxImage& image, const uint8_t* data, size_t size);
ImageFileResult EncodeTiff(const CPxImage& image, CFile& file);
ImageFileResult DecodeJpeg(CPxImage& image, const uint8_t* data, size_t size);
ImageFileResult EncodeJpeg(const CPxImage& image, CFile& file);

// Whether each format can hold the model (success or kCannotHold with the reason).
ImageFileResult PngHolds(PXT_ColorModel model);
ImageFileResult TiffHolds(PXT_ColorModel model);
ImageFileResult JpegHolds(PXT_ColorModel model);

// Byte-order helpers: PNG, TIFF and JPEG keep colour samples red first; the image keeps them
// blue first. Swaps samples 0 and 2 of each pixel of a row (in place), 8- or 16-bit samples.
void SwapRedBlue(uint8_t* row, int width, int channels, int sampleBytes);

}  // namespace detail
}  // namespace px
