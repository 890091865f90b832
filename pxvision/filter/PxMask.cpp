// CPxMask: region and mask image kept together (see PxMask.h).
#include "pxvision/filter/PxMask.h"

#include <algorithm>

#include "pxvision/image/PxImageInfo.h"

CPxMask::CPxMask() : m_Rect(0, 0, 0, 0) {}

CPxMask::CPxMask(const CPxMask& other) : m_Rect(0, 0, 0, 0) {
    copyFrom(other);
}

CPxMask& CPxMask::operator=(const CPxMask& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

CPxMask::~CPxMask() {
    m_Rgn.DeleteObject();
    m_Image.Destroy();
}

void CPxMask::copyFrom(const CPxMask& other) {
    m_Rect = other.m_Rect;
    if (other.m_Image.CheckCreated())
        m_Image.Create(static_cast<const CPxImage&>(other.m_Image));
    else
        m_Image.Destroy();
    // A new empty region of our own, then other's content copied into it.
    m_Rgn.CreateRectRgn(0, 0, 0, 0);
    if (other.m_Rgn.GetSafeHandle()) m_Rgn.CopyRgn(&other.m_Rgn);
}

int CPxMask::SetRgn(CRgn& region, CSize size, int fillIfEmpty) {
    // The mask's own region (handed back to rebuild the image at another size) stays as it is.
    if (&region != &m_Rgn || !m_Rgn.GetSafeHandle()) {
        const bool holds = region.GetSafeHandle() != nullptr;
        m_Rgn.CreateRectRgn(0, 0, 0, 0);
        if (holds) m_Rgn.CopyRgn(&region);
    }
    CRect box(0, 0, 0, 0);
    m_Rgn.GetRgnBox(box);
    m_Rect = box;
    if (size.cx == 0 && size.cy == 0) size = CSize(box.Width(), box.Height());
    if (size.cx < 0 || size.cy < 0) size = CSize(0, 0);
    if (box.Height() != 0) {
        PXF_Rgn2MaskImage(m_Image, size, m_Rgn, 1, 255, 0);
        return 1;
    }
    m_Image.Create(size.cx, size.cy, 0);
    if (m_Image.CheckCreated()) m_Image.SetAll(fillIfEmpty ? 255 : 0);
    if (fillIfEmpty) m_Rect = CRect(0, 0, size.cx, size.cy);
    return 1;
}

int CPxMask::GetMaskArea() const {
    if (!m_Image.CheckCreated()) return 0;
    int64_t area = 0;
    const int w = m_Image.Width();
    for (int y = 0; y < m_Image.Height(); ++y) {
        const BYTE* row = m_Image.GetLineData(y);
        int n = 0;  // at most the row's width: fits an int, and the loop vectorises
        for (int x = 0; x < w; ++x) n += row[x] != 0;
        area += n;
    }
    return static_cast<int>(std::min<int64_t>(area, INT32_MAX));
}

int CPxMask::RgnInMask(CRgn& region) const {
    if (!m_Rgn.GetSafeHandle() || !region.GetSafeHandle()) return 0;
    CRgn both;
    both.CreateRectRgn(0, 0, 0, 0);
    if (both.CombineRgn(&m_Rgn, &region, RGN_AND) == RGN_ERROR) return 0;
    CRect box;
    both.GetRgnBox(box);
    return box.Height() > 0 ? box.Height() : 0;
}

int CPxMask::InvertMask() {
    if (!m_Image.CheckCreated()) return 1;
    const int w = m_Image.Width();
    for (int y = 0; y < m_Image.Height(); ++y) {
        BYTE* row = m_Image.GetLineData(y);
        for (int x = 0; x < w; ++x) row[x] = row[x] ? 0 : 255;
    }
    PXF_MaskImage2Rgn(m_Rgn, m_Image, CRect(0, 0, 0, 0), 1, 255);
    return 1;
}
