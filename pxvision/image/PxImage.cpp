// CPxImage and CPxBImage: creation, layout, pixel access and sub-images. The bitmap file
// reader and writer are in PxImageDib.cpp.
#include "pxvision/image/PxImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr LONG kDefaultPelsPerMeter = 3780;  // 96 DPI
constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void CPxImage::OnConstructed() {
    m_ColorModel = PXCM_NONE;
    m_pBlock = nullptr;
    m_nBlockSize = 0;
    m_pBIH = nullptr;
    m_pPalette = nullptr;
    m_pData = nullptr;
    m_ppLine = nullptr;
    m_nWidth = m_nHeight = 0;
    m_nBitCount = m_nByteCount = m_nChannelCount = 0;
    m_nChannelBit = m_nChannelByte = m_nAlignByte = 0;
    m_nStride = m_nDataSize = 0;
    m_ImageInfo.SetOwner(this);
}

CPxImage::CPxImage() {
    OnConstructed();
}

CPxImage::CPxImage(const CPxImage& other) {
    OnConstructed();
    CPxImage::Create(other);
}

CPxImage::CPxImage(PXT_ColorModel model, int width, int height, int clear) {
    OnConstructed();
    CPxImage::Create(model, width, height, clear);
}

CPxImage::CPxImage(PXT_ColorModel model, int width, int height, const void* data) {
    OnConstructed();
    CPxImage::Create(model, width, height, data);
}

CPxImage::CPxImage(PXT_ColorModel model, int width, int height, const CPxImageInfo& info) {
    OnConstructed();
    CPxImage::Create(model, width, height, info);
}

CPxImage::CPxImage(const BITMAPINFOHEADER* header, int copyAll) {
    OnConstructed();
    CPxImage::Create(header, copyAll);
}

CPxImage::CPxImage(int bits, int width, int height, const void* data) {
    OnConstructed();
    CPxImage::Create(bits, width, height, data);
}

CPxImage::CPxImage(int bits, int channels, int alignByte, int width, int height) {
    OnConstructed();
    CPxImage::Create(bits, channels, alignByte, width, height);
}

CPxImage& CPxImage::operator=(const CPxImage& other) {
    Create(other);
    return *this;
}

CPxImage::~CPxImage() {
    Clean();
}

// ---------------------------------------------------------------------------------------------
// Building blocks

void CPxImage::CleanData() {
    delete[] m_pBlock;
    delete[] m_ppLine;
    m_pBlock = nullptr;
    m_ppLine = nullptr;
    m_pBIH = nullptr;
    m_pPalette = nullptr;
    m_pData = nullptr;
    m_nBlockSize = 0;
}

void CPxImage::Clean() {
    CleanData();
    m_ColorModel = PXCM_NONE;
    m_nWidth = m_nHeight = 0;
    m_nBitCount = m_nByteCount = m_nChannelCount = 0;
    m_nChannelBit = m_nChannelByte = m_nAlignByte = 0;
    m_nStride = m_nDataSize = 0;
}

void CPxImage::Destroy() {
    Clean();
}

int CPxImage::Init(PXT_ColorModel model, int width, int height, int clear) {
    if (model == PXCM_NONE) {
        Clean();
        return 0;
    }
    // InitData releases (or reuses) the previous block itself; the fields are all rewritten.
    m_ColorModel = model;
    return InitData(PXF_GetBitCount(model), PXF_GetChannelCount(model), PXF_GetAlignByte(model),
                    width, height, clear);
}

