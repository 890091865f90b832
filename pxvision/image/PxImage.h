// CPxImage: the one image container of the library, and CPxBImage, the 8-bit byte (mask) image.
//
// An image is one contiguous block laid out as the body of a bitmap file: a 40-byte
// BITMAPINFOHEADER, an optional palette (bit depths 1, 4 and 8), then the pixel rows bottom-up,
// each padded to a multiple of 4 bytes. A table of row pointers addresses the rows top-down:
// GetLineData(0) is the top row. Every image embeds a CPxImageInfo carrying its area of
// interest and the row progress of an operation running on it.
//
// Operators never allocate pixel memory themselves: they (re)create their destination through
// the virtual Create overloads, so a typed destination keeps its class. The slot order of the
// virtual operations is part of the interface: destructor, the seven Create overloads in the
// order declared below, Destroy.
//
// Pixel access does no bounds checks except the GetAtSafe forms. Nothing validates the model
// of a typed accessor.
#pragma once

#include <cstdint>
#include <cstring>

#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

class CFile;
class CDC;
class CBitmap;

class PX_API CPxImage {
public:
    // Empty image, model 0.
    CPxImage();
    // As Create(other) (a copy of other's pixels and area of interest).
    CPxImage(const CPxImage& other);
    // Each does what the Create overload with the same parameters does.
    CPxImage(PXT_ColorModel model, int width, int height, int clear = 0);
    CPxImage(PXT_ColorModel model, int width, int height, const void* data);
    CPxImage(PXT_ColorModel model, int width, int height, const CPxImageInfo& info);
    CPxImage(const BITMAPINFOHEADER* header, int copyAll);
    CPxImage(int bits, int width, int height, const void* data);
    CPxImage(int bits, int channels, int alignByte, int width, int height);
    // Calls the virtual Create(other).
    CPxImage& operator=(const CPxImage& other);
    virtual ~CPxImage();

    // --- Creation (virtual slots, in this order). Each frees the previous contents first and
    // resets the area of interest to the whole image.
    //
    // From a bitmap header: 0 (nothing changed) for a null header, a bit depth without model,
    // a width or height that is not positive, or a size whose block does not fit the header's
    // 32-bit fields. Otherwise the image is built for biBitCount,
    // biWidth, biHeight (pixels not cleared). With copyAll the whole block (header, palette,
    // pixels: a packed bitmap laid out as this image's block) is copied from header; else only
    // the resolution fields (biXPelsPerMeter, biYPelsPerMeter, biClrImportant) are taken and
    // the palette stays the generated ramp. The header fields that describe the layout stay
    // those of this image's block in both cases, so the block always describes itself. 8-bit
    // images then get their model from the palette (CheckColorModel). Returns 1.
    virtual int Create(const BITMAPINFOHEADER* header, int copyAll);
    // bits, channels, alignment in bytes, width, height; model = PXF_GetColorModel(bits)
    // (possibly 0); pixels not cleared; 8 bits: CheckColorModel. channels must be >= 1.
    // Returns 1.
    virtual int Create(int bits, int channels, int alignByte, int width, int height);
    // bits, width, height, data: model from the bits; data (when not null) supplies
    // GetDataSizeBytes() bytes of bottom-up rows with this image's stride. Returns 1.
    virtual int Create(int bits, int width, int height, const void* data);
    // Builds model x width x height (not cleared), then this info := info (area of interest and
    // progress; the owner stays this image). Returns 1.
    virtual int Create(PXT_ColorModel model, int width, int height, const CPxImageInfo& info);
    // Builds model x width x height (not cleared) when the model is not 0 and copies
    // GetDataSizeBytes() bytes of bottom-up rows from data when it is not null. Returns 1.
    virtual int Create(PXT_ColorModel model, int width, int height, const void* data);
    // Builds model x width x height, pixels zeroed when clear is non-zero. Model 0 (or a
    // non-positive size) leaves the image empty. Returns 1.
    virtual int Create(PXT_ColorModel model, int width, int height, int clear = 0);
    // A copy of other: same model, size, pixels and area of interest; the palette is the
    // generated grey ramp and the resolution 96 DPI. 0 (nothing changed) when other is this.
    virtual int Create(const CPxImage& other);
    // Frees everything (Clean).
    virtual void Destroy();

