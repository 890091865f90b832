// CPxBMAManager: brightness equalisation and the one- or two-level search around the full-search
// matcher (see PxBMA.h). The two-level search matches half-resolution copies (nearest
// neighbour, every second pixel) over half the range and refines the doubled result at full
// resolution over +-3, which replaces a (2r + 1)^2 window by (r + 1)^2 / 4 + 49 cells per block.
// A matcher is made per level and call; the manager keeps only its settings and bindings.
#include <cmath>
#include <cstdlib>

#include "pxvision/detect/PxBMA.h"
#include "pxvision/image/PxImageUtil.h"

namespace {

const CPoint kNone(px::kBMANoMotion, px::kBMANoMotion);

bool isGray8(const CPxImage* image) {
    return image && image->CheckCreated() && image->GetColorModel() == PXCM_GRAY8;
}

// Every pixel := max(pixel - d, 0).
void subtractFloored(CPxBImage& image, int d) {
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* row = image.GetLineData(y);
        for (int x = 0; x < image.Width(); ++x) row[x] = BYTE(row[x] > d ? row[x] - d : 0);
    }
}

bool halve(CPxImage& source, CPxBImage& half) {
    CPxImageUtil util(&source);
    return util.Resize(half, PXZL_1_2) == 1 && half.CheckCreated();
}

}  // namespace

CPxBMAManager::CPxBMAManager() : m_LastMV(kNone) {}

CPxBMAManager::~CPxBMAManager() = default;

void CPxBMAManager::LoadDefault() {
    m_Info.LoadDefault();
    m_Info.m_nMaxBlocks = 8;
}

int CPxBMAManager::SetImage(CPxBImage* first, CPxBImage* second, CPxBImage* mask) {
    m_pFirst = m_pSecond = m_pMask = nullptr;
    if (!isGray8(first) || !isGray8(second) || first->GetSize() != second->GetSize()) return 0;
    if (mask && (!isGray8(mask) || mask->GetSize() != first->GetSize())) return 0;
    m_pFirst = first;
    m_pSecond = second;
    m_pMask = mask;
    if (!mask) {
        m_OwnMask.Create(first->Width(), first->Height());
        m_OwnMask.SetAll(255);
    }
    return 1;
}

void CPxBMAManager::AdjustBrightness() {
    if (!m_pFirst || !m_pSecond) return;
    const double m1 = m_pFirst->GetMean(), m2 = m_pSecond->GetMean();
    const int d = static_cast<int>(std::fabs(m1 - m2));
    if (d == 0) return;
    if (m1 > m2) {
        if (m1 > 128)
            subtractFloored(*m_pFirst, d);
        else
            *m_pSecond += d;
    } else {
        if (m2 > 128)
            subtractFloored(*m_pSecond, d);
        else
            *m_pFirst += d;
    }
}

CPoint CPxBMAManager::match(CPxFSBMA& matcher, CPxImage& first, CPxImage& second,
                            CPxImage* mask, CPoint offset, CSize range) {
    matcher.GetInfo() = m_Info;
    matcher.GetInfo().m_SearchRange = range;
    if (!matcher.SetImage(&first, &second, offset, mask)) return kNone;
    return matcher.Process();
}

CPoint CPxBMAManager::Process(int levels) {
    if (!m_pSecond || !m_pFirst) return CPoint(0, 0);
    m_LastMatcher = CPxFSBMA();
    if (m_Info.m_bAdjustBrightness) AdjustBrightness();
    CPxBImage* mask = m_pMask ? m_pMask : &m_OwnMask;
    CPoint offset(0, 0);
    CSize range = m_Info.m_SearchRange;
    if (levels) {
        CPxBImage half1, half2, halfMask;
        CPxFSBMA halfMatcher;
        CPoint coarse = kNone;
        if (range.cx >= 0 && range.cy >= 0 && halve(*m_pFirst, half1) &&
            halve(*m_pSecond, half2) && halve(*mask, halfMask))
            coarse = match(halfMatcher, half1, half2, &halfMask, CPoint(0, 0),
                           CSize(range.cx / 2, range.cy / 2));
        if (coarse == kNone) return m_LastMV = kNone;
        offset = CPoint(2 * coarse.x, 2 * coarse.y);
        range = CSize(3, 3);
    }
    m_LastMV = match(m_LastMatcher, *m_pFirst, *m_pSecond, mask, offset, range);
    return m_LastMV;
}