int CPxImage::InitData(int bits, int channels, int alignByte, int width, int height, int clear) {
    const bool alignOk = alignByte > 0 && alignByte <= 64 && (alignByte & (alignByte - 1)) == 0;
    if (width <= 0 || height <= 0 || bits <= 0 || channels <= 0 || !alignOk) {
        // Nothing to hold: the image is empty (model 0), its area the empty image.
        Clean();
        m_ImageInfo.InitAOI();
        return 1;
    }
    const int stride = PXF_Stride(width, px::StorageBitCountForBits(bits), 8 * alignByte);
    const int paletteCount = PXF_GetPaletteCount(bits);
    const uint64_t dataSize = uint64_t(uint32_t(stride)) * uint64_t(height);
    const uint64_t blockSize = dataSize + 4u * uint64_t(paletteCount) + kHeaderBytes;
    if (stride <= 0 || blockSize > UINT32_MAX) {
        // The block must be describable by the header's 32-bit sizes: treat it as an
        // allocation that cannot succeed.
        Clean();
        m_ImageInfo.InitAOI();
        throw std::bad_alloc();
    }

    // A block (and row table) of exactly the size needed is reused instead of being freed and
    // allocated again: re-creating an image of the same layout, as a loop loading frames or an
    // operator re-creating its destination does, then costs no allocation and no page faults.
    // The pixels are unspecified after creation either way.
    BYTE* block = m_pBlock;
    BYTE** lines = m_ppLine;
    const bool reuseBlock = block && m_nBlockSize == blockSize;
    const bool reuseLines = lines && m_nHeight == height;
    m_pBlock = nullptr;
    m_ppLine = nullptr;
    if (!reuseBlock) delete[] block;
    if (!reuseLines) delete[] lines;
    CleanData();
    try {
        m_pBlock = reuseBlock ? block : new BYTE[blockSize];
        m_ppLine = reuseLines ? lines : new BYTE*[static_cast<size_t>(height)];
    } catch (...) {
        if (reuseLines) m_ppLine = lines;
        if (reuseBlock) m_pBlock = block;
        Clean();
        m_ImageInfo.InitAOI();
        throw;
    }

    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bits;
    m_nByteCount = PXF_GetByteCount(bits);
    m_nChannelCount = channels;
    m_nChannelBit = bits / channels;
    m_nChannelByte = PXF_GetByteCount(m_nChannelBit);
    m_nAlignByte = alignByte;
    m_nStride = static_cast<DWORD>(stride);
    m_nDataSize = static_cast<DWORD>(dataSize);
    m_nBlockSize = static_cast<DWORD>(blockSize);

    m_pBIH = reinterpret_cast<BITMAPINFOHEADER*>(m_pBlock);
    std::memset(m_pBIH, 0, kHeaderBytes);
    m_pBIH->biSize = kHeaderBytes;
    m_pBIH->biWidth = width;
    m_pBIH->biHeight = height;
    m_pBIH->biPlanes = 1;
    m_pBIH->biBitCount = static_cast<WORD>(bits);
    m_pBIH->biCompression = BI_RGB;
    m_pBIH->biSizeImage = m_nDataSize;
    m_pBIH->biXPelsPerMeter = kDefaultPelsPerMeter;
    m_pBIH->biYPelsPerMeter = kDefaultPelsPerMeter;
    m_pBIH->biClrUsed = static_cast<DWORD>(paletteCount);
    m_pBIH->biClrImportant = 0;

    CreatePalette();
    m_pData = m_pBlock + kHeaderBytes + 4 * paletteCount;
    for (int i = 0; i < height; ++i) {
        m_ppLine[i] = m_pData + static_cast<size_t>(height - 1 - i) * m_nStride;
    }
    if (clear) std::memset(m_pData, 0, m_nDataSize);
    m_ImageInfo.InitAOI();
    return 1;
}

void CPxImage::CreatePalette() {
    const int count = PXF_GetPaletteCount(m_nBitCount);
    if (count == 0 || !m_pBlock) {
        m_pPalette = nullptr;
        return;
    }
    m_pPalette = reinterpret_cast<RGBQUAD*>(m_pBlock + kHeaderBytes);
    // Grey ramp over the full byte range of the depth's palette (entry 255 is 0xFFFFFFFF).
    for (int i = 0; i < count; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        m_pPalette[i] = RGBQUAD{v, v, v, v};
    }
}

int CPxImage::CheckGray() const {
    if (m_nBitCount != 8 || !m_pPalette) return 0;
    const int count = GetPaletteCount();
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& e = m_pPalette[i];
        if (e.rgbBlue != e.rgbGreen || e.rgbGreen != e.rgbRed) return 0;
    }
    return 1;
}

void CPxImage::CheckColorModel() {
    if (m_nBitCount != 8 || !m_pBlock) return;
    m_ColorModel = CheckGray() ? PXCM_GRAY8 : PXCM_INDEX8;
}

// ---------------------------------------------------------------------------------------------
// Create overloads

int CPxImage::Create(PXT_ColorModel model, int width, int height, int clear) {
    Init(model, width, height, clear);
    if (model == PXCM_NONE) m_ImageInfo.InitAOI();
    return 1;
}

int CPxImage::Create(PXT_ColorModel model, int width, int height, const void* data) {
    Init(model, width, height, 0);
    if (model == PXCM_NONE) m_ImageInfo.InitAOI();
    if (data && m_pData) std::memmove(m_pData, data, m_nDataSize);
    return 1;
}