    // --- Properties
    PXT_ColorModel GetColorModel() const { return m_ColorModel; }
    PXT_IDataFormat GetDataFormat() const { return PXF_GetIDataFormat(m_ColorModel); }
    int GetBitCount() const { return PXF_GetBitCount(m_ColorModel); }
    int GetByteCount() const { return PXF_GetByteCount(m_ColorModel); }
    int GetChannelCount() const { return PXF_GetChannelCount(m_ColorModel); }
    int GetChannelBit() const { return m_nChannelBit; }
    int GetChannelByte() const { return m_nChannelByte; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // The height: non-zero when the image is created.
    int CheckCreated() const { return m_nHeight; }
    // width x height (INT_MAX when the product does not fit an int).
    int Size() const {
        const int64_t n = int64_t(m_nWidth) * m_nHeight;
        return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
    }
    CSize GetSize() const { return CSize(m_nWidth, m_nHeight); }
    CRect GetRect() const { return CRect(0, 0, m_nWidth, m_nHeight); }
    int PtInImage(int x, int y) const {
        return (x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight) ? 1 : 0;
    }
    int PtInImage(CPoint p) const { return PtInImage(p.x, p.y); }
    // Bytes per row including padding (the stride), and stride x height.
    DWORD GetDataWidthBytes() const { return m_nStride; }
    DWORD GetDataSizeBytes() const { return m_nDataSize; }
    // Size of the whole block: 40 + 4 x palette count + data size.
    DWORD GetBlockSize() const { return m_nBlockSize; }
    BITMAPINFOHEADER* GetBIH() { return m_pBIH; }
    const BITMAPINFOHEADER* GetBIH() const { return m_pBIH; }
    // The palette (null when the bit depth has none).
    RGBQUAD* GetPalette() { return m_pPalette; }
    const RGBQUAD* GetPalette() const { return m_pPalette; }
    // The pixel area: the bottom row's first byte.
    BYTE*& GetData() { return m_pData; }
    const BYTE* GetData() const { return m_pData; }
    // The row table: entry y is the first byte of row y, row 0 being the top row.
    BYTE**& Get2DData() { return m_ppLine; }
    const BYTE* const* Get2DData() const { return m_ppLine; }
    BYTE*& GetLineData(int y) { return m_ppLine[y]; }
    const BYTE* GetLineData(int y) const { return m_ppLine[y]; }
    CPxImageInfo& GetImageInfo() { return m_ImageInfo; }
    const CPxImageInfo& GetImageInfo() const { return m_ImageInfo; }
    void SetImageInfo(const CPxImageInfo& info) { m_ImageInfo = info; }
    // Forwards to the image info (clipped AOI rectangle and full-size mask).
    int GetAOIInfo(CRect& rect, CPxBImage& mask) const;
    // biXPelsPerMeter / biYPelsPerMeter := dpi x 39.37007874015748 + 0.5 (truncated); only on a
    // created image.
    void SetXDPI(LONG dpi);
    void SetYDPI(LONG dpi);

    // Palette entries for the bit depth (PXF_GetPaletteCount).
    int GetPaletteCount() const { return PXF_GetPaletteCount(m_nBitCount); }
    // 1 when the bit count is 8, there is a palette and every entry has blue = green = red.
    int CheckGray() const;
    // For 8-bit images: model := 110 when CheckGray(), else 101. Other depths unchanged.
    void CheckColorModel();

    // --- Pixel access (x, y; channel, x, y). No bounds checks.
    BYTE* GetAt(int x, int y) { return m_ppLine[y] + static_cast<ptrdiff_t>(x) * m_nByteCount; }
    const BYTE* GetAt(int x, int y) const {
        return m_ppLine[y] + static_cast<ptrdiff_t>(x) * m_nByteCount;
    }
    BYTE* GetAt(CPoint p) { return GetAt(p.x, p.y); }
    const BYTE* GetAt(CPoint p) const { return GetAt(p.x, p.y); }
    BYTE* GetAt(int channel, int x, int y) {
        return GetAt(x, y) + static_cast<ptrdiff_t>(channel) * m_nChannelByte;
    }
    const BYTE* GetAt(int channel, int x, int y) const {
        return GetAt(x, y) + static_cast<ptrdiff_t>(channel) * m_nChannelByte;
    }
    // As GetAt after clamping x to 0..width-1 and y to 0..height-1 (channel not clamped).
    BYTE* GetAtSafe(int x, int y) { return GetAt(clampX(x), clampY(y)); }
    const BYTE* GetAtSafe(int x, int y) const { return GetAt(clampX(x), clampY(y)); }
    BYTE* GetAtSafe(int channel, int x, int y) { return GetAt(channel, clampX(x), clampY(y)); }
    const BYTE* GetAtSafe(int channel, int x, int y) const {
        return GetAt(channel, clampX(x), clampY(y));
    }
    // Copies byte-count bytes (or channel-byte bytes) from value into the pixel (channel).
    void SetAt(int x, int y, const void* value) {
        std::memcpy(GetAt(x, y), value, static_cast<size_t>(m_nByteCount));
    }
    void SetAt(int channel, int x, int y, const void* value) {
        std::memcpy(GetAt(channel, x, y), value, static_cast<size_t>(m_nChannelByte));
    }
    // Every byte of the pixel area (padding included) := 0.
    void Clear();
    // Copies byte-count bytes from value into every pixel of every row; padding untouched.
    void SetAll(const void* value);

    // --- Channel exchange: part of the interface but copies nothing; each returns 0 and leaves
    // both images unchanged (channels are split by CPxImageUtil and the processing base).
    int GetChannel(int channel, CPxImage& dst);
    int GetChannelImage(CPxImage*& dst, int channel);
    int SetChannel(int channel, CPxImage& src);
    int SetChannelImage(CPxImage* src, int channel);

    // --- Sub-images
    // dst := the rectangle r of this image (virtual dst.Create(model, w, h, 1)); the part of r
    // outside this image reads as zero bytes. dst must be another image (nothing is done when
    // it is this one). Returns 0 (there is no failure case).
    int GetImage(CPxImage& dst, CRect r) const;
    // Nearest-neighbour scaled copy of srcRect of src into dstRect of this image, column and
    // row indices from px::NearestIndexMap (shared with CPxImageUtil::Resize): shrinking steps
    // a float position and rounds it, enlarging maps pixel centres onto pixel centres, so an
    // integer enlargement repeats each pixel in a block and a copy of equal size is exact. An empty
    // dstRect copies nothing and returns 1. Returns 0 (nothing copied) when a rectangle does
    // not lie inside its image or the pixel sizes differ; else 1. src may be this image only
    // when the rectangles do not overlap.
    int SetImage(CRect dstRect, const CPxImage& src, CRect srcRect);

    // --- Bitmap files (see PxImageDib.cpp for the accepted variants and the checks)
    // Writes the 14-byte file header and the block (rows of another alignment than 4 bytes
    // padded to 4, as bitmap files hold them). 0 when the image is empty or the file cannot be
    // created or written. The file is written beside the target and renamed over it
    // (px::SafeFileWriter): on failure (a full disk) an existing file is left as it was.
    int SaveDIB(const char* path) const;
    // Reads a bitmap of a bit depth with a colour model, uncompressed (or 8-bit run-length).
    // 0 with the image unchanged when the file cannot be opened or is not such a bitmap (1- and
    // 4-bit files, other compressions, inconsistent or hostile sizes, more pixels or pixel
    // bytes than px::GetDIBPixelLimit() / px::GetDIBByteLimit(), a path that is not a regular
    // file: a directory, named pipe or device is refused without waiting for data).
    // Top-down files (negative height) load the right way up. Returns 1.
    int LoadDIB(const char* path);

    // --- Drawing (PxImagePaint.cpp; the surface and its calls are in platform/PxGdiObjects.h)
    // Sets the surface's stretch mode, then draws the source rectangle (image coordinates,
    // y downwards) at the destination: unscaled to the destination's top-left corner when
    // both rectangles have the same size (SetDIBitsToDevice, every row supplied), else
    // stretched onto the destination rectangle (StretchDIBits, copy operation); the source y
    // handed to the platform counts bottom-up, image height - source bottom. The colour table
    // is used as RGB values. Returns the platform call's result: 0 on failure (no surface, an
    // empty image, a depth the surface does not read).
    int Paint(CDC* dc, CRect& dst, CRect& src, int stretchMode);
    // Opacity 255 (or more) is exactly Paint. Otherwise the source rectangle is painted
    // unscaled into a compatible bitmap of its size on a memory surface, which is blended
    // onto the destination rectangle with the constant opacity (below 0 taken as 0). Returns
    // the blend's result, 0 when the painting into the bitmap fails; the memory surface and
    // bitmap are released.
    int PaintAlpha(CDC* dc, CRect& dst, CRect& src, int opacity, int stretchMode);
    // bitmap := a device-dependent copy of the image for the surface (built from the block,
    // the colour table as RGB values). 0 when it cannot be built (no surface, an empty image,
    // a depth the surface does not read) or the buffer for its bits cannot be allocated; 1.
    int GetBitmap(CBitmap& bitmap, CDC* dc);

protected:
    // The one allocator: layout from bits, channels, alignment (bytes), width, height; pixels
    // zeroed when clear is non-zero; area of interest reset to the whole image. Does not set
    // the model. Returns 1; a non-positive size leaves the image empty (returns 1); a layout
    // whose block does not fit 32 bits raises std::bad_alloc with the image empty. The previous
    // block is reused when it has exactly the new block size (pixels are unspecified either way).
    int InitData(int bits, int channels, int alignByte, int width, int height, int clear);
    // Clean(); 0 for model 0; else InitData from the model's layout.
    int Init(PXT_ColorModel model, int width, int height, int clear);
    // Frees block and line table; model, size and layout fields := 0. The info is unchanged.
    void Clean();
    // Frees block and line table; keeps model, size and layout fields.
    void CleanData();
    // Zeroes every field and sets the info's owner to this image.
    void OnConstructed();
    // Writes the grey ramp into the palette (entry i := i, i, i, i), or nulls the palette
    // pointer when the bit depth has none.
    void CreatePalette();

    int clampX(int x) const { return x < 0 ? 0 : (x >= m_nWidth ? m_nWidth - 1 : x); }
    int clampY(int y) const { return y < 0 ? 0 : (y >= m_nHeight ? m_nHeight - 1 : y); }

    PXT_ColorModel m_ColorModel;
    BYTE* m_pBlock;            // owned: header, palette, pixels
    DWORD m_nBlockSize;        // 40 + 4 x palette count + data size
    BITMAPINFOHEADER* m_pBIH;  // m_pBlock
    RGBQUAD* m_pPalette;       // m_pBlock + 40, or null
    BYTE* m_pData;             // m_pBlock + 40 + 4 x palette count
    BYTE** m_ppLine;           // owned: height row pointers, top row first
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nBitCount;
    int32_t m_nByteCount;
    int32_t m_nChannelCount;
    int32_t m_nChannelBit;
    int32_t m_nChannelByte;
    int32_t m_nAlignByte;
    DWORD m_nStride;
    DWORD m_nDataSize;
    CPxImageInfo m_ImageInfo;
};

// The byte image: model 110 (unsigned 8-bit grey), the library's mask type (0 outside,
// non-zero, by convention 255, inside). Adds no field; its accessors assume model 110.
class PX_API CPxBImage : public CPxImage {
public:
    CPxBImage() = default;
    CPxBImage(const CPxBImage& other) : CPxImage() { Create(static_cast<const CPxImage&>(other)); }
    CPxBImage& operator=(const CPxBImage& other) {
        Create(static_cast<const CPxImage&>(other));
        return *this;
    }
    ~CPxBImage() override;

