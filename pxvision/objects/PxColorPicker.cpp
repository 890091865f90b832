// CPxColorPicker: binding, global selection and the contiguous selections (see
// PxColorPicker.h; the tables are in PxColorPickerTables.cpp, the fill in PxColorPickerFill.cpp).
#include "pxvision/objects/PxColorPicker.h"

#include <cstring>
#include <vector>

#include "pxvision/image/PxRowLoop.h"
#include "pxvision/platform/PxDialog.h"
#include "pxvision/platform/PxThreadSupport.h"

// Selects pixels by colour from a picked point and writes the object value into a result image.
// Create must succeed first, since it sets up the source, area mask, visited stamps and result
// that the selections check. SelectPoint stores the settings, then goes to SelectGlobal, which
// tests every area row against the tables, or to SelectContiguous, which ends in fill and RunFill.
// Both rebuild the tables through SetBound; they persist afterwards, so the seed form of
// SelectContiguous uses whichever were set last.
CPxColorPicker::CPxColorPicker()
    : m_pSource(nullptr),
      m_pResult(nullptr),
      m_bOwnResult(0),
      m_AOIRect(0, 0, 0, 0),
      m_pProgressCtrl(nullptr),
      m_bContiguous(1),
      m_Neighbor(NEIGHBOR_4),
      m_SelPointType(MWSELPOINT_SINGLE),
      m_bUseMultiMean(0),
      m_ObValue(255),
      m_nTolerance{32, 32, 32},
      m_nStamp(0) {
    // m_Table has no initialiser above, so it is zeroed here and accepts nothing until bounds are
    // set.
    InitBound();
}

CPxColorPicker::~CPxColorPicker() {
    Clean();
}

// Source pointer, area and stamps stay. SelectGlobal then returns 0 because fitsSource refuses the
// null result.
void CPxColorPicker::Clean() {
    if (m_bOwnResult) delete m_pResult;
    m_pResult = nullptr;
    m_bOwnResult = 0;
    m_Queue.RemoveAll();
}

int CPxColorPicker::Create(CPxImage* source, int wholeImage, CPxBImage* result, int clearResult) {
    if (!source || !source->CheckCreated()) return 0;
    if (result && (!result->CheckCreated() || result->Width() != source->Width() ||
                   result->Height() != source->Height()))
        return 0;
    // The picker's own result passed back in is kept, not deleted and then used.
    const bool keepOwn = result && result == m_pResult && m_bOwnResult;
    if (keepOwn)
        m_Queue.RemoveAll();
    else
        Clean();
    m_pSource = source;
    if (wholeImage) {
        m_AOIRect = source->GetRect();
        m_AOIMask.Create(source->Width(), source->Height(), 0);
        m_AOIMask.SetAll(255);
    } else {
        source->GetAOIInfo(m_AOIRect, m_AOIMask);
    }
    // Clipping keeps SelectGlobal's row and column loops inside the source, whatever rectangle the
    // area information gave.
    m_AOIRect &= source->GetRect();
    // Needs the final mask, and must come before the early return below so that a kept result also
    // gets fresh stamps.
    initStamps();
    if (result) {
        m_pResult = result;
        m_bOwnResult = keepOwn ? 1 : 0;
        if (!clearResult) return 1;
    } else {
        m_pResult = new CPxBImage;
        m_pResult->Create(source->Width(), source->Height(), 1);
        m_pResult->SetImageInfo(source->GetImageInfo());
        m_bOwnResult = 1;
    }
    // A newly created result passes here too, so clearResult matters only for an image handed in.
    m_pResult->Clear();
    return 1;
}

void CPxColorPicker::Clear() {
    if (m_pResult) m_pResult->Clear();
}

// Zero doubles as the "unsupported model" answer. HSI and RGB share sizes because the selection
// loops look only at byte positions.
int CPxColorPicker::pixelBytes() const {
    if (!m_pSource) return 0;
    switch (m_pSource->GetColorModel()) {
        case PXCM_GRAY8:
            return 1;
        case PXCM_RGB24:
        case PXCM_HSI24:
            return 3;
        case PXCM_RGBA32:
        case PXCM_HSIA32:
            return 4;
        default:
            return 0;
    }
}

