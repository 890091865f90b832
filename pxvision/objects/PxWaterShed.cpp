// CPxWaterShed: erosion to seeds and ring-by-ring regrowing (see PxWaterShed.h).
#include "pxvision/objects/PxWaterShed.h"

#include <algorithm>

#include "pxvision/platform/PxDialog.h"
#include "pxvision/platform/PxThreadSupport.h"

namespace {

// Up, up-right, right, down-right, down, down-left, left, up-left.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The rectangle widened by `by` on every side and clipped to 0 .. w, 0 .. h.
CRect widenedInside(const CRect& r, int by, int w, int h) {
    return CRect(std::max(0, int(r.left) - by), std::max(0, int(r.top) - by),
                 std::min(w, int(r.right) + by), std::min(h, int(r.bottom) + by));
}

}  // namespace

CPxWaterShed::CPxWaterShed()
    : m_pSource(nullptr), m_pProgCtrl(nullptr), m_nWidth(0), m_nHeight(0), m_nInsideStride(0) {}

CPxWaterShed::~CPxWaterShed() = default;

int CPxWaterShed::Create(CPxBImage* source, CPxBImage* areaMask) {
    if (!source || !source->CheckCreated()) return 0;
    m_pSource = source;
    m_InitImage.Create(static_cast<const CPxImage&>(*source));
    m_Label.Create(source, NEIGHBOR_4, 255);
    if (areaMask && areaMask->CheckCreated()) {
        m_AreaMask.Create(static_cast<const CPxImage&>(*areaMask));
    } else {
        m_AreaMask.Create(m_Label.Width(), m_Label.Height(), 0);
        m_AreaMask.SetAll(255);
    }
    // A mask larger than the label image must not let a phase step off the caller's image.
    m_nWidth = std::min(m_AreaMask.Width(), m_Label.Width());
    m_nHeight = std::min(m_AreaMask.Height(), m_Label.Height());
    buildInside();
    return 1;
}

void CPxWaterShed::betweenSteps() {
    if (m_pProgCtrl) m_pProgCtrl->StepIt();
    px::DispatchPendingMessage();
}

void CPxWaterShed::buildInside() {
    // One byte per position, with a frame of outside around the label image, so that a
    // neighbour test needs no bounds check.
    const int w = m_Label.Width(), h = m_Label.Height();
    m_nInsideStride = w + 2;
    m_inside.assign(size_t(w + 2) * size_t(h + 2), 0);
    for (int y = 0; y < m_nHeight; ++y) {
        const BYTE* mask = m_AreaMask.GetLineData(y);
        uint8_t* row = insideRow(y);
        for (int x = 0; x < m_nWidth; ++x) row[x] = mask[x] != 0;
    }
}

bool CPxWaterShed::isBorder(int x, int y, int e) {
    int** index = m_Label.Get2DIndex();
    const uint8_t* up = insideRow(y - 1) + x;
    const uint8_t* mid = insideRow(y) + x;
    const uint8_t* down = insideRow(y + 1) + x;
    const unsigned outside = unsigned(!up[-1]) | unsigned(!up[0]) | unsigned(!up[1]) |
                             unsigned(!mid[-1]) | unsigned(!mid[1]) | unsigned(!down[-1]) |
                             unsigned(!down[0]) | unsigned(!down[1]);
    if (outside) return true;  // so every neighbour read below lies in the label image
    const int* a = index[y - 1] + x;
    const int* b = index[y] + x;
    const int* c = index[y + 1] + x;
    return ((a[-1] != e) | (a[0] != e) | (a[1] != e) | (b[-1] != e) | (b[1] != e) |
            (c[-1] != e) | (c[0] != e) | (c[1] != e)) != 0;
}

void CPxWaterShed::erodeObject(int e, CPxBImage& marks) {
    int** index = m_Label.Get2DIndex();
    // Every pixel of the label is visited, inside the area or not; its neighbours are tested
    // against the area.
    const CRect r = widenedInside(m_Label.GetMER(e), 0, m_Label.Width(), m_Label.Height());
    m_work.clear();
    int inner = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const int* row = index[y];
        const BYTE* marked = marks.GetLineData(y);
        for (int x = r.left; x < r.right; ++x) {
            // A pixel marked earlier belongs to an object kept for having no inner pixel; it
            // is neither border nor inner again, so that object stays kept.
            if (row[x] != e || marked[x]) continue;
            if (!isBorder(x, y, e)) {
                ++inner;
                continue;
            }
            marks.SetAt(x, y, 255);
            m_work.push_back(CPoint(x, y));
        }
    }
    if (m_work.empty() || inner == 0) return;
    for (const CPoint& p : m_work) m_pSource->SetAt(p.x, p.y, 0);
}

