// Area of interest of an image, and the region <-> mask conversions.
#include "pxvision/image/PxImageInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxRowLoop.h"

CPxImageInfo::CPxImageInfo()
    : m_pOwner(nullptr),
      m_nAOIFlag(0),
      m_nReserved(0),
      m_nRowTotal(0),
      m_nRowPos(0),
      m_nStopRequest(0) {
    m_Rgn.CreateRectRgn(0, 0, 0, 0);
}

CPxImageInfo::CPxImageInfo(const CPxImageInfo& other)
    : m_pOwner(nullptr),
      m_nAOIFlag(other.m_nAOIFlag),
      m_nReserved(other.m_nReserved),
      m_nRowTotal(other.GetRowTotal()),
      m_nRowPos(other.GetRowPos()),
      m_nStopRequest(other.GetStopRequest()) {
    m_Rgn.CreateRectRgn(0, 0, 0, 0);
    m_Rgn.CopyRgn(&other.m_Rgn);
}

CPxImageInfo& CPxImageInfo::operator=(const CPxImageInfo& other) {
    if (this == &other) return *this;
    // A fresh region first, so that the copy is complete even if other holds none.
    CRgn copy;
    copy.CreateRectRgn(0, 0, 0, 0);
    copy.CopyRgn(&other.m_Rgn);
    m_Rgn = std::move(copy);
    m_nAOIFlag = other.m_nAOIFlag;
    m_nReserved = other.m_nReserved;
    SetRowTotal(other.GetRowTotal());
    SetRowPos(other.GetRowPos());
    SetStopRequest(other.GetStopRequest());
    return *this;
}

CPxImageInfo::~CPxImageInfo() {
    m_Rgn.DeleteObject();
}

CRect CPxImageInfo::ownerRect() const {
    // Without an owner the image is taken as 0 x 0, so nothing reaches outside any image.
    return m_pOwner ? CRect(0, 0, m_pOwner->Width(), m_pOwner->Height()) : CRect(0, 0, 0, 0);
}

void CPxImageInfo::InitAOI() {
    const CRect r = ownerRect();
    m_Rgn.CreateRectRgn(r.left, r.top, r.right, r.bottom);
    m_nAOIFlag = 0;
}

void CPxImageInfo::SetAOIRgn(CRgn* rgn) {
    if (!rgn) {
        InitAOI();
        return;
    }
    if (rgn != &m_Rgn) {
        CRgn copy;
        copy.CreateRectRgn(0, 0, 0, 0);
        copy.CopyRgn(rgn);
        m_Rgn = std::move(copy);
    }
    m_nAOIFlag = 1;
}

void CPxImageInfo::SetAOIRect(CRect& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top) {
        InitAOI();
        return;
    }
    const CRect o = ownerRect();
    rect.left = std::max(rect.left, o.left);
    rect.top = std::max(rect.top, o.top);
    rect.right = std::min(rect.right, o.right);
    rect.bottom = std::min(rect.bottom, o.bottom);
    // A rectangle that lies outside the image (or is inverted) gives the empty region: an
    // explicit area without pixels.
    m_Rgn.CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    m_nAOIFlag = 1;
}

void CPxImageInfo::CombineAOIRgn(CRgn* rgn, int mode) {
    if (!rgn) return;
    if (m_nAOIFlag) {
        m_Rgn.CombineRgn(&m_Rgn, rgn, mode);
    } else {
        m_Rgn.CopyRgn(rgn);
    }
    m_nAOIFlag = 1;
}

int CPxImageInfo::SetAOIImage(CPxBImage& mask) {
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 0, 0);
    if (!PXF_MaskImage2Rgn(rgn, mask, CRect(0, 0, 0, 0), 1, 255) ||
        rgn.GetComplexity() == NULLREGION) {
        InitAOI();
        return 0;
    }
    m_Rgn = std::move(rgn);
    m_nAOIFlag = 1;
    return 1;
}

CRect CPxImageInfo::GetAOIRect(int clip) const {
    CRect box;
    m_Rgn.GetRgnBox(box);
    if (clip) {
        const CRect o = ownerRect();
        box.left = std::max(box.left, o.left);
        box.top = std::max(box.top, o.top);
        box.right = std::min(box.right, o.right);
        box.bottom = std::min(box.bottom, o.bottom);
    }
    return box;
}

int CPxImageInfo::GetAOIMask(CPxBImage& mask, CSize size) const {
    if (size.cx == 0 && size.cy == 0) size = ownerRect().Size();
    // The region is only read; the conversion takes a non-const reference by its signature.
    return PXF_Rgn2MaskImage(mask, size, const_cast<CRgn&>(m_Rgn), 1, 255, 0);
}

