// CRgn: the platform's region type. A region is a set of integer pixels, held as y-x bands of
// non-overlapping rectangles: bands sorted by y, spans inside a band sorted by x and separated
// by gaps, vertically adjacent bands with equal spans coalesced. Rectangles are left, top
// inclusive and right, bottom exclusive.
//
// Lifetime is handle-like: a CRgn may hold no region (GetSafeHandle() == nullptr) until one of
// the Create calls gives it one; DeleteObject releases it again. Copying a CRgn object is not
// allowed (as with the framework's drawing-object wrappers); CopyRgn copies a region's content.
#pragma once

#include <vector>

#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

// Combine modes.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Region complexity, as combine, offset and bounding box return it. RGN_ERROR (0) reports a
// failure (a missing region, a bad mode).
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
// Buffer type of RGNDATAHEADER::iType.
enum : DWORD { RDH_RECTANGLES = 1 };

// The 32-byte header of a rectangle buffer, followed by nCount RECTs of 16 bytes each.
struct RGNDATAHEADER {
    DWORD dwSize;    // 32
    DWORD iType;     // RDH_RECTANGLES
    DWORD nCount;    // rectangles that follow
    DWORD nRgnSize;  // bytes of rectangle data (informative; may be 0)
    RECT rcBound;    // bounding box (informative; may be zero)
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
static_assert(sizeof(RGNDATAHEADER) == 32, "region buffer header is 32 bytes");

// Affine transform applied to coordinates: x' = eM11*x + eM21*y + eDx, y' = eM12*x + eM22*y + eDy.
struct XFORM {
    float eM11, eM12, eM21, eM22, eDx, eDy;
};

namespace px::detail {
struct RegionData;  // the band representation, private to the region engine
}

class PX_API CRgn {
public:
    CRgn();
    ~CRgn();
    CRgn(const CRgn&) = delete;
    CRgn& operator=(const CRgn&) = delete;
    CRgn(CRgn&& other) noexcept;
    CRgn& operator=(CRgn&& other) noexcept;

    // Replaces any region held by the rectangle's region; an empty rectangle (width or height
    // <= 0) gives the empty region. Returns TRUE.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    // Sets an existing region to a rectangle (creates one when none is held).
    void SetRectRgn(int x1, int y1, int x2, int y2);
    void SetRectRgn(const RECT* rect);
    // The pixels whose centres (x + 0.5, y + 0.5) lie inside the polygon by the fill mode
    // (WINDING: non-zero winding number; ALTERNATE: odd crossing count). The polygon is closed
    // from the last point back to the first. With integer vertices a centre never lies on a
    // vertex's row; a centre exactly on an edge belongs to the pixel set to the edge's right
    // (left edges inclusive, right edges exclusive, as for rectangles), so an axis-aligned
    // rectangle polygon gives exactly CreateRectRgn of the same corners. Degenerate polygons
    // give the empty region. FALSE, and the region left as it was, for a null point list, fewer
    // than 2 points, or a bad mode.
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // Builds the union of the buffer's rectangles (any order; overlapping and empty ones
    // allowed), each coordinate passed through xform when it is non-null: x' = eM11 * x + eDx,
    // y' = eM22 * y + eDy, computed in double and rounded half away from zero; a rectangle that
    // is empty before the transform is skipped, and negative scales mirror (edges swapped back
    // into order). byteCount is the size of the buffer the caller owns. Refused with FALSE, the
    // region left as it was and nothing read past byteCount bytes: a null buffer, byteCount
    // below 32, dwSize not 32, iType not RDH_RECTANGLES, 32 + 16 * nCount above byteCount, a
    // transform with rotation or shear (eM12 or eM21 non-zero), or a transformed coordinate
    // that is not finite or leaves the 32-bit range. nRgnSize and rcBound are not used (the box
    // is recomputed), so 0 and an empty box are fine.
    BOOL CreateFromData(const XFORM* xform, int byteCount, const RGNDATA* data);

    // this := a <mode> b (b unused for RGN_COPY). this may be a or b. When this holds no region
    // it is given one. Returns the complexity of the result, or RGN_ERROR (this unchanged) for
    // a bad mode or a source that is null or holds no region.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src);

    // Bounding box ((0,0,0,0) for the empty region); returns the complexity. With no region
    // held: (0,0,0,0) and RGN_ERROR.
    int GetRgnBox(RECT* rect) const;
    int GetRgnBox(CRect& rect) const { return GetRgnBox(static_cast<RECT*>(&rect)); }
    // Writes the 32-byte header and the rectangles (in band order). With data null, returns the
    // bytes needed; when byteCount is too small, returns 0 and writes nothing; else returns
    // the bytes written.
    int GetRegionData(RGNDATA* data, int byteCount) const;
    // Moves the region; returns its complexity. A move that would take a coordinate outside the
    // 32-bit range is refused with RGN_ERROR and the region left where it was.
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(const POINT& p) { return OffsetRgn(p.x, p.y); }
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(const POINT& p) const { return PtInRegion(p.x, p.y); }
    // TRUE when any pixel of the rectangle belongs to the region.
    BOOL RectInRegion(const RECT* rect) const;
    // TRUE when both hold regions with the same pixels.
    BOOL EqualRgn(const CRgn* other) const;

    // Releases the region; TRUE when one was held.
    BOOL DeleteObject();
    // Non-null while a region is held (the framework's handle test).
    HRGN GetSafeHandle() const;
    operator HRGN() const { return GetSafeHandle(); }  // NOLINT

    // The rectangles, in band order (empty when no region is held).
    std::vector<RECT> GetRects() const;
    int GetRectCount() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION; RGN_ERROR when no region is held.
    int GetComplexity() const;

private:
    px::detail::RegionData* m_data;  // null while no region is held
};