bool CPxWaterShed::sourceFits() const {
    return m_pSource && m_pSource->CheckCreated() && m_pSource->Width() == m_InitImage.Width() &&
           m_pSource->Height() == m_InitImage.Height();
}

int CPxWaterShed::WaterShed(int iterations) {
    if (!sourceFits()) return 1;
    CPxBImage marks;
    marks.Create(m_Label.Width(), m_Label.Height(), 1);
    for (int it = 0; it < iterations; ++it) {
        betweenSteps();
        // Labels stay as they were for the whole layer, so the objects' order does not matter.
        for (int e = 0; e < m_Label.GetObjectCount(); ++e) erodeObject(e, marks);
        m_Label.Create(m_pSource, NEIGHBOR_4, 255);
    }
    return 1;
}

int CPxWaterShed::settleCandidate(CPoint q) {
    int** index = m_Label.Get2DIndex();
    int found = -1;
    for (int k = 0; k < 8; ++k) {
        const int nx = q.x + kDx[k], ny = q.y + kDy[k];
        if (!inside(nx, ny) || !m_InitImage.GetAt(nx, ny)) continue;
        const int l = index[ny][nx];
        if (l < 0) continue;
        if (found >= 0 && l != found) return -1;  // two seeds meet: the pixel stays background
        found = l;
    }
    // Only a pixel that takes the label becomes an object pixel again (none outside the
    // label's area of interest, where no label can be written).
    if (found < 0 || !m_Label.SetIndex(q.x, q.y, found)) return -1;
    m_pSource->SetAt(q.x, q.y, 255);
    return found;
}

void CPxWaterShed::startFronts() {
    // Every inside pixel of every object, by label: what the first growing step looks at.
    m_fronts.assign(size_t(m_Label.GetObjectCount()), {});
    int** index = m_Label.Get2DIndex();
    for (int i = 0; i < m_Label.GetObjectCount(); ++i) {
        const CRect r = widenedInside(m_Label.GetMER(i), 0, m_nWidth, m_nHeight);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (index[y][x] == i && inside(x, y)) m_fronts[size_t(i)].push_back(CPoint(x, y));
    }
}

bool CPxWaterShed::growObject(int i, CPxBImage& candidate) {
    int** index = m_Label.Get2DIndex();
    std::vector<CPoint> front;
    front.swap(m_fronts[size_t(i)]);
    // The pixels of label i not yet looked at are the front: the labels this object gave in
    // its last step. Within one object's step the candidates and their labels do not depend
    // on the order the pixels are taken in, so the front gives what a scan of the object's
    // rectangle would.
    m_work.clear();
    for (const CPoint& p : front) {
        for (int k = 0; k < 8; ++k) {
            const int nx = p.x + kDx[k], ny = p.y + kDy[k];
            if (!inside(nx, ny) || candidate.GetAt(nx, ny) || index[ny][nx] >= 0 ||
                !m_InitImage.GetAt(nx, ny))
                continue;
            candidate.SetAt(nx, ny, 255);
            m_work.push_back(CPoint(nx, ny));
        }
    }
    if (m_work.empty()) return false;
    for (const CPoint& q : m_work) {
        const int l = settleCandidate(q);
        if (l >= 0) m_fronts[size_t(l)].push_back(q);
    }
    return true;
}

int CPxWaterShed::Restore(int) {
    if (!sourceFits()) return 1;
    CPxBImage candidate;
    candidate.Create(m_Label.Width(), m_Label.Height(), 1);
    startFronts();
    std::vector<char> done(size_t(m_Label.GetObjectCount()), 0);
    int left = m_Label.GetObjectCount();
    while (left > 0) {
        betweenSteps();
        candidate.Clear();
        for (int i = 0; i < m_Label.GetObjectCount(); ++i) {
            if (done[i] || growObject(i, candidate)) continue;
            done[i] = 1;
            --left;
        }
    }
    m_fronts.clear();
    return 1;
}

int CPxWaterShed::AutoSplit(int iterations) {
    WaterShed(iterations);
    return Restore(iterations);
}
