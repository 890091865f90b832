// CPxMask: one shape held twice, as a region and as an 8-bit mask image (255 inside, 0
// outside), plus the region's bounding rectangle as last set.
//
// The region is kept in mask-image coordinates: SetRgn does not move it, so a region that lies
// away from the origin covers the mask only where its pixels fall inside (0, 0, size). The two
// forms are converted by PXF_Rgn2MaskImage and PXF_MaskImage2Rgn (image/PxImageInfo.h).
//
// Copies own their own region and image. One thread uses an object at a time.
#pragma once

#include <cstdint>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxRgn.h"

class PX_API CPxMask {
public:
    // An empty region object (no region held), an empty image and the rectangle (0, 0, 0, 0).
    CPxMask();
    // The rectangle and the image are copied; the region is a copy of other's (an empty
    // region when other holds none).
    CPxMask(const CPxMask& other);
    CPxMask& operator=(const CPxMask& other);
    ~CPxMask();

    CRgn& GetRgn() { return m_Rgn; }
    CPxBImage& GetImage() { return m_Image; }
    CRect& GetRect() { return m_Rect; }
    // Width and height of the rectangle.
    int Width() const { return m_Rect.right - m_Rect.left; }
    int Height() const { return m_Rect.bottom - m_Rect.top; }

    // The region := a copy of region, the rectangle := its bounding box. size (0, 0) stands for
    // the box's width and height. A region with a non-empty box rebuilds the mask image as
    // size.cx x size.cy, 255 on the region's pixels inside (0, 0, size.cx, size.cy), 0
    // elsewhere. An empty region (or a region object holding none) makes a size.cx x size.cy
    // image filled with 255 and the rectangle (0, 0, size.cx, size.cy) when fillIfEmpty is
    // non-zero, else cleared to 0 with the rectangle left empty. A negative size makes an empty
    // image. Returns 1.
    int SetRgn(CRgn& region, CSize size, int fillIfEmpty);
    // The mask byte at (x, y), 0 outside the mask image.
    int PtInMask(int x, int y) const { return m_Image.GetAtMask(x, y); }
    int PtInMask(CPoint p) const { return PtInMask(p.x, p.y); }
    // Number of non-zero bytes of the mask image (0 for an image without rows).
    int GetMaskArea() const;
    // Height of the bounding box of (this region AND region): 0 when they do not overlap or
    // either holds no region, positive otherwise.
    int RgnInMask(CRgn& region) const;
    // Non-zero mask bytes become 0 and zero bytes 255; then the region is rebuilt from the
    // inverted image (values 1 .. 255 over the whole image). The rectangle is not changed.
    // Returns 1.
    int InvertMask();

private:
    void copyFrom(const CPxMask& other);

    CRgn m_Rgn;
    CRect m_Rect;
    CPxBImage m_Image;
};
