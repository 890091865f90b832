// Image files in the formats other programs write: one entry that loads by content and saves by
// extension.
//
// Formats: BMP is built in (CPxImage::LoadDIB / SaveDIB plus the 1-, 4- and 8-bit palette
// files); PNG, TIFF and JPEG are read and written through libpng, libtiff and libjpeg(-turbo)
// when the build found them (ImageFormatAvailable says which; a file of a format this build
// lacks gets kNotBuilt, not "unknown").
//
// What loads as what:
//   grey 8 bits                    PXCM_GRAY8 (PNG grey of 1, 2 and 4 bits scaled to 8)
//   grey 16 bits                   PXCM_GRAY16
//   RGB / RGBA 8 bits              PXCM_RGB24 / PXCM_RGBA32 (bytes blue, green, red, alpha)
//   RGB / RGBA 16 bits             PXCM_RGB48 / PXCM_RGBA64 (samples blue, green, red, alpha)
//   grey with alpha                PXCM_RGBA32 / PXCM_RGBA64 (grey copied into each colour)
//   palette (1, 2, 4, 8 bits)      with expandPalette: PXCM_GRAY8 when every entry is grey,
//                                  else PXCM_RGB24 (PXCM_RGBA32 for a PNG with transparency);
//                                  without: the 8-bit index image with its palette (BMP only)
// A bitmap of another depth loads as CPxImage::LoadDIB loads it.
//
// What saves as what (the extension picks the format, case-insensitive: .bmp .dib, .png,
// .tif .tiff, .jpg .jpeg):
//   BMP   every image LoadDIB reads back (CPxImage::SaveDIB)
//   PNG   grey 8, 10, 12, 16 bits (10 and 12 as 16-bit samples with their significant bits
//         recorded), RGB24, RGBA32, RGB48, RGBA64, 8-bit index images as palette PNG
//   TIFF  grey 8 and 16 bits, RGB24, RGBA32, RGB48, RGBA64; deflate-compressed
//   JPEG  grey 8 bits and RGB24, quality 90
// Models a format cannot hold (HSI, integers, floats, alpha in JPEG) get kCannotHold.
//
// Safety: every header is read and checked (width and height positive, the pixel and byte
// limits px::GetDIBPixelLimit() and px::GetDIBByteLimit(), the image's block within 32 bits;
// files are opened only when they are regular files) before any pixel memory is
// allocated; decoding errors of the libraries are caught and reported, never fatal. A failed
// load leaves the image empty. Saving to a path writes a new file beside the target and
// renames it over the target only when everything was written, so a failed save leaves the
// previous file as it was and no partial file behind.
#pragma once

#include <cstddef>
#include <string>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"

class CFile;

namespace px {

enum class ImageFormat { kUnknown = 0, kBmp, kPng, kTiff, kJpeg };

// Why a load or save failed. The result's message says it in words (without the path).
enum class ImageFileError {
    kNone = 0,
    kCannotOpen,        // the system's reason: no such file, permission, a directory, ...
    kEmpty,             // the file holds no bytes
    kUnknownFormat,     // no signature pxvision reads (the message names the format it found)
    kNotBuilt,          // PNG, TIFF or JPEG in a build without that library
    kUnsupported,       // a variant of a known format the reader does not handle
    kTruncated,         // the file ends before its pixels do
    kCorrupt,           // inconsistent headers or undecodable data
    kTooLarge,          // beyond the pixel or byte limit (PxImage.h), or a block beyond 32 bits
    kNoMemory,          // allocation failed: "not enough memory for a W × H image"
    kCannotWrite,       // the system's reason: permission, disk full, ...
    kUnknownExtension,  // SaveImageFile: the path's extension names no format
    kCannotHold,        // the format cannot hold the image's colour model
};

struct ImageFileResult {
    ImageFileError error = ImageFileError::kNone;
    ImageFormat format = ImageFormat::kUnknown;  // the file's format, when it was recognised
    std::string message;                         // empty on success
    explicit operator bool() const { return error == ImageFileError::kNone; }
};

struct ImageLoadOptions {
    // Palette images load as the colours they show (see above) instead of as indices.
    bool expandPalette = true;
};

// "BMP", "PNG", "TIFF", "JPEG" ("unknown" for kUnknown).
PX_API const char* ImageFormatName(ImageFormat format);
// 1 when this build reads and writes the format (BMP always).
PX_API int ImageFormatAvailable(ImageFormat format);
// The formats of this build, e.g. "BMP, PNG, TIFF, JPEG".
PX_API std::string ImageFormatsBuilt();
// The format a file's first bytes announce (kUnknown when none of the four).
PX_API ImageFormat ImageFormatOfSignature(const void* data, size_t size);
// The name of another image or file format recognised by its first bytes ("GIF", "WebP",
// "PNM", ...), or null. Used to say what a file is when it is not one pxvision reads.
PX_API const char* ForeignFormatOfSignature(const void* data, size_t size);
// The format the path's extension names (kUnknown when none).
PX_API ImageFormat ImageFormatOfPath(const char* path);

// Loads the file at path, whatever its format (found by content, not by name).
PX_API ImageFileResult LoadImageFile(CPxImage& image, const char* path,
                                     const ImageLoadOptions& options = ImageLoadOptions());
// Loads from a memory buffer (standard input, fuzzing).
PX_API ImageFileResult LoadImageFile(CPxImage& image, const void* data, size_t size,
                                     const ImageLoadOptions& options = ImageLoadOptions());

// Saves in the format the path's extension names, safely (see above).
PX_API ImageFileResult SaveImageFile(const CPxImage& image, const char* path);
// Writes the image in the format to an open file (a CFile, or a CSharedFile for memory) at its
// position. File errors are reported as kCannotWrite.
PX_API ImageFileResult SaveImageFile(const CPxImage& image, ImageFormat format, CFile& file);
// Checks that the format holds the image's model without writing anything (the same kCannotHold
// answer SaveImageFile would give); success otherwise.
PX_API ImageFileResult CheckImageFileFormat(const CPxImage& image, ImageFormat format);
// A caution about how other programs read the saved file, or "" (16-bit grey in a bitmap file
// is read as 5-5-5 colour by most programs).
PX_API std::string ImageFileWarning(const CPxImage& image, ImageFormat format);

// In place: an 8-bit image whose palette is not the grey ramp becomes the picture it shows,
// PXCM_GRAY8 when every entry is grey, else PXCM_RGB24; resolution kept, area of interest
// reset. Other images are unchanged. Returns 1; 0 when the new image cannot be allocated (the
// image may then be empty).
PX_API int ExpandPalette(CPxImage& image);

}  // namespace px
