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

CPxWaterShed::CPxWaterShed() : m_pSource(nullptr), m_pProgCtrl(nullptr), m_nWidth(0), m_nHeight(0) {}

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
    return 1;
}

void CPxWaterShed::betweenSteps() {
    if (m_pProgCtrl) m_pProgCtrl->StepIt();
    px::DispatchPendingMessage();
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
        for (int x = r.left; x < r.right; ++x) {
            // A pixel marked earlier belongs to an object kept for having no inner pixel; it
            // is neither border nor inner again, so that object stays kept.
            if (row[x] != e || marks.GetAt(x, y)) continue;
            bool border = false;
            for (int k = 0; k < 8 && !border; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                border = !inside(nx, ny) || index[ny][nx] != e;
            }
            if (!border) {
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

int CPxWaterShed::WaterShed(int iterations) {
    if (!m_pSource) return 1;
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

void CPxWaterShed::settleCandidate(CPoint q) {
    int** index = m_Label.Get2DIndex();
    int found = -1;
    for (int k = 0; k < 8; ++k) {
        const int nx = q.x + kDx[k], ny = q.y + kDy[k];
        if (!inside(nx, ny) || !m_InitImage.GetAt(nx, ny)) continue;
        const int l = index[ny][nx];
        if (l < 0) continue;
        if (found >= 0 && l != found) return;  // two seeds meet here: the pixel stays background
        found = l;
    }
    // Only a pixel that takes the label becomes an object pixel again (none outside the
    // label's area of interest, where no label can be written).
    if (found >= 0 && m_Label.SetIndex(q.x, q.y, found)) m_pSource->SetAt(q.x, q.y, 255);
}

bool CPxWaterShed::growObject(int i, int ring, CPxBImage& processed, CPxBImage& candidate) {
    int** index = m_Label.Get2DIndex();
    const CRect r = widenedInside(m_Label.GetMER(i), ring, m_nWidth, m_nHeight);
    m_work.clear();
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (index[y][x] != i || processed.GetAt(x, y) || !inside(x, y)) continue;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (!inside(nx, ny) || candidate.GetAt(nx, ny) || index[ny][nx] >= 0 ||
                    !m_InitImage.GetAt(nx, ny))
                    continue;
                candidate.SetAt(nx, ny, 255);
                m_work.push_back(CPoint(nx, ny));
            }
            processed.SetAt(x, y, 255);
        }
    }
    if (m_work.empty()) return false;
    for (const CPoint& q : m_work) settleCandidate(q);
    return true;
}

int CPxWaterShed::Restore(int) {
    if (!m_pSource) return 1;
    const int w = m_Label.Width(), h = m_Label.Height();
    CPxBImage processed, candidate;
    processed.Create(w, h, 1);
    candidate.Create(w, h, 1);
    std::vector<char> done(size_t(m_Label.GetObjectCount()), 0);
    int left = m_Label.GetObjectCount();
    for (int ring = 1; left > 0; ++ring) {
        betweenSteps();
        candidate.Clear();
        for (int i = 0; i < m_Label.GetObjectCount(); ++i) {
            if (done[i] || growObject(i, ring, processed, candidate)) continue;
            done[i] = 1;
            --left;
        }
    }
    return 1;
}

int CPxWaterShed::AutoSplit(int iterations) {
    WaterShed(iterations);
    return Restore(iterations);
}
