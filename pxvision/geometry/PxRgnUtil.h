// Region utilities: scaling, growing, shrinking and the inner frame of a region, filling a
// region on a drawing surface, and CPxRgnUtil, which serialises a region to the rectangle buffer
// format of CRgn::GetRegionData (a 32-byte header followed by 16-byte rectangles) and back.
#pragma once

#include "pxvision/platform/PxExport.h"

class CRgn;
class CDC;
class CBrush;

// dst := the source's rectangles with x scaled by sx and y by sy (coordinates rounded), moved so
// that its bounding-box centre equals the source's (centre != 0; centres by integer division)
// or its top-left corner equals the source's (centre == 0). src and dst may be the same region.
// 0, with dst unchanged, when the source holds no region or the scaled region cannot be built.
PX_API int PXF_ResizeRgn(CRgn& dst, CRgn& src, float sx, float sy, int centre);
// Grows rgn in place by uniting it with copies of itself moved left by `left`, up by `top`,
// right by `right` and down by `bottom` (one copy each: a margin wider than a gap or a thin part
// of the region leaves holes). Returns 1.
PX_API int PXF_InflateRgn(CRgn& rgn, int left, int top, int right, int bottom);
// Shrinks rgn in place: a pixel stays when its counterparts `left` to the left, `top` above,
// `right` to the right and `bottom` below all belong to the region. Returns 1.
PX_API int PXF_DeflateRgn(CRgn& rgn, int left, int top, int right, int bottom);
// dst := the pixels of src whose counterpart dy above or below, or dx left or right, lies outside
// src. With dx = dy = 1 this is the 4-connected inner border. Returns 1.
PX_API int PXF_GetFrameRgn(CRgn& dst, CRgn& src, int dy, int dx);
// Fills every rectangle of the region with the brush; 0 for a null argument, else 1.
PX_API int PXF_FillRgn(CDC* dc, CRgn* rgn, CBrush* brush);

class PX_API CPxRgnUtil {
public:
    CPxRgnUtil() = default;
    explicit CPxRgnUtil(CRgn& rgn) : m_pRgn(&rgn) {}
    CPxRgnUtil& operator=(const CPxRgnUtil& other) = default;
    CPxRgnUtil(const CPxRgnUtil& other) = default;

    void SetRgn(CRgn& rgn) { m_pRgn = &rgn; }

    // Bytes of the region's rectangle buffer (header plus rectangles); 0 without a region.
    int GetRegionDataCount() const;
    // Writes the rectangle buffer; the bytes written, 0 when it does not fit or without region.
    int GetRegionData(unsigned char* buffer, int bufferSize) const;
    // Replaces the region by the one the buffer describes; non-zero on success. A buffer that
    // is malformed or inconsistent with count is refused with 0 and the region left as it was.
    int CreateFromData(unsigned char* buffer, int count);
    // PXF_ResizeRgn(dst, this region, sx, sy, centre); 0 without a region.
    int Resize(CRgn& dst, float sx, float sy, int centre);

private:
    CRgn* m_pRgn = nullptr;  // not owned
};