bool CPxColorPicker::inArea(CPoint p) const {
    // The bounds test must come first, as it guards the GetAt read.
    return m_AOIMask.PtInImage(p) && m_AOIMask.GetAt(p.x, p.y) != 0;
}

// Also false without a source, so callers may use m_pSource once this has passed.
bool CPxColorPicker::fitsSource(const CPxImage* image) const {
    return m_pSource && image && image->CheckCreated() && image->Width() == m_pSource->Width() &&
           image->Height() == m_pSource->Height();
}

// The message is dispatched even when no progress control is set.
void CPxColorPicker::afterRow() {
    if (m_pProgressCtrl) m_pProgressCtrl->StepIt();
    px::DispatchPendingMessage();
}

namespace {

// Writes value at the accepted pixels of the spans of one row.
template <int B>
void selectRow(const BYTE* src, const BYTE* mask, BYTE* dst, int x0, int x1,
               const unsigned char (&t)[3][256], unsigned char value) {
    px::ForEachSpan(mask, x0, x1, [&](int a, int b) {
        for (int x = a; x < b; ++x) {
            const BYTE* p = src + size_t(x) * B;
            // The bitwise & relies on entries being exactly 0 or 1: entries 1 and 2 would give 0
            // and refuse the pixel.
            const bool ok = B == 1 ? t[0][p[0]] != 0 : (t[0][p[2]] & t[1][p[1]] & t[2][p[0]]) != 0;
            if (ok) dst[x] = value;
        }
    });
}

}  // namespace

int CPxColorPicker::SelectGlobal(CPoint p) {
    if (!inArea(p) || !fitsSource(m_pResult) || !fitsSource(&m_AOIMask)) return 0;
    // Refuses unsupported models, which is why the last branch in the loop can assume four bytes.
    if (!SetBound(p)) return 0;
    const int bytes = pixelBytes();
    for (int y = m_AOIRect.top; y < m_AOIRect.bottom; ++y) {
        const BYTE* src = m_pSource->GetLineData(y);
        const BYTE* mask = m_AOIMask.GetLineData(y);
        BYTE* dst = m_pResult->GetLineData(y);
        const int x0 = m_AOIRect.left, x1 = m_AOIRect.right;
        if (bytes == 1)
            selectRow<1>(src, mask, dst, x0, x1, m_Table, m_ObValue);
        else if (bytes == 3)
            selectRow<3>(src, mask, dst, x0, x1, m_Table, m_ObValue);
        else
            selectRow<4>(src, mask, dst, x0, x1, m_Table, m_ObValue);
        afterRow();
    }
    return 1;
}

void CPxColorPicker::initStamps() {
    // 255 outside the area for good; 0 inside (no fill has been there).
    m_Visited.Create(m_AOIMask.Width(), m_AOIMask.Height(), 0);
    for (int y = 0; y < m_Visited.Height(); ++y) {
        const BYTE* m = m_AOIMask.GetLineData(y);
        BYTE* v = m_Visited.GetLineData(y);
        for (int x = 0; x < m_Visited.Width(); ++x) v[x] = BYTE(m[x] ? 0 : 255);
    }
    // Stamp 0 is never handed out: it marks untouched pixels here, and in FillImages it means the
    // caller's own visited mask.
    m_nStamp = 0;
}

// Marks left by earlier fills differ from the new stamp and so count as unvisited. After stamp 254
// the counter reaches 255, the value reserved for outside, and wraps to 1.
unsigned char CPxColorPicker::nextStamp() {
    if (++m_nStamp == 255) {  // every stamp used: clear the inside once, start again at 1
        for (int y = 0; y < m_Visited.Height(); ++y) {
            BYTE* v = m_Visited.GetLineData(y);
            // Without this, pixels still holding 1 from an old fill would look visited to the new
            // fill 1.
            for (int x = 0; x < m_Visited.Width(); ++x) v[x] = BYTE(v[x] == 255 ? 255 : 0);
        }
        m_nStamp = 1;
    }
    return m_nStamp;
}