int CPxImage::Create(PXT_ColorModel model, int width, int height, const CPxImageInfo& info) {
    if (&info == &m_ImageInfo) {
        // The area to copy in is this image's own: keep a copy across the re-creation.
        const CPxImageInfo keep(info);
        return Create(model, width, height, keep);
    }
    Init(model, width, height, 0);
    m_ImageInfo = info;
    return 1;
}

int CPxImage::Create(int bits, int width, int height, const void* data) {
    const PXT_ColorModel model = PXF_GetColorModel(bits);
    Init(model, width, height, 0);
    if (model == PXCM_NONE) m_ImageInfo.InitAOI();
    if (data && m_pData) std::memmove(m_pData, data, m_nDataSize);
    if (bits == 8) CheckColorModel();
    return 1;
}

int CPxImage::Create(int bits, int channels, int alignByte, int width, int height) {
    m_ColorModel = PXF_GetColorModel(bits);
    InitData(bits, channels, alignByte, width, height, 0);
    if (bits == 8) CheckColorModel();
    return 1;
}

int CPxImage::Create(const BITMAPINFOHEADER* header, int copyAll) {
    if (!header) return 0;
    const PXT_ColorModel model = PXF_GetColorModel(header->biBitCount);
    if (model == PXCM_NONE || header->biWidth <= 0 || header->biHeight <= 0) return 0;
    // Refuse, unchanged, a size whose block cannot be described by 32-bit header fields.
    const int stride = PXF_Stride(header->biWidth, px::StorageBitCountForBits(header->biBitCount));
    const uint64_t block = uint64_t(uint32_t(stride)) * uint64_t(header->biHeight) +
                           4u * uint64_t(PXF_GetPaletteCount(header->biBitCount)) + kHeaderBytes;
    if (stride <= 0 || block > UINT32_MAX) return 0;

    const BITMAPINFOHEADER given = *header;  // header may point into this image's block
    if (copyAll) {
        // Keep the source alive across Init when it is this image's own block.
        if (reinterpret_cast<const BYTE*>(header) == m_pBlock && m_pBlock) {
            // keep has the standard row alignment; when this image was built with another one,
            // the blocks differ in size: keep's rows (copied row by row) are kept and only the
            // header and palette are taken byte for byte, never writing past keep's block.
            CPxImage keep(*this);
            const size_t raw = keep.m_nBlockSize == m_nBlockSize
                                   ? m_nBlockSize
                                   : kHeaderBytes + 4u * size_t(GetPaletteCount());
            std::memcpy(keep.m_pBlock, m_pBlock, raw);
            return Create(keep.m_pBIH, 1);
        }
        Init(model, header->biWidth, header->biHeight, 0);
        std::memcpy(m_pBlock, header, m_nBlockSize);
    } else {
        Init(model, header->biWidth, header->biHeight, 0);
    }
    // The fields that describe the block's layout stay this block's own, so that the header
    // always matches the palette and rows that follow it (a header claiming a compression, a
    // top-down order or another palette size would mislead every reader of the block, this
    // library's SaveDIB output included). The resolution is taken from the given header.
    const BITMAPINFOHEADER layout = *m_pBIH;
    if (copyAll) *m_pBIH = given;
    m_pBIH->biSize = layout.biSize;
    m_pBIH->biWidth = layout.biWidth;
    m_pBIH->biHeight = layout.biHeight;
    m_pBIH->biPlanes = layout.biPlanes;
    m_pBIH->biBitCount = layout.biBitCount;
    m_pBIH->biCompression = layout.biCompression;
    m_pBIH->biSizeImage = layout.biSizeImage;
    m_pBIH->biClrUsed = layout.biClrUsed;
    m_pBIH->biXPelsPerMeter = given.biXPelsPerMeter;
    m_pBIH->biYPelsPerMeter = given.biYPelsPerMeter;
    m_pBIH->biClrImportant = given.biClrImportant <= layout.biClrUsed ? given.biClrImportant : 0;
    if (model == PXCM_GRAY8) CheckColorModel();
    return 1;
}

