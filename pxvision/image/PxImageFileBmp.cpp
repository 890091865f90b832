// Bitmap files beyond what CPxImage::LoadDIB reads: the 1-, 2- and 4-bit palette files
// (uncompressed), loaded as 8-bit index images with the file's palette, and the reason for a
// file the built-in reader refused (truncated, too large, a depth or compression not read).
//
// Every field is checked against the file's length before anything is allocated, in the
// order a reader would stumble on them: signature, header size, image size, pixel and byte limits,
// depth and compression, then that palette and rows lie inside the file.
#include <cstring>

#include "pxvision/image/PxImageFileCodecs.h"

namespace px {
namespace detail {

namespace {

constexpr size_t kFileHeader = 14;

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct BmpFields {
    uint32_t offBits = 0, headerSize = 0, compression = 0, colours = 0;
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    bool topDown = false;
    uint64_t rows = 0, paletteOffset = 0, pixelOffset = 0, stride = 0;
    int32_t xppm = 0, yppm = 0;
};

ImageFileResult bmpFailure(ImageFileError e, const std::string& message) {
    return FileFailure(e, ImageFormat::kBmp, message);
}

ImageFileResult truncated(uint64_t need, uint64_t have) {
    return bmpFailure(ImageFileError::kTruncated,
                      "truncated bitmap: the file ends after " + std::to_string(have) +
                          " of its " + std::to_string(need) + " bytes");
}

// The depth and compression: success for an uncompressed 1-, 2- or 4-bit file (read here),
// else why the file is not read.
ImageFileResult checkDepth(const BmpFields& f) {
    const bool low = f.bits == 1 || f.bits == 2 || f.bits == 4;
    if (low && f.compression == 0) return FileSuccess(ImageFormat::kBmp);
    if (f.compression == 2 && f.bits == 4)
        return bmpFailure(ImageFileError::kUnsupported,
                          "4-bit run-length bitmaps are not supported");
    if (f.compression == 4 || f.compression == 5)
        return bmpFailure(ImageFileError::kUnsupported,
                          std::string("bitmaps holding ") + (f.compression == 4 ? "JPEG" : "PNG") +
                              " data are not supported");
    if (f.compression == 3)
        return bmpFailure(ImageFileError::kUnsupported,
                          "bitmaps with colour masks other than 8-8-8 (32-bit) are not "
                          "supported");
    if (f.compression > 3)
        return bmpFailure(ImageFileError::kUnsupported,
                          "bitmap compression " + std::to_string(f.compression) +
                              " is not supported");
    if (f.bits == 1) return bmpFailure(ImageFileError::kUnsupported, "1-bit bitmaps are not supported");
    if (PXF_GetColorModel(f.bits) == PXCM_NONE)
        return bmpFailure(ImageFileError::kUnsupported,
                          std::to_string(f.bits) + "-bit bitmaps are not supported");
    return bmpFailure(ImageFileError::kCorrupt, "inconsistent bitmap header");
}

// The signature, header size and fields of d (n bytes of a file of fileSize bytes) into f.
ImageFileResult readHeaders(const uint8_t* d, size_t n, uint64_t fileSize, BmpFields& f) {
    if (n < 2 || d[0] != 'B' || d[1] != 'M')
        return bmpFailure(ImageFileError::kCorrupt, "not a bitmap file");
    if (n < kFileHeader + 4) return truncated(kFileHeader + 4, fileSize);
    f.offBits = u32(d + 10);
    f.headerSize = u32(d + 14);
    if (f.headerSize == 12)
        return bmpFailure(ImageFileError::kUnsupported,
                          "bitmaps with the 12-byte core header are not supported");
    if (f.headerSize != 40 && f.headerSize != 52 && f.headerSize != 56 && f.headerSize != 108 &&
        f.headerSize != 124)
        return bmpFailure(ImageFileError::kCorrupt,
                          "unknown bitmap header size " + std::to_string(f.headerSize));
    if (n < kFileHeader + 40 || fileSize < kFileHeader + f.headerSize)
        return truncated(kFileHeader + f.headerSize, fileSize);
    f.width = int32_t(u32(d + 18));
    f.height = int32_t(u32(d + 22));
    f.bits = u16(d + 28);
    f.compression = u32(d + 30);
    f.xppm = int32_t(u32(d + 38));
    f.yppm = int32_t(u32(d + 42));
    f.colours = u32(d + 46);
    if (f.width <= 0 || f.height == 0 || f.height == INT32_MIN)
        return bmpFailure(ImageFileError::kCorrupt, "invalid bitmap size " +
                                                        SizeText(f.width, f.height));
    f.topDown = f.height < 0;
    f.rows = f.topDown ? uint64_t(-int64_t(f.height)) : uint64_t(f.height);
    return FileSuccess(ImageFormat::kBmp);
}

// Reads and checks the headers of d (n bytes of a file of fileSize bytes). Success only for a
// palette file this reader decodes; otherwise the reason.
ImageFileResult inspect(const uint8_t* d, size_t n, uint64_t fileSize, BmpFields& f) {
    ImageFileResult r = readHeaders(d, n, fileSize, f);
    if (!r) return r;
    r = CheckLimits(f.width, int64_t(f.rows), 0, ImageFormat::kBmp);
    if (!r) return r;
    ImageFileResult depth = checkDepth(f);
    if (!depth && depth.error != ImageFileError::kCorrupt) return depth;

    // Where palette and rows lie (as the built-in reader places them).
    const uint64_t capacity = f.bits <= 8 ? uint64_t(1) << f.bits : 0;
    const uint64_t entries = f.colours == 0 || f.colours > capacity ? capacity : f.colours;
    f.paletteOffset = kFileHeader + f.headerSize + (f.compression == 3 && f.headerSize == 40 ? 12 : 0);
    const uint64_t paletteEnd = f.paletteOffset + 4 * entries;
    f.stride = ((uint64_t(f.width) * StorageBitCountForBits(f.bits) + 31) / 32) * 4;
    const uint64_t data = f.stride * f.rows;
    r = CheckLimits(f.width, int64_t(f.rows), data, ImageFormat::kBmp);
    if (!r) return r;
    f.pixelOffset = f.offBits >= paletteEnd && f.offBits <= fileSize ? f.offBits : paletteEnd;
    if (paletteEnd > fileSize) return truncated(paletteEnd + data, fileSize);
    if (f.compression == 1) {
        if (depth) return depth;
        return bmpFailure(ImageFileError::kCorrupt,
                          "corrupt run-length bitmap (top-down, or too little data for its size)");
    }
    if (data > fileSize - f.pixelOffset) return truncated(f.pixelOffset + data, fileSize);
    return depth;
}

}  // namespace

ImageFileResult DiagnoseBmp(const uint8_t* head, size_t headSize, uint64_t fileSize) {
    BmpFields f;
    return inspect(head, headSize, fileSize, f);
}

ImageFileResult DecodeBmpPalette(CPxImage& image, const uint8_t* d, size_t n) {
    BmpFields f;
    ImageFileResult r = inspect(d, n, n, f);
    if (!r) return r;
    r = CreateChecked(image, PXCM_GRAY8, f.width, int64_t(f.rows), ImageFormat::kBmp);
    if (!r) return r;
    RGBQUAD* palette = image.GetPalette();
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    const uint32_t capacity = 1u << f.bits;
    const uint32_t entries = f.colours == 0 || f.colours > capacity ? capacity : f.colours;
    std::memcpy(palette, d + f.paletteOffset, 4 * size_t(entries));
    for (uint32_t i = 0; i < entries; ++i) palette[i].rgbReserved = 0;

    const int bits = f.bits, perByte = 8 / bits, mask = (1 << bits) - 1;
    for (uint64_t row = 0; row < f.rows; ++row) {
        const uint8_t* src = d + f.pixelOffset + row * f.stride;
        const int y = f.topDown ? int(row) : int(f.rows - 1 - row);
        BYTE* dst = image.GetLineData(y);
        for (int x = 0; x < f.width; ++x) {
            const int shift = 8 - bits * (1 + x % perByte);
            dst[x] = BYTE((src[x / perByte] >> shift) & mask);
        }
    }
    image.GetBIH()->biXPelsPerMeter = f.xppm;
    image.GetBIH()->biYPelsPerMeter = f.yppm;
    image.CheckColorModel();
    return r;
}

}  // namespace detail
}  // namespace px
