// Bitmap files: CPxImage::SaveDIB / LoadDIB and their forms on an open file or a buffer.
//
// Writing: the 14-byte file header, then the image block exactly as held in memory (40-byte
// header, palette, bottom-up rows padded to 4 bytes). Such files open in every bitmap reader.
// An image built with another row alignment has its rows written padded to 4 bytes instead
// (and biSizeImage to match), as the file format has no other row layout.
//
// Reading accepts what the block can hold: uncompressed bitmaps (BI_RGB) of a bit depth with a
// colour model (8, 16, 24, 32, 48, 64, 96, 128, and the 10 and 12 bits this library writes),
// 32-bit BI_BITFIELDS files whose masks are the plain blue-green-red byte order (as other tools
// write 32-bit files), and 8-bit run-length files (BI_RLE8, as ImageMagick writes 8-bit
// bitmaps by default). Information headers of 40, 52, 56, 108 and 124 bytes are read;
// the palette follows the header; the pixels start at the file header's offset when it points
// behind the palette and leaves room for them, else right after the palette. Top-down files
// (negative height) load the right way up into the bottom-up block.
//
// Everything is checked against the file's length before the image is touched or anything is
// allocated: the signature, the header size, width > 0, height != 0, the bit depth, the
// compression, biClrUsed (0 meaning the depth's full palette; more than that is refused),
// stride x height within 32 bits, the pixel and byte limits (px::SetDIBPixelLimit,
// px::SetDIBByteLimit), and that palette and pixel rows lie inside the file. A run-length file
// must be bottom-up and its compressed data must be able to describe the image: at most 128
// pixels per byte of data (a run of 255 pixels takes 2 bytes); a file that leaves most of a
// huge image to the end-of-bitmap or move codes is refused rather than allocated. Of the
// encoded data, no more is read than an encoder can need for the image (2 bytes per pixel, an
// end-of-line code per row, the end-of-bitmap code), and the decoded rows and that buffer
// together are held to the byte limit. A refused file leaves the image unchanged.
//
// The file is opened only when it is a regular file (px::OpenRegularFile): a named pipe or
// device would block the caller or feed it without end. Saving goes through
// px::SafeFileWriter, so a failed save leaves an existing file as it was.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxSafeFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "bitmap headers are read and written in memory order: little-endian hosts only");

namespace {

std::atomic<uint64_t> g_pixelLimit{px::kDefaultDIBPixelLimit};
std::atomic<uint64_t> g_byteLimit{px::kDefaultDIBByteLimit};

constexpr WORD kSignature = 0x4D42;  // "BM"
constexpr uint64_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);

// Random-access reads from a file or a buffer; offsets are relative to where the bitmap starts.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t length() const = 0;
    // Reads exactly n bytes at off; false when they are not all there.
    virtual bool readAt(uint64_t off, void* dst, size_t n) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(CFile& f) : m_file(f), m_base(f.GetPosition()) {
        const ULONGLONG len = f.GetLength();
        m_length = len > m_base ? len - m_base : 0;
    }
    uint64_t length() const override { return m_length; }
    bool readAt(uint64_t off, void* dst, size_t n) override {
        if (off > m_length || n > m_length - off) return false;
        m_file.Seek(static_cast<LONGLONG>(m_base + off), CFile::begin);
        BYTE* p = static_cast<BYTE*>(dst);
        while (n > 0) {
            // CFile reads at most 4 GiB - 1 per call.
            const UINT chunk = static_cast<UINT>(std::min<size_t>(n, size_t(1) << 30));
            const UINT got = m_file.Read(p, chunk);
            if (got == 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }

private:
    CFile& m_file;
    ULONGLONG m_base;
    uint64_t m_length;
};

class MemorySource : public Source {
public:
    MemorySource(const void* data, size_t size)
        : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0) {}
    uint64_t length() const override { return m_size; }
    bool readAt(uint64_t off, void* dst, size_t n) override {
        if (off > m_size || n > m_size - off) return false;
        if (n) std::memcpy(dst, m_data + off, n);
        return true;
    }

private:
    const BYTE* m_data;
    size_t m_size;
};