int CPxImage::Create(const CPxImage& other) {
    if (&other == this) return 0;
    if (!other.m_pData ||
        other.m_nStride ==
            DWORD(PXF_Stride(other.m_nWidth, px::StorageBitCount(other.m_ColorModel)))) {
        Create(other.m_ColorModel, other.m_nWidth, other.m_nHeight,
               static_cast<const void*>(other.m_pData));
    } else {
        // other was built with another row alignment: copy row by row, not past its rows.
        Create(other.m_ColorModel, other.m_nWidth, other.m_nHeight,
               static_cast<const void*>(nullptr));
        if (m_pData) {
            const size_t n = std::min<size_t>(m_nStride, other.m_nStride);
            for (int y = 0; y < m_nHeight; ++y) std::memcpy(m_ppLine[y], other.m_ppLine[y], n);
        }
    }
    m_ImageInfo = other.m_ImageInfo;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Properties and pixel operations

int CPxImage::GetAOIInfo(CRect& rect, CPxBImage& mask) const {
    return m_ImageInfo.GetAOIInfo(rect, mask);
}

namespace {

LONG dpiToPelsPerMeter(LONG dpi) {
    const double v = std::trunc(dpi * 39.37007874015748 + 0.5);
    if (v >= double(INT32_MAX)) return INT32_MAX;
    if (v <= double(INT32_MIN)) return INT32_MIN;
    return static_cast<LONG>(v);
}

}  // namespace

void CPxImage::SetXDPI(LONG dpi) {
    if (m_pBIH) m_pBIH->biXPelsPerMeter = dpiToPelsPerMeter(dpi);
}

void CPxImage::SetYDPI(LONG dpi) {
    if (m_pBIH) m_pBIH->biYPelsPerMeter = dpiToPelsPerMeter(dpi);
}

void CPxImage::Clear() {
    if (m_pData) std::memset(m_pData, 0, m_nDataSize);
}

void CPxImage::SetAll(const void* value) {
    if (!m_pData || !value || m_nByteCount <= 0) return;
    // Build the top row pixel by pixel, then copy it into every other row.
    BYTE* first = m_ppLine[0];
    const size_t bc = static_cast<size_t>(m_nByteCount);
    for (int x = 0; x < m_nWidth; ++x) std::memcpy(first + x * bc, value, bc);
    const size_t rowBytes = bc * static_cast<size_t>(m_nWidth);
    for (int y = 1; y < m_nHeight; ++y) std::memcpy(m_ppLine[y], first, rowBytes);
}

int CPxImage::GetChannel(int, CPxImage&) {
    return 0;
}
int CPxImage::GetChannelImage(CPxImage*&, int) {
    return 0;
}
int CPxImage::SetChannel(int, CPxImage&) {
    return 0;
}
int CPxImage::SetChannelImage(CPxImage*, int) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Sub-images

int CPxImage::GetImage(CPxImage& dst, CRect r) const {
    if (&dst == this) return 0;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX || !m_pData) {
        dst.Create(m_ColorModel, 0, 0, 1);
        return 0;
    }
    dst.Create(m_ColorModel, static_cast<int>(w), static_cast<int>(h), 1);
    if (!dst.m_pData || dst.m_nByteCount != m_nByteCount) return 0;
    // The overlap with this image is copied row by row; the rest stays cleared.
    const int x0 = std::max<int>(r.left, 0), x1 = std::min<int>(r.right, m_nWidth);
    const int y0 = std::max<int>(r.top, 0), y1 = std::min<int>(r.bottom, m_nHeight);
    if (x0 >= x1) return 0;
    const size_t bc = static_cast<size_t>(m_nByteCount);
    for (int y = y0; y < y1; ++y) {
        std::memcpy(dst.m_ppLine[y - r.top] + (x0 - r.left) * bc, m_ppLine[y] + x0 * bc,
                    (x1 - x0) * bc);
    }
    return 0;
}

void px::NearestIndexMap(int srcStart, int srcLen, int dstLen, int* index) {
    const float step = static_cast<float>(double(srcLen) / double(dstLen));
    const int last = srcStart + srcLen - 1;
    if (step >= 1.0f) {
        // Shrinking or equal size: the position starts at the first source index and grows by
        // the step (each sum rounded to a 32-bit float); the index is the position rounded
        // half away from zero, at most the last index.
        float position = static_cast<float>(srcStart);
        for (int i = 0; i < dstLen; ++i) {
            const double rounded = std::floor(double(position) + 0.5);
            index[i] = rounded >= double(last) ? last : static_cast<int>(rounded);
            position = static_cast<float>(position + step);
        }
        return;
    }
    // Enlarging: rounding the stepped position would shift the picture by half a source pixel
    // (2 -> 4 would read 0, 1, 1, 1). Destination pixel centres map onto the source pixel
    // under them instead, so an integer enlargement repeats every pixel equally (0, 0, 1, 1).
    for (int i = 0; i < dstLen; ++i) {
        const int k = static_cast<int>(std::floor((i + 0.5) * double(step)));
        index[i] = srcStart + std::min(std::max(k, 0), srcLen - 1);
    }
}

