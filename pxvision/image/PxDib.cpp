// CPxDib (see PxDib.h): file form, memory handle, archive, palette, drawing and copies.
//
// Reading first takes the 14-byte file header and the first 40 bytes of the information
// header into locals and checks the whole layout against the bytes that follow the bitmap's
// start; only an accepted layout allocates its two blocks, each read exactly.
#include "pxvision/image/PxDib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pxvision/image/PxDrawDetail.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxSafeFile.h"

IMPLEMENT_SERIAL(CPxDib, CObject, 1)

namespace {

constexpr WORD kSignature = 0x4D42;  // "BM"
constexpr uint64_t kFileHeader = sizeof(BITMAPFILEHEADER);
constexpr uint64_t kInfoHeader = sizeof(BITMAPINFOHEADER);
// The header block is at least this large (zero-filled), so that a full 8-bit colour table
// after a 40-byte header and masks always lies inside it.
constexpr size_t kMinHeaderBlock = 40 + 12 + 256 * 4;

// Loops because one Read may deliver fewer bytes than asked and takes a UINT count, so each
// request is cut to 1 GiB. A read of zero bytes means the file ended early and gives false; n == 0
// succeeds without touching the file.
bool readExactly(CFile& file, void* dst, uint64_t n) {
    BYTE* p = static_cast<BYTE*>(dst);
    while (n > 0) {
        const UINT chunk = static_cast<UINT>(std::min<uint64_t>(n, uint64_t(1) << 30));
        const UINT got = file.Read(p, chunk);
        if (got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

// Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. The product is formed in 64 bits because the bit count of a very wide row
// exceeds 32 bits.
uint64_t rowBytesOf(const BITMAPINFOHEADER& h) {
    return (uint64_t(h.biBitCount) * uint64_t(uint32_t(h.biWidth)) + 31) / 32 * 4;
}

// A nonzero biClrUsed wins at any depth. Otherwise only depths up to 8 have a table, with 4 bytes
// per colour: 8 bits give 4 << 8 = 1024 bytes.
uint64_t colorTableBytes(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed) return uint64_t(h.biClrUsed) * 4;
    return h.biBitCount <= 8 && h.biBitCount > 0 ? (uint64_t(4) << h.biBitCount) : 0;
}

// The accepted layout of a bitmap: what the two blocks hold.
struct Layout {
    uint64_t headerBytes;  // information header, masks and colour table (what Write writes)
    uint64_t pixelBytes;
};

bool validDepthAndCompression(const BITMAPINFOHEADER& h) {
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (h.biCompression) {
        case BI_RGB:
            return true;
        case BI_BITFIELDS:
            return bits == 16 || bits == 32;
        case BI_RLE8:
            return bits == 8 && h.biHeight > 0;
        case BI_RLE4:
            return bits == 4 && h.biHeight > 0;
        default:
            return false;
    }
}

// False for a bitmap whose header, offset or sizes do not fit the `available` bytes that the
// file holds from the bitmap's start.
bool planLayout(const BITMAPFILEHEADER& fh, const BITMAPINFOHEADER& h, uint64_t available,
                Layout& out) {
    const uint64_t offset = fh.bfOffBits;
    // The offset must leave room for both headers (54 bytes). Testing it against available here
    // also keeps available - offset further down from wrapping around.
    if (offset < kFileHeader + kInfoHeader || offset > available) return false;
    const DWORD size = h.biSize;
    if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124) return false;
    // INT32_MIN is refused because it has no positive counterpart in 32 bits, and Height() negates
    // a top-down height.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        !validDepthAndCompression(h))
        return false;
    // Limits the table to what the depth can index, such as 16 entries at 4 bits. CreatePalette
    // relies on this when it narrows the count to a WORD and reads that many entries from the
    // header block.
    if (h.biBitCount <= 8 && h.biClrUsed > (DWORD(1) << h.biBitCount)) return false;
    // Only the 40-byte header is followed by three separate DWORD masks; the longer headers hold
    // them within their own size.
    const uint64_t masks = (h.biCompression == BI_BITFIELDS && size == 40) ? 12 : 0;
    out.headerBytes = size + masks + colorTableBytes(h);
    if (out.headerBytes > offset - kFileHeader) return false;
    const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    // A packed size can't be computed from width and height, so run-length bitmaps must state it
    // in biSizeImage; zero is refused below.
    out.pixelBytes = rle ? h.biSizeImage : rowBytesOf(h) * rows;
    if (out.pixelBytes == 0 || out.pixelBytes > available - offset) return false;
    // Read returns this sum as a DWORD. The total in Write can't exceed it, because headerBytes
    // already fits in front of offset.
    if (offset + out.pixelBytes > UINT32_MAX) return false;
    return px::FitsLoadLimits(uint64_t(uint32_t(h.biWidth)) * rows, out.pixelBytes + offset);
}

BYTE* allocZeroed(size_t n) {
    BYTE* p = new BYTE[n];
    std::memset(p, 0, n);
    return p;
}

}  // namespace

CPxDib::CPxDib() = default;

CPxDib::CPxDib(const CPxDib& other) : CObject() {
    *this = other;
}

CPxDib::~CPxDib() {
    Free();
}

void CPxDib::Free() {
    delete[] m_pBits;
    delete[] reinterpret_cast<BYTE*>(m_pBMI);
    delete m_pPalette;
    m_pBits = nullptr;
    m_pBMI = nullptr;
    m_pPalette = nullptr;
    m_dwRowBytes = m_dwHeaderBytes = m_dwBitsBytes = 0;
}

int CPxDib::Width() const {
    return m_pBMI ? m_pBMI->bmiHeader.biWidth : 0;
}

int CPxDib::Height() const {
    if (!m_pBMI) return 0;
    const LONG h = m_pBMI->bmiHeader.biHeight;
    return h < 0 ? -h : h;
}

int CPxDib::NumColors() const {
    if (!m_pBMI) return 0;
    const BITMAPINFOHEADER& h = m_pBMI->bmiHeader;
    if (h.biClrUsed) return static_cast<int>(std::min<DWORD>(h.biClrUsed, INT32_MAX));
    switch (h.biBitCount) {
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

int CPxDib::PaletteSize() const {
    return m_pBMI
               ? static_cast<int>(std::min<uint64_t>(colorTableBytes(m_pBMI->bmiHeader), INT32_MAX))
               : 0;
}

void CPxDib::SetAt24(int x, int y, tagRGBTRIPLE* color) {
    if (!m_pBMI || !color || m_pBMI->bmiHeader.biBitCount != 24 ||
        m_pBMI->bmiHeader.biCompression != BI_RGB || x < 0 || y < 0 || x >= Width() ||
        y >= Height())
        return;
    const bool topDown = m_pBMI->bmiHeader.biHeight < 0;
    // Bottom-up bitmaps store the last picture row first: with height 100, y = 0 lies in stored
    // row 99.
    const size_t row = size_t(topDown ? y : Height() - y - 1);
    std::memcpy(m_pBits + row * m_dwRowBytes + size_t(x) * 3, color, 3);
}

// Takes the current file position as the bitmap's start and returns the bytes from there to the
// end of the pixels, or 0. The old contents go first and the members are set only after both
// blocks are filled, so refused, short or throwing input leaves the object empty.
DWORD CPxDib::Read(CFile& file) {
    Free();
    const ULONGLONG start = file.GetPosition(), length = file.GetLength();
    const uint64_t available = length > start ? length - start : 0;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER h;
    if (available < kFileHeader + kInfoHeader || !readExactly(file, &fh, kFileHeader) ||
        fh.bfType != kSignature || !readExactly(file, &h, kInfoHeader))
        return 0;
    Layout layout;
    if (!planLayout(fh, h, available, layout)) return 0;
    // The block also takes in any gap between the colour table and the pixels. m_dwHeaderBytes
    // leaves that gap out, so Write and copies drop it.
    const size_t blockBytes = std::max<size_t>(size_t(fh.bfOffBits - kFileHeader), kMinHeaderBlock);
    std::unique_ptr<BYTE[]> header(allocZeroed(blockBytes));
    std::unique_ptr<BYTE[]> bits(allocZeroed(size_t(layout.pixelBytes)));
    std::memcpy(header.get(), &h, kInfoHeader);
    // The first 40 header bytes are already in h; reading everything else up to bfOffBits leaves
    // the file exactly at the first pixel byte.
    const uint64_t rest = fh.bfOffBits - kFileHeader - kInfoHeader;
    if (!readExactly(file, header.get() + kInfoHeader, rest) ||
        !readExactly(file, bits.get(), layout.pixelBytes))
        return 0;
    m_pBMI = reinterpret_cast<BITMAPINFO*>(header.release());
    m_pBits = bits.release();
    m_dwRowBytes = DWORD(rowBytesOf(h));
    m_dwHeaderBytes = DWORD(layout.headerBytes);
    m_dwBitsBytes = DWORD(layout.pixelBytes);
    CreatePalette();
    return DWORD(fh.bfOffBits + layout.pixelBytes);
}

// Writes at the file's current position and returns the byte count, or 0 without a bitmap. The
// offset is rebuilt from m_dwHeaderBytes rather than kept from the source: a 40-byte header with
// 256 colours puts the pixels at 14 + 40 + 1024 = 1078.
DWORD CPxDib::Write(CFile& file) {
    if (!m_pBMI) return 0;
    BITMAPINFOHEADER& h = m_pBMI->bmiHeader;
    // Changes the header in memory too. Uncompressed input may carry 0 or another value here,
    // while for run-length data the field was itself the source of m_dwBitsBytes.
    if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) h.biSizeImage = m_dwBitsBytes;
    BITMAPFILEHEADER fh;
    fh.bfType = kSignature;
    fh.bfOffBits = DWORD(kFileHeader) + m_dwHeaderBytes;
    fh.bfSize = fh.bfOffBits + m_dwBitsBytes;
    fh.bfReserved1 = fh.bfReserved2 = 0;
    file.Write(&fh, UINT(kFileHeader));
    file.Write(m_pBMI, m_dwHeaderBytes);
    file.Write(m_pBits, m_dwBitsBytes);
    return fh.bfSize;
}

int CPxDib::Open(CString path) {
    CFile file;
    if (!px::OpenRegularFile(file, path.GetString())) return 0;
    DWORD got = 0;
    try {
        got = Read(file);
    } catch (const CFileException&) {
        // Read has already released the old bitmap, so a file error ends as an empty object and a
        // return of 0.
        Free();
    }
    file.Abort();
    return got ? 1 : 0;
}

int CPxDib::Save(CString path) {
    if (!m_pBMI) return 0;
    return px::WriteFileAtomically(path.GetString(), [&](CFile& f) { return Write(f) != 0; }) ? 1
                                                                                              : 0;
}

// Produces the complete file form, file header included, in movable global memory. After Detach
// the caller owns the handle; on the failure paths mem still owns the block and releases it.
HGLOBAL CPxDib::CopyToHandle() {
    if (!m_pBMI) return nullptr;
    CSharedFile mem(GMEM_DDESHARE | GMEM_MOVEABLE, 4096);
    try {
        if (!Write(mem)) return nullptr;
    } catch (const CFileException&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return mem.Detach();
}

// A null handle empties the object. The block is only borrowed, so mem must be detached on every
// way out, or its destructor would free the caller's memory.
DWORD CPxDib::ReadFromHandle(HGLOBAL handle) {
    if (!handle) {
        Free();
        return 0;
    }
    CSharedFile mem;
    mem.SetHandle(handle, FALSE);
    DWORD got = 0;
    try {
        got = Read(mem);
    } catch (...) {
        Free();
        mem.Detach();  // the block stays the caller's
        throw;
    }
    mem.Detach();
    return got;
}

void CPxDib::Serialize(CArchive& ar) {
    if (!ar.GetFile()) return;
    if (ar.IsLoading())
        Read(*ar.GetFile());
    else
        Write(*ar.GetFile());
}

// Builds the GDI palette from the colour table. Depths above 8 bits need none and count as
// success, with m_pPalette left as it was; Read and operator= call Free beforehand, so there it is
// null.
int CPxDib::CreatePalette() {
    if (!m_pBMI) return 0;
    const BITMAPINFOHEADER& h = m_pBMI->bmiHeader;
    if (h.biBitCount > 8) return 1;
    const int count = NumColors();
    std::unique_ptr<BYTE[]> block(
        new BYTE[sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count)]);
    auto* log = reinterpret_cast<LOGPALETTE*>(block.get());
    log->palVersion = 0x300;
    log->palNumEntries = WORD(count);
    // The table follows the header directly, because masks are accepted only at 16 and 32 bits,
    // which never get here. Entries missing from a short file header can't occur, since planLayout
    // counted them in headerBytes.
    const RGBQUAD* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(m_pBMI) + h.biSize);
    for (int i = 0; i < count; ++i)
        log->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    delete m_pPalette;
    m_pPalette = new CPalette;
    return m_pPalette->CreatePalette(log);
}

// Makes a deep copy. Self-assignment must return before Free, which would destroy the source;
// assigning an empty bitmap empties this one.
CPxDib& CPxDib::operator=(const CPxDib& other) {
    if (this == &other) return *this;
    Free();
    if (!other.m_pBMI) return *this;
    const size_t blockBytes = std::max<size_t>(other.m_dwHeaderBytes, kMinHeaderBlock);
    std::unique_ptr<BYTE[]> header(allocZeroed(blockBytes));
    std::unique_ptr<BYTE[]> bits(allocZeroed(other.m_dwBitsBytes));
    std::memcpy(header.get(), other.m_pBMI, other.m_dwHeaderBytes);
    std::memcpy(bits.get(), other.m_pBits, other.m_dwBitsBytes);
    m_pBMI = reinterpret_cast<BITMAPINFO*>(header.release());
    m_pBits = bits.release();
    m_dwRowBytes = other.m_dwRowBytes;
    m_dwHeaderBytes = other.m_dwHeaderBytes;
    m_dwBitsBytes = other.m_dwBitsBytes;
    // Each object deletes its own palette, so the copy builds a new one from the copied table
    // instead of sharing the pointer.
    CreatePalette();
    return *this;
}

int CPxDib::Paint(HDC dc, tagRECT* dst, tagRECT* src) {
    if (!m_pBMI || !dc || !dst || !src) return 0;
    HPALETTE previous = nullptr;
    if (m_pPalette) previous = SelectPalette(dc, m_pPalette->GetSafeHandle(), TRUE);
    SetStretchBltMode(dc, COLORONCOLOR);
    const int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    const int sw = src->right - src->left, sh = src->bottom - src->top;
    const bool topDown = m_pBMI->bmiHeader.biHeight < 0;
    // Source rows of a bottom-up bitmap count from the bottom: with height 100, picture rows 10 to
    // 30 start at 100 - 30 = 70.
    const int ySrc = topDown ? src->top : Height() - src->bottom;
    int result;
    // Equal sizes need no scaling and go straight to the device. Otherwise StretchDIBits scales,
    // dropping surplus rows and columns without blending because of COLORONCOLOR.
    if (dw == sw && dh == sh) {
        result = SetDIBitsToDevice(dc, dst->left, dst->top, DWORD(sw), DWORD(sh), src->left, ySrc,
                                   0, UINT(Height()), m_pBits, m_pBMI, DIB_RGB_COLORS);
    } else {
        result = StretchDIBits(dc, dst->left, dst->top, dw, dh, src->left, ySrc, sw, sh, m_pBits,
                               m_pBMI, DIB_RGB_COLORS, SRCCOPY);
    }
    if (m_pPalette) SelectPalette(dc, previous, TRUE);
    return result;
}

// The caller owns the returned bitmap and must delete it; if the copy fails, the unique_ptr frees
// it and the result is null.
CBitmap* CPxDib::GetBitmap(CDC& dc) {
    if (!m_pBMI) return nullptr;
    std::unique_ptr<CBitmap> bitmap(new CBitmap);
    if (!px::detail::CopyDIBToBitmap(*bitmap, &dc, m_pBMI, m_pBits)) return nullptr;
    return bitmap.release();
}
