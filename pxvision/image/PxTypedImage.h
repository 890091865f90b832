// Typed images: CPxImage objects whose model is fixed by their own Create (or by convention),
// with typed pixel accessors. They add no data and share CPxImage's virtual Create slots, so a
// typed image can be passed wherever a CPxImage& is expected and re-created by any operator.
//
//   CPxWImage      model 300 (PXCM_GRAY16)   unsigned 16-bit pixels
//   CPxDWImage     model 500 (PXCM_INT32)    unsigned 32-bit pixels (DWORD)
//   CPxFloatImage  model 10500 (PXCM_FLOAT32) 32-bit float pixels
//   CPxRGBAImage   model 140 (PXCM_RGBA32)   _PxRGBA pixels (blue, green, red, alpha)
//
// The byte (mask) image CPxBImage lives with the container in PxImage.h.
//
// Typed accessors take (x, y), check neither the model nor the coordinates (except GetAtMask),
// and assume the image holds the class's model.
#pragma once

#include <cstdint>
#include <cstring>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxRGB.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

// Line statistics and area-of-interest operations shared by the word and double-word images.
//
// Line statistics (GetRowMax, GetColumnMax, GetRowMean, GetColumnMean): without a rectangle
// (null) the whole row or column is taken and the mask is not used. With a rectangle, only the
// columns rect.left .. rect.right - 1 of row y (the rows rect.top .. rect.bottom - 1 of column
// x) whose mask byte at (x, y) is non-zero are taken, whether or not the line itself crosses the
// rectangle; a null mask then takes all of them. The rectangle is clipped to the image and to
// the mask, and a row or column outside the image (or the mask) takes nothing. The maximum is 0
// and the mean 0.0 when nothing is taken; the means skip zero pixels (neither summed nor
// counted) when countZeros is 0. Sums are 64-bit.
//
// Area-of-interest operations (GetMax, GetMin, GetMean, operator+=) visit the pixels inside the
// clipped AOI rectangle whose AOI mask byte is non-zero (every pixel without an explicit area).
// GetMean is 0.0 when no pixel is counted.
//
// An image whose pixels are not of the class's size (re-created with another model, as an
// operator's destination keeps its class) takes nothing in all of these, and operator+= leaves
// it unchanged; so does CPxRGBAImage::operator+= for pixels of other than 4 bytes.

class PX_API CPxWImage : public CPxImage {
public:
    typedef unsigned short Pixel;

    CPxWImage() = default;
    CPxWImage(const CPxWImage& other) : CPxImage() { Create(static_cast<const CPxImage&>(other)); }
    CPxWImage& operator=(const CPxWImage& other) {
        Create(static_cast<const CPxImage&>(other));
        return *this;
    }
    ~CPxWImage() override;

    using CPxImage::Create;
    // Model 300, width x height; pixels zeroed when clear is non-zero. Returns 1.
    int Create(int width, int height, int clear = 0);

    Pixel GetAt(int x, int y) const { return reinterpret_cast<const Pixel*>(m_ppLine[y])[x]; }
    void SetAt(int x, int y, Pixel v) { reinterpret_cast<Pixel*>(m_ppLine[y])[x] = v; }

    Pixel GetRowMax(int y, CRect* rect = nullptr, CPxBImage* mask = nullptr) const;
    Pixel GetColumnMax(int x, CRect* rect = nullptr, CPxBImage* mask = nullptr) const;
    double GetRowMean(int y, int countZeros, CRect* rect = nullptr,
                      CPxBImage* mask = nullptr) const;
    double GetColumnMean(int x, int countZeros, CRect* rect = nullptr,
                         CPxBImage* mask = nullptr) const;

    // Largest value in the area of interest, starting from 0.
    Pixel GetMax() const;
    // Smallest value in the area of interest, starting from 65535.
    Pixel GetMin() const;
    // Mean of the area of interest; with countZeros 0, zero pixels are not counted.
    double GetMean(int countZeros) const;
    // Adds n to every pixel of the area of interest: v + n, or 65535 when that reaches 65536.
    CPxWImage& operator+=(Pixel n);
};

class PX_API CPxDWImage : public CPxImage {
public:
    typedef DWORD Pixel;

    CPxDWImage() = default;
    CPxDWImage(const CPxDWImage& other) : CPxImage() {
        Create(static_cast<const CPxImage&>(other));
    }
    CPxDWImage& operator=(const CPxDWImage& other) {
        Create(static_cast<const CPxImage&>(other));
        return *this;
    }
    ~CPxDWImage() override;

    using CPxImage::Create;
    // Model 500, width x height; pixels zeroed when clear is non-zero. Returns 1.
    int Create(int width, int height, int clear = 0);

    Pixel GetAt(int x, int y) const { return reinterpret_cast<const Pixel*>(m_ppLine[y])[x]; }
    void SetAt(int x, int y, Pixel v) { reinterpret_cast<Pixel*>(m_ppLine[y])[x] = v; }