int CPxImageInfo::GetAOIInfo(CRect& rect, CPxBImage& mask) const {
    rect = GetAOIRect(1);
    GetAOIMask(mask, CSize(0, 0));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Region -> mask

namespace {

// The part of the mask that may be written: the requested size, limited to the mask itself
// (a mask that is not re-created may be smaller than the size; nothing is written outside it).
CRect writableRect(const CPxBImage& mask, CSize size) {
    return CRect(0, 0, std::min<int>(size.cx, mask.Width()), std::min<int>(size.cy, mask.Height()));
}

void prepareMask(CPxBImage& mask, CSize size, int create, unsigned char background) {
    if (!create) return;
    mask.Create(size.cx, size.cy, 0);
    if (mask.CheckCreated()) mask.SetAll(background);
}

}  // namespace

int PXF_Rgn2MaskImage(CPxBImage& mask, CSize size, CRgn& rgn, int create, unsigned char fill,
                      unsigned char background) {
    prepareMask(mask, size, create, background);
    if (!mask.CheckCreated()) return 1;
    const CRect clip = writableRect(mask, size);
    for (const RECT& rc : rgn.GetRects()) {
        CRect r;
        if (!r.IntersectRect(&rc, &clip)) continue;
        const size_t n = static_cast<size_t>(r.Width());
        for (int y = r.top; y < r.bottom; ++y) std::memset(mask.GetAtPtr(r.left, y), fill, n);
    }
    return 1;
}

int PXF_Rgn2MaskImage_Old(CPxBImage& mask, CSize size, CRgn& rgn, int create, unsigned char fill,
                          unsigned char background) {
    prepareMask(mask, size, create, background);
    if (!mask.CheckCreated()) return 1;
    CRect box;
    rgn.GetRgnBox(box);
    CRect r;
    const CRect clip = writableRect(mask, size);
    if (!r.IntersectRect(&box, &clip)) return 1;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (rgn.PtInRegion(x, y)) mask.SetAt(x, y, fill);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Mask -> region

namespace {

bool isByteMask(const CPxBImage& mask) {
    return mask.CheckCreated() && mask.GetColorModel() == PXCM_GRAY8;
}

// The region of a rectangle list. The list is kept in a vector of RECTs whose first two
// entries are room for the 32-byte buffer header, so the buffer is handed over without a copy.
class RectCollector {
public:
    RectCollector() : m_buf(kHeaderRects) {}
    void Add(LONG l, LONG t, LONG r, LONG b) {
        m_buf.push_back(RECT{l, t, r, b});
        if (m_buf.size() - kHeaderRects >= kChunk) flush();
    }
    // out := the union of everything added.
    void Finish(CRgn& out) {
        flush();
        out = std::move(m_result);
    }

private:
    static constexpr size_t kHeaderRects = sizeof(RGNDATAHEADER) / sizeof(RECT);
    // Rectangles per region creation, so the byte count of one buffer stays far below INT_MAX.
    static constexpr size_t kChunk = size_t(1) << 22;

    void flush() {
        const size_t count = m_buf.size() - kHeaderRects;
        if (!m_started) {
            m_result.CreateRectRgn(0, 0, 0, 0);
            m_started = true;
        }
        if (count == 0) return;
        RGNDATAHEADER h{};
        h.dwSize = sizeof(RGNDATAHEADER);
        h.iType = RDH_RECTANGLES;
        h.nCount = static_cast<DWORD>(count);
        h.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
        std::memcpy(m_buf.data(), &h, sizeof h);
        const int bytes = static_cast<int>(m_buf.size() * sizeof(RECT));
        const auto* data = reinterpret_cast<const RGNDATA*>(m_buf.data());
        if (m_result.GetComplexity() == NULLREGION) {
            m_result.CreateFromData(nullptr, bytes, data);
        } else {
            CRgn part;
            part.CreateFromData(nullptr, bytes, data);
            m_result.CombineRgn(&m_result, &part, RGN_OR);
        }
        m_buf.resize(kHeaderRects);
    }

    std::vector<RECT> m_buf;
    CRgn m_result;
    bool m_started = false;
};

}  // namespace

int PXF_MaskImage2Rgn(CRgn& rgn, CPxBImage& mask, CRect rect, int low, int high) {
    if (!isByteMask(mask)) return 0;
    if (rect.left == rect.right) rect = mask.GetRect();
    // Pixels of the rectangle outside the mask never qualify: scan the overlap only.
    const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, mask.Width());
    const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, mask.Height());
    const int lo = std::max(low, 0), hi = std::min(high, 255);
    RectCollector runs;
    if (lo <= hi) {
        for (int y = top; y < bottom; ++y) {
            const BYTE* row = mask.GetLineData(y);
            if (lo <= 1 && hi == 255) {
                // Every non-zero byte qualifies (and 0 too when lo is 0, handled below).
                if (lo == 0) {
                    if (left < right) runs.Add(left, y, right, y + 1);
                    continue;
                }
                px::ForEachSpan(row, left, right,
                                [&](int x0, int x1) { runs.Add(x0, y, x1, y + 1); });
                continue;
            }
            int start = -1;
            for (int x = left; x < right; ++x) {
                const bool in = row[x] >= lo && row[x] <= hi;
                if (in && start < 0) {
                    start = x;
                } else if (!in && start >= 0) {
                    runs.Add(start, y, x, y + 1);
                    start = -1;
                }
            }
            if (start >= 0) runs.Add(start, y, right, y + 1);
        }
    }
    runs.Finish(rgn);
    return 1;
}

int PXF_MaskImage2Rgn_Old(CRgn& rgn, CPxBImage& mask, CRect, int, int) {
    if (!isByteMask(mask)) return 0;
    RectCollector pixels;
    for (int y = 0; y < mask.Height(); ++y) {
        const BYTE* row = mask.GetLineData(y);
        for (int x = 0; x < mask.Width(); ++x) {
            if (row[x]) pixels.Add(x, y, x + 1, y + 1);
        }
    }
    pixels.Finish(rgn);
    return 1;
}