// What a checked file holds and where.
struct DibLayout {
    BITMAPINFOHEADER header;  // as given, except biHeight made positive
    bool topDown;
    uint64_t paletteOffset;
    uint32_t paletteEntries;
    uint64_t pixelOffset;
    uint64_t dataSize;  // stride x height as the image will hold it
    bool rle8;          // pixels run-length encoded
    uint64_t rleSize;   // bytes of encoded data (rle8 only)
};

bool knownHeaderSize(DWORD size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Validates the headers against the source's length. Reads only the headers (and the masks).
bool checkDib(Source& src, DibLayout& out) {
    const uint64_t len = src.length();
    BITMAPFILEHEADER fh;
    DWORD infoSize = 0;
    if (!src.readAt(0, &fh, sizeof fh) || fh.bfType != kSignature) return false;
    if (!src.readAt(kFileHeaderBytes, &infoSize, sizeof infoSize) || !knownHeaderSize(infoSize))
        return false;
    if (kFileHeaderBytes + infoSize > len) return false;  // truncated header
    BITMAPINFOHEADER h;
    if (!src.readAt(kFileHeaderBytes, &h, sizeof h)) return false;

    if (PXF_GetColorModel(h.biBitCount) == PXCM_NONE) return false;  // 1, 4 bits and the like
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    const bool topDown = h.biHeight < 0;
    const int64_t height = topDown ? -int64_t(h.biHeight) : int64_t(h.biHeight);

    uint64_t paletteOffset = kFileHeaderBytes + infoSize;
    const bool rle8 = h.biCompression == BI_RLE8;
    if (rle8) {
        if (h.biBitCount != 8 || topDown) return false;  // the format has no other form
    } else if (h.biCompression == BI_BITFIELDS) {
        // Accepted only where the masks describe the plain byte order of a 32-bit pixel.
        if (h.biBitCount != 32) return false;
        DWORD masks[3];
        const uint64_t maskOffset = kFileHeaderBytes + 40;
        if (!src.readAt(maskOffset, masks, sizeof masks)) return false;
        if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu)
            return false;
        if (infoSize == 40) paletteOffset += sizeof masks;  // the masks follow a short header
    } else if (h.biCompression != BI_RGB) {
        return false;  // run-length and other encodings are not read
    }

    const uint64_t pixels = uint64_t(h.biWidth) * uint64_t(height);
    if (!px::FitsLoadLimits(pixels, 0)) return false;
    const int stride = PXF_Stride(h.biWidth, px::StorageBitCountForBits(h.biBitCount));
    if (stride <= 0) return false;
    const uint64_t dataSize = uint64_t(uint32_t(stride)) * uint64_t(height);
    const uint32_t capacity = static_cast<uint32_t>(PXF_GetPaletteCount(h.biBitCount));
    if (dataSize + 4u * capacity + sizeof(BITMAPINFOHEADER) > UINT32_MAX) return false;

    if (h.biClrUsed > capacity) return false;
    const uint32_t entries = h.biClrUsed == 0 ? capacity : h.biClrUsed;
    const uint64_t paletteEnd = paletteOffset + 4u * uint64_t(entries);
    if (paletteEnd > len) return false;

    uint64_t pixelOffset = paletteEnd;
    uint64_t rleSize = 0;
    if (rle8) {
        if (fh.bfOffBits >= paletteEnd && fh.bfOffBits < len) pixelOffset = fh.bfOffBits;
        rleSize = len - pixelOffset;
        if (h.biSizeImage != 0 && h.biSizeImage < rleSize) rleSize = h.biSizeImage;
        if (pixels > rleSize * 128) return false;  // cannot cover the image: refuse, not allocate
        rleSize = std::min<uint64_t>(rleSize, 2 * pixels + 2 * uint64_t(height) + 2);
        if (!px::FitsLoadLimits(pixels, dataSize + rleSize)) return false;
    } else {
        if (!px::FitsLoadLimits(pixels, dataSize)) return false;
        if (fh.bfOffBits >= paletteEnd && fh.bfOffBits <= len && dataSize <= len - fh.bfOffBits)
            pixelOffset = fh.bfOffBits;
        if (pixelOffset > len || dataSize > len - pixelOffset) return false;  // truncated data
    }

    out.header = h;
    out.header.biHeight = static_cast<LONG>(height);
    out.header.biCompression = BI_RGB;
    out.topDown = topDown;
    out.paletteOffset = paletteOffset;
    out.paletteEntries = entries;
    out.pixelOffset = pixelOffset;
    out.dataSize = dataSize;
    out.rle8 = rle8;
    out.rleSize = rleSize;
    return true;
}

