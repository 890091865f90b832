// CPxTraceBorder: border following in a label image (see PxTraceBorder.h).
#include "pxvision/objects/PxTraceBorder.h"

namespace {

// Offsets of the direction codes 0 .. 7 (anticlockwise on screen, starting upwards).
constexpr int kDx[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

CPxTraceBorder::CPxTraceBorder()
    : m_ppIndex(nullptr),
      m_ppMask(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_nLabel(-1),
      m_nX(0),
      m_nY(0),
      m_nConnectBorder(0),
      m_nConnectIndex(-1),
      m_nStep(1) {}

CPxTraceBorder::CPxTraceBorder(CPxDWImage* index, CPxBImage* mask) : CPxTraceBorder() {
    Create(index, mask);
}

CPxTraceBorder::CPxTraceBorder(int width, int height, int** indexRows, unsigned char** maskRows)
    : CPxTraceBorder() {
    Create(width, height, indexRows, maskRows);
}

CPxTraceBorder::~CPxTraceBorder() {
    Clean();
}

void CPxTraceBorder::Create(CPxDWImage* index, CPxBImage* mask) {
    m_indexTable.clear();
    if (!index || !mask || index->Width() < mask->Width() || index->Height() < mask->Height()) {
        Create(0, 0, nullptr, nullptr);
        return;
    }
    for (int y = 0; y < index->Height(); ++y)
        m_indexTable.push_back(reinterpret_cast<int*>(index->Get2DData()[y]));
    Create(mask->Width(), mask->Height(), m_indexTable.data(), mask->Get2DData());
}

void CPxTraceBorder::Create(int width, int height, int** indexRows, unsigned char** maskRows) {
    const bool usable = indexRows && maskRows && width > 0 && height > 0;
    m_nWidth = usable ? width : 0;
    m_nHeight = usable ? height : 0;
    m_ppIndex = usable ? indexRows : nullptr;
    m_ppMask = usable ? maskRows : nullptr;
    m_nConnectBorder = 0;
    m_nConnectIndex = -1;
    m_nStep = 1;
}

void CPxTraceBorder::RemovePtArray() {
    m_PtArray.RemoveAll();
    m_PtArray.FreeExtra();
}

void CPxTraceBorder::Clean() {
    RemovePtArray();
}

void CPxTraceBorder::InitPtArray() {
    RemovePtArray();
}

int CPxTraceBorder::PtInAOI(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
    return m_ppMask[y][x];
}

int CPxTraceBorder::GoNext(int startDirection) {
    if (m_nX > 0 && m_nY > 0 && m_nX < m_nWidth - 1 && m_nY < m_nHeight - 1) {
        // Away from the image's edge every neighbour lies inside the image: only the mask
        // decides, and the three rows are looked up once.
        const unsigned char* mask[3] = {m_ppMask[m_nY - 1], m_ppMask[m_nY], m_ppMask[m_nY + 1]};
        const int* index[3] = {m_ppIndex[m_nY - 1], m_ppIndex[m_nY], m_ppIndex[m_nY + 1]};
        for (int k = 0; k < 8; k += m_nStep) {
            const int d = (startDirection + k) & 7;
            const int row = kDy[d] + 1, x = m_nX + kDx[d];
            if (mask[row][x] == 0) {
                m_nConnectBorder = 1;
                continue;
            }
            const int label = index[row][x];
            if (label == m_nLabel) return d;
            m_nConnectIndex = label;
        }
        return -1;
    }
    for (int k = 0; k < 8; k += m_nStep) {
        const int d = (startDirection + k) & 7;
        const int x = m_nX + kDx[d], y = m_nY + kDy[d];
        if (!PtInAOI(x, y)) {
            m_nConnectBorder = 1;
            continue;
        }
        const int label = labelAt(x, y);
        if (label == m_nLabel) return d;
        m_nConnectIndex = label;
    }
    return -1;
}

bool CPxTraceBorder::validStart(int x, int y) const {
    if (!PtInAOI(x, y) || labelAt(x, y) != m_nLabel) return false;
    // Step 1 follows an eight-connected border, whose pixels have a four-neighbour outside the
    // label; step 2 a four-connected one, whose pixels have any neighbour outside it.
    const int step = m_nStep == 2 ? 1 : 2;
    for (int d = 0; d < 8; d += step) {
        const int nx = x + kDx[d], ny = y + kDy[d];
        if (!PtInAOI(nx, ny) || labelAt(nx, ny) != m_nLabel) return true;
    }
    return false;
}

int CPxTraceBorder::Trace(int label, int x, int y, int fourConnected) {
    m_nLabel = label;
    m_nConnectBorder = 0;
    m_nConnectIndex = -1;
    m_nX = x;
    m_nY = y;
    m_nStep = fourConnected ? 2 : 1;
    m_PtArray.RemoveAll();
    if (!validStart(x, y)) return 0;
    m_PtArray.Add(CPoint(x, y));

    const int first = GoNext(2);
    if (first < 0) {
        // An isolated pixel: the region around it is the one its four-neighbours belong to
        // (the last one looked at, in the search order left, down, right, up).
        m_nConnectIndex = -1;
        for (int d = 2; d < 10; d += 2) {
            const int nx = x + kDx[d & 7], ny = y + kDy[d & 7];
            if (PtInAOI(nx, ny)) m_nConnectIndex = labelAt(nx, ny);
        }
        return 1;
    }
    // No closed border visits a (position, search direction) state twice, so a walk longer
    // than the number of states has started off any border and will not come back.
    const int64_t limit = 8 * int64_t(m_nWidth) * m_nHeight + 8;
    int d = first;  // the search from the start in direction 2, done once
    for (int64_t steps = 0; steps <= limit; ++steps) {
        m_nX += kDx[d];
        m_nY += kDy[d];
        m_PtArray.Add(CPoint(m_nX, m_nY));
        d = GoNext((d + 6) & 7);
        if (d < 0) return 0;  // a walk off the label: cannot happen from a valid start
        if (m_nX == x && m_nY == y && d == first) return 1;
    }
    return 0;
}