namespace {

template <size_t N>
void copyMapped(BYTE* dst, const BYTE* src, const int* cols, int count) {
    for (int i = 0; i < count; ++i) std::memcpy(dst + i * N, src + size_t(cols[i]) * N, N);
}

void copyMappedAny(BYTE* dst, const BYTE* src, const int* cols, int count, size_t n) {
    switch (n) {
        case 1:
            copyMapped<1>(dst, src, cols, count);
            return;
        case 2:
            copyMapped<2>(dst, src, cols, count);
            return;
        case 3:
            copyMapped<3>(dst, src, cols, count);
            return;
        case 4:
            copyMapped<4>(dst, src, cols, count);
            return;
        case 6:
            copyMapped<6>(dst, src, cols, count);
            return;
        case 8:
            copyMapped<8>(dst, src, cols, count);
            return;
        case 12:
            copyMapped<12>(dst, src, cols, count);
            return;
        case 16:
            copyMapped<16>(dst, src, cols, count);
            return;
        default:
            for (int i = 0; i < count; ++i) std::memcpy(dst + i * n, src + size_t(cols[i]) * n, n);
    }
}

bool insideImage(const CRect& r, const CPxImage& img) {
    return r.left >= 0 && r.top >= 0 && r.right <= img.Width() && r.bottom <= img.Height() &&
           r.left < r.right && r.top < r.bottom;
}

}  // namespace

int CPxImage::SetImage(CRect dstRect, const CPxImage& src, CRect srcRect) {
    if (dstRect.IsRectEmpty()) return 1;
    if (!insideImage(dstRect, *this) || !insideImage(srcRect, src) ||
        src.m_nByteCount != m_nByteCount || !m_pData || !src.m_pData) {
        return 0;
    }
    const int w = dstRect.Width(), h = dstRect.Height();
    std::vector<int> cols(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
    px::NearestIndexMap(srcRect.left, srcRect.Width(), w, cols.data());
    px::NearestIndexMap(srcRect.top, srcRect.Height(), h, rows.data());
    const size_t bc = static_cast<size_t>(m_nByteCount);
    for (int j = 0; j < h; ++j) {
        copyMappedAny(m_ppLine[dstRect.top + j] + dstRect.left * bc, src.m_ppLine[rows[j]],
                      cols.data(), w, bc);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CPxBImage

CPxBImage::~CPxBImage() = default;

int CPxBImage::Create(int width, int height, int clear) {
    m_ColorModel = PXCM_GRAY8;
    InitData(PXF_GetBitCount(PXCM_GRAY8), PXF_GetChannelCount(PXCM_GRAY8),
             PXF_GetAlignByte(PXCM_GRAY8), width, height, clear);
    return 1;
}

double CPxBImage::GetMean() const {
    if (!m_pData) return 0.0;
    uint64_t sum = 0;
    for (int y = 0; y < m_nHeight; ++y) {
        const BYTE* row = m_ppLine[y];
        uint64_t rowSum = 0;
        for (int x = 0; x < m_nWidth; ++x) rowSum += row[x];
        sum += rowSum;
    }
    return double(sum) / (double(m_nWidth) * double(m_nHeight));
}

namespace {

void applyLut(CPxBImage& img, const BYTE (&lut)[256]) {
    for (int y = 0; y < img.Height(); ++y) {
        BYTE* row = img.GetLineData(y);
        for (int x = 0; x < img.Width(); ++x) row[x] = lut[row[x]];
    }
}

}  // namespace

CPxBImage& CPxBImage::operator+=(int n) {
    if (!m_pData) return *this;
    BYTE lut[256];
    for (int v = 0; v < 256; ++v) {
        const int64_t s = int64_t(v) + n;
        lut[v] = s > 255 ? 255 : static_cast<BYTE>(uint64_t(s) & 0xFF);
    }
    applyLut(*this, lut);
    return *this;
}

void CPxBImage::SetAll(unsigned char v) {
    if (m_pData) std::memset(m_pData, v, m_nDataSize);
}

void CPxBImage::ChangeValue(unsigned char newValue, unsigned char oldValue) {
    if (!m_pData) return;
    BYTE lut[256];
    for (int v = 0; v < 256; ++v) lut[v] = static_cast<BYTE>(v);
    lut[oldValue] = newValue;
    applyLut(*this, lut);
}

void CPxBImage::SwapValue(unsigned char a, unsigned char b) {
    if (!m_pData) return;
    BYTE lut[256];
    for (int v = 0; v < 256; ++v) lut[v] = static_cast<BYTE>(v);
    lut[a] = b;
    lut[b] = a;
    applyLut(*this, lut);
}
