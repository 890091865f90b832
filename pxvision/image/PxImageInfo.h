// CPxImageInfo: the area of interest of an image and the row progress of an operation running
// on it; and the conversions between regions and mask images.
//
// The area of interest (AOI) is held as a region (the master form). Operators never interpret
// the region: they ask once for its bounding rectangle clipped to the image and a full-size
// mask (255 inside, 0 outside) with GetAOIInfo, and visit the rectangle's rows, processing the
// pixels whose mask byte is non-zero. With no explicit area the region is the whole image.
//
// Row progress: an operator running row by row publishes the row total, the row it is working
// on and reads the stop request, through px::ForEachRow (image/PxRowLoop.h). The three integers
// are atomics used with relaxed order: single words, written by one thread and read by others;
// readers tolerate stale values.
#pragma once

#include <atomic>
#include <cstdint>

#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxRgn.h"
#include "pxvision/platform/PxTypes.h"

class CPxImage;
class CPxBImage;

class PX_API CPxImageInfo {
public:
    // Owner null, flag 0, the empty rectangle region, progress integers 0.
    CPxImageInfo();
    // Copies the flag, the region and the four integers; the owner is not set (null).
    CPxImageInfo(const CPxImageInfo& other);
    // Replaces the region by a copy of the other's and copies the flag and the four integers;
    // keeps its own owner.
    CPxImageInfo& operator=(const CPxImageInfo& other);
    ~CPxImageInfo();

    // The image whose area this is (set by CPxImage; never copied).
    CPxImage* GetOwner() const { return m_pOwner; }
    void SetOwner(CPxImage* owner) { m_pOwner = owner; }

    // Area := the whole owner image (0, 0, width, height); flag := 0.
    void InitAOI();
    // With a region: area := a copy of it (not clipped), flag := 1. With null: InitAOI().
    void SetAOIRgn(CRgn* rgn);
    // A rectangle with non-zero width and height is clipped to the owner, written back into
    // rect and becomes the area (flag 1). Otherwise InitAOI() and rect is left unchanged.
    void SetAOIRect(CRect& rect);
    // Null: nothing. With an explicit area: area := area <mode> rgn (RGN_AND, RGN_OR, RGN_XOR,
    // RGN_DIFF, RGN_COPY). Without one: area := a copy of rgn, whatever the mode. Then flag := 1.
    void CombineAOIRgn(CRgn* rgn, int mode);
    // Area := the pixels of the mask with a value 1..255. Returns 1; returns 0 and falls back to
    // the whole image when the mask is not a created model-110 image or has no such pixel.
    int SetAOIImage(CPxBImage& mask);
    // Bounding box of the area; clipped to the owner when clip is non-zero.
    CRect GetAOIRect(int clip = 1) const;
    // Re-creates mask with the given size ((0, 0): the owner's), 0 outside the area, 255 inside.
    // Returns 1.
    int GetAOIMask(CPxBImage& mask, CSize size = CSize(0, 0)) const;
    // rect := GetAOIRect(1), mask := GetAOIMask with the owner's size. Returns 1.
    int GetAOIInfo(CRect& rect, CPxBImage& mask) const;
    // The area's region (always a valid region).
    CRgn* GetAOIRgn() { return &m_Rgn; }
    const CRgn* GetAOIRgn() const { return &m_Rgn; }
    // The AOI flag: 0 whole image, 1 explicit area.
    int CheckAOI() const { return m_nAOIFlag; }

    // Row progress of the operation running on the owner (relaxed atomics).
    int32_t GetRowTotal() const { return m_nRowTotal.load(std::memory_order_relaxed); }
    void SetRowTotal(int32_t n) { m_nRowTotal.store(n, std::memory_order_relaxed); }
    int32_t GetRowPos() const { return m_nRowPos.load(std::memory_order_relaxed); }
    void SetRowPos(int32_t y) { m_nRowPos.store(y, std::memory_order_relaxed); }
    // Position := max(position, y): the parallel row loop publishes the furthest row started,
    // so the position seen by a monitor only rises.
    void RaiseRowPos(int32_t y) {
        int32_t cur = m_nRowPos.load(std::memory_order_relaxed);
        while (cur < y && !m_nRowPos.compare_exchange_weak(cur, y, std::memory_order_relaxed)) {
        }
    }
    int32_t GetStopRequest() const { return m_nStopRequest.load(std::memory_order_relaxed); }
    // Non-zero asks the running operation to end at its next row.
    void SetStopRequest(int32_t stop) { m_nStopRequest.store(stop, std::memory_order_relaxed); }
    // total := n, position := 0, stop request := 0 (the start of an operation).
    void ResetProgress(int32_t rowTotal) {
        SetRowTotal(rowTotal);
        SetRowPos(0);
        SetStopRequest(0);
    }
    // The reserved integer: copied with the info, read by no operation.
    int32_t GetReserved() const { return m_nReserved; }

private:
    CRect ownerRect() const;

    CPxImage* m_pOwner;
    CRgn m_Rgn;
    int32_t m_nAOIFlag;
    int32_t m_nReserved;
    std::atomic<int32_t> m_nRowTotal;
    std::atomic<int32_t> m_nRowPos;
    std::atomic<int32_t> m_nStopRequest;
};

// Region -> mask. With create non-zero, mask is re-created with size (CPxBImage::Create) and
// every byte (padding included) set to background. Each rectangle of rgn, clipped to
// (0, 0, size.cx, size.cy), is filled with fill, row by row; other pixels keep their value.
// With create 0 the mask must already be at least size.cx x size.cy. Returns 1.
PX_API int PXF_Rgn2MaskImage(CPxBImage& mask, CSize size, CRgn& rgn, int create = 1,
                             unsigned char fill = 255, unsigned char background = 0);
// The same result by a point test for every pixel of the clipped bounding box (the slow
// reference form). Returns 1.
PX_API int PXF_Rgn2MaskImage_Old(CPxBImage& mask, CSize size, CRgn& rgn, int create = 1,
                                 unsigned char fill = 255, unsigned char background = 0);

// Mask -> region. Returns 0 (rgn untouched) when mask is not a created model-110 image.
// A rectangle with left == right stands for the whole mask. Every maximal run of a row of the
// rectangle whose pixels lie inside the mask with low <= value <= high becomes a one-row
// rectangle; rgn := their union, in mask coordinates. Built in one pass, the region created
// once. Returns 1 (an empty result is a valid, empty region).
PX_API int PXF_MaskImage2Rgn(CRgn& rgn, CPxBImage& mask, CRect rect = CRect(0, 0, 0, 0),
                             int low = 1, int high = 255);
// rgn := the union of the 1 x 1 rectangles of all non-zero pixels of the whole mask; rect, low
// and high are not used. 0 (rgn untouched) for a mask that is not a created model-110 image.
PX_API int PXF_MaskImage2Rgn_Old(CRgn& rgn, CPxBImage& mask, CRect rect = CRect(0, 0, 0, 0),
                                 int low = 1, int high = 255);