    Pixel GetRowMax(int y, CRect* rect = nullptr, CPxBImage* mask = nullptr) const;
    Pixel GetColumnMax(int x, CRect* rect = nullptr, CPxBImage* mask = nullptr) const;
    double GetRowMean(int y, int countZeros, CRect* rect = nullptr,
                      CPxBImage* mask = nullptr) const;
    double GetColumnMean(int x, int countZeros, CRect* rect = nullptr,
                         CPxBImage* mask = nullptr) const;

    // Largest value (unsigned comparison) in the area of interest, starting from 0.
    Pixel GetMax() const;
    // Smallest value in the area of interest, starting from 2147483647: values above
    // 2147483647 never become the minimum.
    Pixel GetMin() const;
    double GetMean(int countZeros) const;
    // Adds n to every pixel of the area of interest: the 32-bit (wrapping) sum, but 2147483647
    // where that sum read as a signed 32-bit value is negative.
    CPxDWImage& operator+=(Pixel n);
};

class PX_API CPxFloatImage : public CPxImage {
public:
    CPxFloatImage() = default;
    CPxFloatImage(const CPxFloatImage& other) : CPxImage() {
        Create(static_cast<const CPxImage&>(other));
    }
    CPxFloatImage& operator=(const CPxFloatImage& other) {
        Create(static_cast<const CPxImage&>(other));
        return *this;
    }
    ~CPxFloatImage() override;

    float GetAt(int x, int y) const { return reinterpret_cast<const float*>(m_ppLine[y])[x]; }
    void SetAt(int x, int y, float v) { reinterpret_cast<float*>(m_ppLine[y])[x] = v; }
    // The pixel, or 0.0 when (x, y) lies outside the image.
    float GetAtMask(int x, int y) const { return PtInImage(x, y) ? GetAt(x, y) : 0.0f; }
};

class PX_API CPxRGBAImage : public CPxImage {
public:
    CPxRGBAImage() = default;
    CPxRGBAImage(const CPxRGBAImage& other) : CPxImage() {
        Create(static_cast<const CPxImage&>(other));
    }
    CPxRGBAImage& operator=(const CPxRGBAImage& other) {
        Create(static_cast<const CPxImage&>(other));
        return *this;
    }
    ~CPxRGBAImage() override;

    _PxRGBA GetAt(int x, int y) const {
        _PxRGBA c;
        std::memcpy(&c, m_ppLine[y] + 4 * static_cast<ptrdiff_t>(x), 4);
        return c;
    }
    void SetAt(int x, int y, _PxRGBA c) {
        std::memcpy(m_ppLine[y] + 4 * static_cast<ptrdiff_t>(x), &c, 4);
    }

    // Adds n to the blue, green and red bytes of every pixel as CPxRGBA::operator+=(int) does;
    // alpha unchanged.
    CPxRGBAImage& operator+=(int n);
    // Writes a colour (0x00BBGGRR) into every pixel of rect, clipped to the image; (0, 0, 0, 0)
    // stands for the whole image. Model 130: blue, green, red; model 140: blue, green and red,
    // the alpha bytes left as they are. Returns 1 for those two models, 0 (nothing written)
    // for an image that is not created or of another model.
    int SetColor(DWORD color, CRect rect = CRect(0, 0, 0, 0));
    // Model 140 only (otherwise the empty rectangle and nothing else): mask is re-created
    // through its virtual Create(110, rect width, rect height, 1), and mask byte
    // (x - rect.left, y - rect.top) := 255 for every pixel of rect whose alpha is non-zero
    // (pixels of rect outside the image count as alpha 0). Returns the bounding box of those
    // mask bytes in mask coordinates (right and bottom exclusive), (0, 0, 0, 0) when there is
    // none. A rect whose width or height does not fit an int leaves the mask alone and gives
    // (0, 0, 0, 0).
    CRect GetUsingImage(CPxImage& mask, CRect& rect) const;
    // Changes the canvas by margins (negative margins crop): new size width + left + right by
    // height + top + bottom. 0 (nothing changed) when either is 0 or less, or when the image
    // holds pixels of other than 4 bytes. Otherwise the image becomes a model-140 image of the
    // new size filled with the colour's blue, green and red and alpha 0 (SetColor on a cleared
    // image), with old pixel (x, y) at (x + left, y + top) where that lies inside; the image is
    // replaced through the virtual Create(CPxImage&). Returns 1.
    int ReSize(int left, int top, int right, int bottom, DWORD fill);
};

namespace px {
namespace detail {

// Area-of-interest statistics of a one-channel 16-bit or 32-bit image, shared by the typed
// images and the conversions (G16toG8 takes the maximum of any model-300 image).
PX_API uint16_t AoiMax16(const CPxImage& image);

}  // namespace detail
}  // namespace px