// Decodes BI_RLE8 data into the image's bottom-up rows (already cleared: pixels the data does
// not reach stay 0). Runs and literal bytes past the end of a row are dropped; decoding stops
// at the end-of-bitmap code, after the last row, or where the data ends.
void decodeRle8(const BYTE* in, size_t n, CPxImage& image) {
    const int width = image.Width(), height = image.Height();
    int x = 0, row = 0;  // row counts from the bottom (file order)
    size_t i = 0;
    auto put = [&](BYTE v) {
        if (x < width) image.GetLineData(height - 1 - row)[x] = v;
        ++x;
    };
    while (i + 1 < n && row < height) {
        const BYTE count = in[i], value = in[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < width; ++k) put(value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++row;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // move right and up
                if (i + 1 >= n) return;
                x = std::min(x + in[i], width);
                row = std::min(row + in[i + 1], height);
                i += 2;
                break;
            default: {  // literal bytes, padded to an even count
                const size_t literal = value;
                const size_t avail = std::min(literal, n - i);
                for (size_t k = 0; k < avail; ++k) put(in[i + k]);
                i += literal + (literal & 1);
                break;
            }
        }
    }
}

// The rows of a bitmap file are padded to 4 bytes, whatever alignment the image was built
// with: the file's stride and data size for image; false when there is nothing to write or the
// file's sizes do not fit its 32-bit fields.
bool fileRows(const CPxImage& image, uint32_t& stride, uint32_t& dataSize) {
    if (!image.CheckCreated() || !image.GetBIH()) return false;
    const int s = PXF_Stride(image.Width(), px::StorageBitCountForBits(image.GetBIH()->biBitCount));
    if (s <= 0) return false;
    const uint64_t data = uint64_t(uint32_t(s)) * uint64_t(image.Height());
    const uint64_t file =
        kFileHeaderBytes + sizeof(BITMAPINFOHEADER) + 4u * uint64_t(image.GetPaletteCount()) + data;
    if (file > UINT32_MAX) return false;
    stride = uint32_t(s);
    dataSize = uint32_t(data);
    return true;
}

int loadDib(CPxImage& image, Source& src) {
    DibLayout d;
    if (!checkDib(src, d)) return 0;
    if (!image.Create(&d.header, 0)) return 0;
    // From here on the image is re-created: a read that fails now (a file that shrank after the
    // checks) leaves it empty rather than half loaded.
    try {
        bool ok = true;
        if (d.paletteEntries && image.GetPalette()) {
            ok = src.readAt(d.paletteOffset, image.GetPalette(), 4u * size_t(d.paletteEntries));
        }
        if (ok && d.dataSize != image.GetDataSizeBytes()) ok = false;
        if (ok && d.rle8) {
            std::vector<BYTE> encoded(static_cast<size_t>(d.rleSize));
            ok = src.readAt(d.pixelOffset, encoded.data(), encoded.size());
            if (ok) {
                image.Clear();
                decodeRle8(encoded.data(), encoded.size(), image);
            }
        } else if (ok) {
            ok = src.readAt(d.pixelOffset, image.GetData(), size_t(d.dataSize));
        }
        if (!ok) {
            image.Destroy();
            return 0;
        }
    } catch (...) {
        image.Destroy();
        throw;
    }
    if (d.topDown) {
        // The file's first row is the top row; the block keeps the bottom row first.
        const size_t stride = image.GetDataWidthBytes();
        std::vector<BYTE> tmp(stride);
        for (int i = 0, j = image.Height() - 1; i < j; ++i, --j) {
            BYTE* a = image.GetLineData(i);
            BYTE* b = image.GetLineData(j);
            std::memcpy(tmp.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, tmp.data(), stride);
        }
    }
    if (image.GetBitCount() == 8) image.CheckColorModel();
    return 1;
}

}  // namespace

