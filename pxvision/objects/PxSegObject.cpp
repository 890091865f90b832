// CPxSegObject: one segment of a segmentation (see PxSegmentation.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "pxvision/objects/PxSegmentation.h"
#include "pxvision/platform/PxMessageBox.h"

// The -1 values mark label, object number and parent as not set; Segmentation and CheckParent fill
// them in, and a new segment counts as valid until the border rule clears m_bValid.
CPxSegObject::CPxSegObject(CPxSegmentation* owner)
    : m_pOwner(owner),
      m_nID(-1),
      m_nObjectNumber(-1),
      m_nValue(0),
      m_MER(0, 0, 0, 0),
      m_nStartX(0),
      m_nStartY(0),
      m_nBoundaryCount(0),
      m_nConnectBorder(0),
      m_nPixelCount(0),
      m_nParent(-1),
      m_bValid(1) {}

CPxSegObject::~CPxSegObject() {
    Clean();
}

void CPxSegObject::Clean() {
    m_Boundary.RemoveAll();
    m_Boundary.FreeExtra();
    m_nBoundaryCount = 0;
}

int** CPxSegObject::Get2DIndex() {
    return m_pOwner ? m_pOwner->GetLabel().Get2DIndex() : nullptr;
}

// points must not be this segment's own m_Boundary, because Clean empties that array before the
// copy is made.
void CPxSegObject::SetBoundary(CArray<CPoint, CPoint>* points, int count) {
    Clean();
    if (!points) return;
    // Clamps count to what the array holds: 10 asked of 7 points stores 7, and a negative count
    // stores none.
    count = std::max(0, std::min(count, points->GetSize()));
    m_Boundary.SetSize(count);
    if (count > 0) std::copy_n(points->GetData(), count, m_Boundary.GetData());
    m_nBoundaryCount = count;
}

// Calls visit(x, y) for every pixel of the rectangle carrying the label.
template <class Visit>
void CPxSegObject::forEachOwnPixel(Visit&& visit) {
    // The index rows are read without bounds checks, so m_MER has to lie inside the index image;
    // Segmentation ensures this by intersecting it with the image rectangle.
    int** index = Get2DIndex();
    if (!index) return;
    for (int y = m_MER.top; y < m_MER.bottom; ++y)
        for (int x = m_MER.left; x < m_MER.right; ++x)
            if (index[y][x] == m_nID) visit(x, y);
}

void CPxSegObject::CopyObInfo(unsigned char** rows) {
    if (!rows) return;
    // rows is addressed in image coordinates, not relative to m_MER, so it needs a row pointer for
    // every y of the rectangle.
    forEachOwnPixel([&](int x, int y) { rows[y][x] = 1; });
}

void CPxSegObject::DeleteObInfo() {
    CPxBImage* source = m_pOwner ? m_pOwner->GetObInfo() : nullptr;
    if (!source) return;
    forEachOwnPixel([&](int x, int y) { source->Get2DData()[y][x] = 0; });
}

CPoint CPxSegObject::GetMWCenter() {
    const int x = (m_MER.left + m_MER.right) / 2;
    int y = (m_MER.top + m_MER.bottom) / 2;
    int** index = Get2DIndex();
    const int height = m_pOwner ? m_pOwner->GetLabel().Height() : 0;
    const int width = m_pOwner ? m_pOwner->GetLabel().Width() : 0;
    if (index && x >= 0 && x < width) {
        // The start row is clamped to the image, then the column is walked up to row 0. With rows
        // 10 to 19 in the rectangle the walk starts at 15; a segment whose centre column has
        // pixels just in its lower half, below 15, is not met and ends in the error message.
        for (y = std::min(y, height - 1); y >= 0; --y)
            if (index[y][x] == m_nID) return CPoint(x, y);
    }
    AfxMessageBox("Error in GetMWCenter in SegObject");
    return CPoint(x, -1);
}

