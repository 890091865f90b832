// CPxFocus: sharpness (focus) measures of an 8-bit grey raster, for auto-focus loops that
// compare successive frames: the sharper the picture, the larger the value (except for the
// histogram measure, which grows as the histogram flattens).
//
// The raster is bare: a table of row pointers (row 0 first), optionally with a byte mask given
// the same way (a pixel, or a pair or triple of pixels, counts only where the mask bytes named
// by the measure are non-zero). Every measure works over a rectangle clipped to the raster;
// sums are exact 64-bit integers, and a measure that counts nothing gives 0. 1/255 is the
// float 0.003921569. The object does not own the rows. One thread uses an object at a time;
// large rasters are measured on the worker pool, the integer sums making the result
// independent of the thread count.
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class CPxImage;

// The underlying type is int, so that any value may be passed (values other than 0 .. 4 measure
// the Laplacian).
enum PXT_FocusMethod : int {
    PXFM_ABS_GRADIENT = 0,    // GetAbsGradient
    PXFM_AG_BRIGHT = 1,       // GetAG_Bright
    PXFM_ABS_VARIATION = 2,   // GetAbsVariation
    PXFM_AV_DIVISION = 3,     // GetAV_Division over 3 x 3 cells
    PXFM_HIST_VARIATION = 4,  // GetHistVariation
    PXFM_LAPLACIAN = 5,       // GetLaplacian (also for any other value)
};

class PX_API CPxFocus {
public:
    CPxFocus() = default;
    CPxFocus(const CPxFocus&) = default;
    CPxFocus& operator=(const CPxFocus&) = default;
    virtual ~CPxFocus() = default;

    // Binds a raster of width x height bytes given by its row pointers (not owned).
    void SetImage(int width, int height, unsigned char** rows) {
        m_nWidth = width;
        m_nHeight = height;
        m_ppRows = rows;
    }
    // Does nothing: bind an image's rows with SetImage(w, h, image.Get2DData()).
    void SetImage(CPxImage*) {}

    // The measure of the method over rect; rect (0, 0, 0, 0) is first replaced by the whole
    // raster and written back. The first result computed without a mask becomes the
    // reference value (GetMaxFocus). 0 without a raster (which is then the reference, too).
    float GetFocusValue(PXT_FocusMethod method, CRect& rect, unsigned char** mask);
    // The reference value: -1 until the first unmasked GetFocusValue.
    float GetMaxFocus() const { return m_fMaxFocus; }

    // Mean absolute deviation from the (floored) mean: m = floor(sum v / n),
    // (sum |v - m|) / n x 1/255. Mask byte at the pixel.
    float GetAbsVariation(CRect& rect, unsigned char** mask);
    // Mean absolute diagonal difference v(x-1, y-1) - v(x, y) over rows top+1 .. bottom-1 and
    // columns left+1 .. right-1, x 1/255. Mask bytes at both pixels.
    float GetAbsGradient(CRect& rect, unsigned char** mask);
    // Mean absolute vertical difference v(x, y-1) - v(x, y) times the mean brightness v(x, y)
    // over rows top+1 .. bottom-1 and columns left .. right-1, x 1/255. Mask bytes at both.
    float GetAG_Bright(CRect& rect, unsigned char** mask);
    // Mean square of the vertical second difference v(x, y+1) + v(x, y-1) - 2 v(x, y) over rows
    // top+1 .. bottom-2 and columns left .. right-1, x 1/255. Mask bytes at all three pixels.
    float GetLaplacian(CRect& rect, unsigned char** mask);
    // 1 / t with t = sum over the 256 bins of |count - floor(total / 256)| of the rectangle's
    // histogram (0 when t is 0). Mask byte at the pixel.
    float GetHistVariation(CRect& rect, unsigned char** mask);
    // The mean of GetAbsVariation over columns x rows cells: cell edges stepped in float by
    // (right - left) / columns and (bottom - top) / rows and truncated. 0 for a grid that is
    // not at least 1 x 1.
    float GetAV_Division(CRect& rect, unsigned char** mask, int columns, int rows);

private:
    // rect clipped to the raster (empty without one).
    CRect clip(const CRect& rect) const;
    // True when row y + 1 lies below row y in memory (an image's bottom-up rows).
    bool upward() const { return m_ppRows && m_nHeight > 1 && m_ppRows[1] < m_ppRows[0]; }

    int32_t m_nHeight = 0;
    int32_t m_nWidth = 0;
    unsigned char** m_ppRows = nullptr;
    float m_fMaxFocus = -1.0f;
};