int CPxColorPicker::fill(CPxBImage* result, CPxBImage* visited, CPoint seed,
                         const CPoint* examine, int examineCount, PXT_IPNeighbor nb,
                         unsigned char value, bool ownVisited) {
    const int bytes = pixelBytes();
    // The seed is tested here because the run fill writes it unchecked. Failing before nextStamp
    // also uses up no stamp.
    if (!bytes || !fitsSource(result) || !fitsSource(visited) || !fitsSource(&m_AOIMask) ||
        !inArea(seed))
        return 0;
    px::detail::FillImages img;
    img.src = m_pSource->Get2DData();
    img.mask = m_AOIMask.Get2DData();
    img.visited = visited->Get2DData();
    img.result = result->Get2DData();
    img.w = m_pSource->Width();
    img.h = m_pSource->Height();
    for (int t = 0; t < 3; ++t) img.table[t] = m_Table[t];
    // A non-zero stamp selects the filler that ignores the area mask, since the 255 bytes in
    // m_Visited already close the outside.
    img.stamp = ownVisited ? nextStamp() : 0;
    px::detail::RunFill(img, bytes, m_Queue, nb == NEIGHBOR_8, seed, examine, examineCount, value);
    return 1;
}

int CPxColorPicker::SelectContiguous(CPoint p) {
    if (!inArea(p) || !fitsSource(m_pResult)) return 0;
    if (!SetBound(p)) return 0;
    m_Queue.RemoveAll();
    return fill(m_pResult, &m_Visited, p, nullptr, 0, m_Neighbor, m_ObValue, true);
}

int CPxColorPicker::SelectContiguous(CPxBImage* result, CPxBImage* visited, CPoint seed,
                                     PXT_IPNeighbor nb, unsigned char value) {
    // Non-zero bytes in the caller's visited mask stay closed, so fills sharing one mask do not
    // re-enter each other's pixels.
    return fill(result, visited, seed, nullptr, 0, nb, value, false);
}

int CPxColorPicker::SelectContiguous(CPxBImage* result, CArray<CPoint, CPoint>* points,
                                     const unsigned char* t0, const unsigned char* t1,
                                     const unsigned char* t2, PXT_IPNeighbor nb,
                                     unsigned char value) {
    if (!t0 || !t1 || !t2) return 0;
    // The tables are taken first, so the seed form can reuse them whatever this call selects.
    SetBounds(t0, t1, t2);
    if (!points || points->GetSize() == 0 || !fitsSource(result)) return 0;
    std::vector<CPoint> examine;
    // Stops before the last point, which is the seed: of three points, the first two are examined
    // and the third is filled from.
    for (int i = 0; i + 1 < points->GetSize(); ++i)
        if (inArea((*points)[i])) examine.push_back((*points)[i]);
    return fill(result, &m_Visited, (*points)[points->GetSize() - 1], examine.data(),
                int(examine.size()), nb, value, true);
}

int CPxColorPicker::SelectContiguous(CPxBImage* result, CPxBImage* visited, CPoint* points,
                                     int count, int, int, int, PXT_IPNeighbor nb,
                                     unsigned char value) {
    if (!pixelBytes() || !fitsSource(result) || !fitsSource(visited) || count < 0 ||
        (count > 0 && !points))
        return 0;
    for (int i = 0; i < count; ++i) {
        // A point that fails is passed over and the rest still run; the result is 1 even if all
        // are skipped.
        if (!inArea(points[i]) || !SetBound(points[i])) continue;
        m_Queue.RemoveAll();
        fill(result, visited, points[i], nullptr, 0, nb, value, false);
    }
    return 1;
}

int CPxColorPicker::SelectPoint(CPoint p, int contiguous, int tolerance, PXT_IPNeighbor nb) {
    // Checked before the setters, so a refused point leaves tolerance and neighbourhood unchanged.
    if (!inArea(p)) return 0;
    SetTolerance(tolerance);
    m_Neighbor = nb;
    return contiguous ? SelectContiguous(p) : SelectGlobal(p);
}

int CPxColorPicker::SelectPoint(CPoint p) {
    // The first tolerance is applied to all three channels and stored: 10, 20, 30 becomes 10, 10,
    // 10.
    return SelectPoint(p, m_bContiguous, m_nTolerance[0], m_Neighbor);
}