namespace px {

void SetDIBPixelLimit(uint64_t pixels) {
    g_pixelLimit.store(pixels ? pixels : kDefaultDIBPixelLimit, std::memory_order_relaxed);
}

uint64_t GetDIBPixelLimit() {
    return g_pixelLimit.load(std::memory_order_relaxed);
}

void SetDIBByteLimit(uint64_t bytes) {
    g_byteLimit.store(bytes ? bytes : kDefaultDIBByteLimit, std::memory_order_relaxed);
}

uint64_t GetDIBByteLimit() {
    return g_byteLimit.load(std::memory_order_relaxed);
}

bool FitsLoadLimits(uint64_t pixels, uint64_t bytes) {
    return pixels <= GetDIBPixelLimit() && bytes <= GetDIBByteLimit();
}

int LoadDIB(CPxImage& image, CFile& file) {
    FileSource src(file);
    return loadDib(image, src);
}

int LoadDIB(CPxImage& image, const void* data, size_t size) {
    MemorySource src(data, size);
    return loadDib(image, src);
}

int SaveDIB(const CPxImage& image, CFile& file) {
    uint32_t fileStride = 0, fileData = 0;
    if (!fileRows(image, fileStride, fileData)) return 0;
    const DWORD headBytes =
        static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + 4u * uint32_t(image.GetPaletteCount()));
    BITMAPFILEHEADER fh;
    fh.bfType = kSignature;
    fh.bfSize = static_cast<DWORD>(kFileHeaderBytes) + headBytes + fileData;
    fh.bfReserved1 = 0;
    fh.bfReserved2 = 0;
    fh.bfOffBits = static_cast<DWORD>(kFileHeaderBytes) + headBytes;
    file.Write(&fh, sizeof fh);
    if (fileStride == image.GetDataWidthBytes()) {
        file.Write(image.GetBIH(), image.GetBlockSize());  // the block as it is
        return 1;
    }
    // Rows held with another alignment than the file's 4 bytes: each row's pixels are written
    // with the file's stride and zero padding, so the file says what it holds.
    BITMAPINFOHEADER h = *image.GetBIH();
    h.biSizeImage = fileData;
    file.Write(&h, sizeof h);
    if (image.GetPalette()) file.Write(image.GetPalette(), headBytes - DWORD(sizeof h));
    std::vector<BYTE> row(fileStride, 0);  // the pixels of a row, then zero padding
    const size_t n = static_cast<size_t>(
        (uint64_t(image.Width()) * px::StorageBitCountForBits(h.biBitCount) + 7) / 8);
    for (int y = image.Height() - 1; y >= 0; --y) {
        std::memcpy(row.data(), image.GetLineData(y), n);
        file.Write(row.data(), fileStride);
    }
    return 1;
}

}  // namespace px

int CPxImage::SaveDIB(const char* path) const {
    uint32_t fileStride = 0, fileData = 0;
    if (!path || !fileRows(*this, fileStride, fileData)) return 0;
    return px::WriteFileAtomically(path, [this](CFile& file) { return px::SaveDIB(*this, file) == 1; })
               ? 1
               : 0;
}

int CPxImage::LoadDIB(const char* path) {
    CFile file;
    if (!px::OpenRegularFile(file, path)) return 0;
    const int result = px::LoadDIB(*this, file);
    file.Close();
    return result;
}