    using CPxImage::Create;
    // Model 110, width x height; pixels zeroed when clear is non-zero. Returns 1.
    int Create(int width, int height, int clear = 0);

    unsigned char GetAt(int x, int y) const { return m_ppLine[y][x]; }
    unsigned char* GetAtPtr(int x, int y) { return m_ppLine[y] + x; }
    const unsigned char* GetAtPtr(int x, int y) const { return m_ppLine[y] + x; }
    void SetAt(int x, int y, unsigned char v) { m_ppLine[y][x] = v; }
    // The byte, or 0 when (x, y) lies outside the image.
    unsigned char GetAtMask(int x, int y) const { return PtInImage(x, y) ? m_ppLine[y][x] : 0; }

    // Whole-image operations (every pixel; the area of interest is ignored).
    // Sum of all pixels / (width x height); 0.0 for an empty image.
    double GetMean() const;
    // Adds n to every pixel: a sum above 255 gives 255, any other sum is stored modulo 256.
    CPxBImage& operator+=(int n);
    // Every byte of every row (padding included) := v.
    void SetAll(unsigned char v);
    // Pixels equal to oldValue become newValue.
    void ChangeValue(unsigned char newValue, unsigned char oldValue);
    // Pixels equal to a become b and pixels equal to b become a, in one pass.
    void SwapValue(unsigned char a, unsigned char b);
};

namespace px {

// What an outside file may make the library allocate. The pixel limit is the largest image a
// loader accepts in pixels (width x height), default kDefaultDIBPixelLimit; the byte limit is
// the most pixel data a loader allocates for one file (the image's rows, plus any buffer of
// encoded data read to decode them), default kDefaultDIBByteLimit. Both hold for every loader;
// the application may raise or lower them (0 restores the default). Independently of these
// limits, a block must fit in 32 bits.
constexpr uint64_t kDefaultDIBPixelLimit = uint64_t(1) << 28;  // e.g. 16384 x 16384
constexpr uint64_t kDefaultDIBByteLimit = uint64_t(1) << 30;   // 1 GiB
PX_API void SetDIBPixelLimit(uint64_t pixels);
PX_API uint64_t GetDIBPixelLimit();
PX_API void SetDIBByteLimit(uint64_t bytes);
PX_API uint64_t GetDIBByteLimit();
// True when a loader may allocate an image of `pixels` pixels whose pixel data (with any
// buffer of encoded data) takes `bytes` bytes: both within the limits above.
PX_API bool FitsLoadLimits(uint64_t pixels, uint64_t bytes);

// The bitmap reader and writer on an open file (CFile or CSharedFile), and the reader on a
// memory buffer (used by the fuzz target and the clipboard form). Same rules and results as
// CPxImage::LoadDIB / SaveDIB; the file is left open. Read errors of the file layer after the
// checks propagate as CFileException, with the image left empty.
PX_API int LoadDIB(CPxImage& image, CFile& file);
PX_API int LoadDIB(CPxImage& image, const void* data, size_t size);
PX_API int SaveDIB(const CPxImage& image, CFile& file);

// Dots per inch of a pixels-per-metre value, rounded (3780 -> 96, 11811 -> 300).
inline LONG PelsPerMeterToDPI(LONG ppm) {
    return static_cast<LONG>(ppm * 0.0254 + (ppm >= 0 ? 0.5 : -0.5));
}

// Source index map of a nearest-neighbour resampling of srcLen source pixels (from srcStart)
// onto dstLen destination pixels, step = float(srcLen / dstLen), every index at most
// srcStart + srcLen - 1:
//  - shrinking or equal size (step >= 1): a float position starts at srcStart and grows by the
//    step after each pixel (each sum rounded to float); the index is the position rounded half
//    away from zero. dstLen = srcLen is the identity.
//  - enlarging (step < 1): index[i] = srcStart + floor((i + 0.5) x step), pixel centres onto
//    pixel centres, so dstLen = 2 x srcLen repeats every source index twice. (Rounding the
//    stepped position here would shift the picture by half a source pixel.)
// srcLen, dstLen >= 1; index holds dstLen entries.
PX_API void NearestIndexMap(int srcStart, int srcLen, int dstLen, int* index);

}  // namespace px