int CPxSegObject::GetRgn(CRgn& rgn) {
    if (m_MER.top == m_MER.bottom) return 0;
    int** index = Get2DIndex();
    std::vector<RECT> rects;
    // index is tested in the loop condition, so without index rows the scan is skipped and the
    // rectangle list stays empty.
    for (int y = m_MER.top; index && y < m_MER.bottom; ++y) {
        const int* row = index[y];
        for (int x = m_MER.left; x < m_MER.right;) {
            if (row[x] != m_nID) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_MER.right && row[x] == m_nID) ++x;
            // x has stopped one past the run, which gives the exclusive right edge. With
            // m_MER.left 10 and a run over columns 12 to 14, start is 12 and x is 15, so the
            // stored rectangle spans 2 to 5, relative to m_MER.
            rects.push_back(RECT{start - m_MER.left, y - m_MER.top, x - m_MER.left,
                                 y + 1 - m_MER.top});
        }
    }
    // A rectangle-list region description: the 32-byte header, then 16 bytes per rectangle.
    std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = DWORD(rects.size());
    header.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    header.rcBound = RECT{0, 0, m_MER.right - m_MER.left, m_MER.bottom - m_MER.top};
    std::memcpy(buffer.data(), &header, sizeof header);
    if (!rects.empty())
        std::memcpy(buffer.data() + sizeof header, rects.data(), rects.size() * sizeof(RECT));
    rgn.DeleteObject();
    rgn.CreateFromData(nullptr, int(buffer.size()), reinterpret_cast<const RGNDATA*>(buffer.data()));
    // The rectangles and rcBound were built relative to the corner of m_MER; this shift puts the
    // region back at image coordinates.
    rgn.OffsetRgn(m_MER.left, m_MER.top);
    return 1;
}

// A path through a proper tree meets each segment at most once, so with N segments the depth stays
// below N; a greater depth than N can come only from a cycle. A segment without an owner stops
// here too, which lets shrink and expand use m_pOwner unchecked.
bool CPxSegObject::tooDeep(int depth) const {
    return !m_pOwner || depth > m_pOwner->GetSOCount();
}

int CPxSegObject::ShrinkBoundary() {
    shrink(0);
    return 1;
}

int CPxSegObject::ExpandBoundary() {
    expand(0);
    return 1;
}

void CPxSegObject::shrink(int depth) {
    if (tooDeep(depth)) return;
    CPxBImage* source = m_pOwner->GetObInfo();
    CPxTraceBorder& tracer = m_pOwner->GetTraceBorder();
    tracer.Trace(m_nID, m_nStartX, m_nStartY, 1);
    // A value of 255 is peeled to 0, and any other value to 255.
    const unsigned char opposite = m_nValue == 255 ? 0 : 255;
    CArray<CPoint, CPoint>& chain = tracer.GetPtArray();
    for (int i = 0; source && i < chain.GetSize(); ++i)
        source->Get2DData()[chain[i].y][chain[i].x] = opposite;
    // chain refers to the tracer's own array, which all segments of the owner share. It has to be
    // used up before the recursion, since a grandchild's shrink traces into the same array.
    tracer.RemovePtArray();
    for (int c = 0; c < m_Children.GetSize(); ++c)
        m_pOwner->GetSO(int(m_Children[c]))->expand(depth + 1);
}

// Works from the border stored by SetBoundary rather than a new trace, so a segment that has not
// been through CheckParent paints nothing itself.
void CPxSegObject::expand(int depth) {
    if (tooDeep(depth)) return;
    CPxBImage* source = m_pOwner->GetObInfo();
    CPxBImage& mask = m_pOwner->GetAOIMask();
    for (int i = 0; source && i < m_Boundary.GetSize(); ++i) {
        const CPoint p = m_Boundary[i];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const int x = p.x + dx, y = p.y + dy;
                // The image test comes first, so the mask is not asked about a neighbour outside
                // the image, such as x = -1 beside a border point in column 0.
                if (!source->PtInImage(x, y) || !mask.GetAtMask(x, y)) continue;
                source->Get2DData()[y][x] = static_cast<unsigned char>(m_nValue);
            }
        }
    }
    for (int c = 0; c < m_Children.GetSize(); ++c)
        m_pOwner->GetSO(int(m_Children[c]))->shrink(depth + 1);
}
