// CPxBMAInfo and CPxFSBMA: the settings and the full-search block matcher (see PxBMA.h).
//
// Process runs in four steps: the texture image (three image-filter passes), the block
// textures and their threshold, the search of the chosen blocks, the vote. The search cuts the
// chosen blocks into batches; within a batch each block's cost table (one cost per candidate
// that fits the first image) is computed on the worker pool, then the tables are added to the
// votes window row by window row, block after block in search order, so every float sum is
// formed in the same order whatever the thread count.
#include "pxvision/detect/PxBMA.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "pxvision/detect/PxBMASad.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"

namespace {

constexpr int64_t kMaxWindowCells = int64_t(1) << 26;
constexpr int64_t kMaxBlockPixels = int64_t(1) << 24;  // bw * bh * 255 fits 32 bits
// Cost-table floats per batch of blocks searched together (16 MB).
constexpr int64_t kBatchCells = int64_t(1) << 22;
// Blocks up to this many pixels convert their sums to costs through a table.
constexpr int64_t kMaxCostTableArea = 1024;

bool isGray8(const CPxImage* image) {
    return image && image->CheckCreated() && image->GetColorModel() == PXCM_GRAY8;
}

bool sameSize(const CPxImage& a, const CPxImage& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// Half away from zero; out-of-range values (and NaN) give -1, which no list index matches.
int64_t roundRank(double v) {
    if (!(v > -1e15 && v < 1e15)) return -1;
    return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

// --- CPxBMAInfo ------------------------------------------------------------------------------

CPxBMAInfo::CPxBMAInfo() : m_bAdjustBrightness(0) { LoadDefault(); }

CPxBMAInfo::CPxBMAInfo(const CPxBMAInfo& other) : m_bAdjustBrightness(0) { *this = other; }

CPxBMAInfo& CPxBMAInfo::operator=(const CPxBMAInfo& other) {
    m_BlockSize = other.m_BlockSize;
    m_SearchRange = other.m_SearchRange;
    m_nBlockStep = other.m_nBlockStep;
    m_nMaxBlocks = other.m_nMaxBlocks;
    m_fBlockRatio = other.m_fBlockRatio;
    m_BlockFilter = other.m_BlockFilter;
    m_fMatchThreshold = other.m_fMatchThreshold;
    return *this;
}

void CPxBMAInfo::LoadDefault() {
    Set(CSize(8, 8), CSize(64, 64), 1, 0.1f, 480, BMA_BLOCK_FILTER_NONE, 48.0f);
}

void CPxBMAInfo::Set(CPxBMAInfo& other) { *this = other; }

void CPxBMAInfo::Set(CSize blockSize, CSize searchRange, int blockStep, float blockRatio,
                     int maxBlocks, PXT_BMABlockFilter blockFilter, float matchThreshold) {
    m_BlockSize = blockSize;
    m_SearchRange = searchRange;
    m_nBlockStep = blockStep;
    m_fBlockRatio = blockRatio;
    m_nMaxBlocks = maxBlocks;
    m_BlockFilter = blockFilter;
    m_fMatchThreshold = matchThreshold;
}

// --- CPxFSBMA: binding and geometry ----------------------------------------------------------

// The candidates of one block that fit the first image: window rows [i0, i1), columns [j0, j1),
// candidate (px, py) = (wx + j, wy + i).
struct CPxFSBMA::SearchRange {
    int column, row, x0, y0;
    int64_t wx, wy;
    int i0, i1, j0, j1;
    int Cols() const { return j1 - j0; }
    int Rows() const { return i1 - i0; }
};

CPxFSBMA::CPxFSBMA() : m_Result(px::kBMANoMotion, px::kBMANoMotion) {}

CPxFSBMA::~CPxFSBMA() = default;

void CPxFSBMA::LoadDefault() {
    m_Info.LoadDefault();
    m_Info.m_fMatchThreshold = 32.0f;
}

int CPxFSBMA::GetEffBlockCount(int unit, int length) {
    if (unit < 1) return 0;
    return length / unit - (length % unit == 0 ? 1 : 0);
}

int CPxFSBMA::SetImage(CPxImage* first, CPxImage* second, CPoint offset, CPxImage* mask) {
    Clean();
    m_pFirst = m_pSecond = m_pMask = nullptr;
    if (!isGray8(first) || !isGray8(second) || !sameSize(*first, *second)) return 0;
    if (mask && (!isGray8(mask) || !sameSize(*mask, *first))) return 0;
    m_pFirst = first;
    m_pSecond = second;
    m_pMask = mask;
    m_Offset = offset;
    m_TextureImage.Create(second->Width(), second->Height(), 1);
    return Initialize();
}

int CPxFSBMA::Initialize() {
    Clean();
    if (!m_pFirst) return 0;
    const CSize block = m_Info.m_BlockSize, range = m_Info.m_SearchRange;
    if (block.cx < 1 || block.cy < 1 || m_Info.m_nBlockStep < 1 || range.cx < 0 || range.cy < 0)
        return 0;
    if (int64_t(block.cx) * block.cy > kMaxBlockPixels) return 0;
    const int64_t cols = 2 * int64_t(range.cx) + 1, rows = 2 * int64_t(range.cy) + 1;
    if (cols * rows > kMaxWindowCells) return 0;
    m_nWidth = m_pFirst->Width();
    m_nHeight = m_pFirst->Height();
    m_nBlocksAcross = GetEffBlockCount(block.cx, m_nWidth);
    m_nBlocksDown = GetEffBlockCount(block.cy, m_nHeight);
    m_nWinCols = static_cast<int>(cols);
    m_nWinRows = static_cast<int>(rows);
    m_nBlockLeft = m_nBlockTop = 0;
    m_nBlockRight = m_nBlocksAcross;
    m_nBlockBottom = m_nBlocksDown;
    if (m_nBlocksAcross < 1 || m_nBlocksDown < 1) return 0;
    m_BlockTexture.assign(size_t(m_nBlocksAcross) * size_t(m_nBlocksDown), 0.0f);
    m_VoteCount.assign(size_t(cols * rows), 0);
    m_WeightedCost.assign(size_t(cols * rows), 0.0f);
    return 1;
}

void CPxFSBMA::ClearVotes() {
    std::fill(m_VoteCount.begin(), m_VoteCount.end(), 0);
    std::fill(m_WeightedCost.begin(), m_WeightedCost.end(), 0.0f);
}

void CPxFSBMA::Clean() {
    m_BlockTexture.clear();
    m_VoteCount.clear();
    m_WeightedCost.clear();
    m_SearchedBlocks.clear();
}

// The bound images still have the size the geometry was made for (a caller may re-create them
// between SetImage and Process).
bool CPxFSBMA::boundSizesKept() const {
    const auto kept = [&](const CPxImage* im) {
        return isGray8(im) && im->Width() == m_nWidth && im->Height() == m_nHeight;
    };
    return kept(m_pFirst) && kept(m_pSecond) && (!m_pMask || kept(m_pMask)) &&
           m_TextureImage.Width() == m_nWidth && m_TextureImage.Height() == m_nHeight;
}

// --- Texture ---------------------------------------------------------------------------------

int CPxFSBMA::makeTexture() {
    CPxImage copy(*m_pSecond);
    CPxImageFilter filter(m_TextureImage, copy);
    filter.SetAutoApply(0);
    const struct {
        PXT_ImageProcessor op;
        unsigned size;
    } passes[] = {{PXIP_MEAN, 5}, {PXIP_MEAN, 3}, {PXIP_VARIANCE, 3}};
    for (size_t k = 0; k < 3; ++k) {
        if (k > 0 && !filter.ApplyImage()) return 0;
        filter.FilterDirect(passes[k].op, passes[k].size, 0);
        if (filter.GetResult() != 1) return 0;
    }
    return 1;
}

float CPxFSBMA::GetBlockVariance(int column, int row) {
    const int bw = m_Info.m_BlockSize.cx, bh = m_Info.m_BlockSize.cy;
    if (column < 0 || row < 0 || column >= m_nBlocksAcross || row >= m_nBlocksDown) return 0.0f;
    if (!m_TextureImage.CheckCreated() || bw < 1 || bh < 1) return 0.0f;
    const int x0 = column * bw, y0 = row * bh;
    if (x0 + bw > m_TextureImage.Width() || y0 + bh > m_TextureImage.Height()) return 0.0f;
    uint64_t sum = 0;
    for (int j = 0; j < bh; ++j) {
        const BYTE* p = m_TextureImage.GetLineData(y0 + j) + x0;
        uint32_t rowSum = 0;
        for (int i = 0; i < bw; ++i) rowSum += p[i];
        sum += rowSum;
    }
    return static_cast<float>(double(sum) / (double(bw) * bh));
}

// Block textures of the grid (stepping by the block step), threshold by rank, and the blocks to
// search: above the threshold, or equal to it when none is above. 0 when nothing can be ranked.
int CPxFSBMA::selectBlocks(std::vector<CPoint>& blocks) {
    const int step = m_Info.m_nBlockStep;
    std::vector<float> list;
    for (int64_t r = m_nBlockTop; r < m_nBlockBottom; r += step)
        for (int64_t c = m_nBlockLeft; c < m_nBlockRight; c += step) {
            const float t = GetBlockVariance(int(c), int(r));
            m_BlockTexture[size_t(r) * size_t(m_nBlocksAcross) + size_t(c)] = t;
            list.push_back(t);
        }
    const int64_t count = int64_t(list.size());
    int64_t k = roundRank(double(count) * double(m_Info.m_fBlockRatio));
    if (k > m_Info.m_nMaxBlocks) k = m_Info.m_nMaxBlocks;
    if (count == 0 || k < 0 || k >= count) return 0;
    // The k-th largest (from 0): the same value a descending sort puts at index k.
    std::nth_element(list.begin(), list.begin() + k, list.end(), std::greater<float>());
    const float threshold = list[size_t(k)];
    const bool anyAbove = *std::max_element(list.begin(), list.end()) > threshold;
    blocks.clear();
    for (int64_t r = m_nBlockTop; r < m_nBlockBottom; r += step)
        for (int64_t c = m_nBlockLeft; c < m_nBlockRight; c += step) {
            const float t = m_BlockTexture[size_t(r) * size_t(m_nBlocksAcross) + size_t(c)];
            if (anyAbove ? t > threshold : t == threshold) blocks.push_back(CPoint(int(c), int(r)));
        }
    return blocks.empty() ? 0 : 1;
}

CPoint CPxFSBMA::Process() {
    const CPoint none(px::kBMANoMotion, px::kBMANoMotion);
    if (m_VoteCount.empty() || !m_pFirst || !m_pSecond || !boundSizesKept()) return none;
    if (!makeTexture()) return none;
    std::vector<CPoint> blocks;
    if (!selectBlocks(blocks)) return none;
    SearchBlocks(blocks);
    m_SearchedBlocks = blocks;
    return GetBestTransMV();
}

// --- Candidates and costs --------------------------------------------------------------------

float CPxFSBMA::GetBlockDiff(int px, int py, int x0, int y0) {
    const float threshold = m_Info.m_fMatchThreshold;
    const int bw = m_Info.m_BlockSize.cx, bh = m_Info.m_BlockSize.cy;
    if (!m_pFirst || !m_pSecond || bw < 1 || bh < 1) return threshold;
    const auto fits = [&](const CPxImage& im, int x, int y) {
        return x >= 0 && y >= 0 && int64_t(x) + bw <= im.Width() && int64_t(y) + bh <= im.Height();
    };
    if (!fits(*m_pFirst, px, py) || !fits(*m_pSecond, x0, y0)) return threshold;
    if (m_pMask && m_pMask->GetLineData(py)[px] == 0) return threshold;
    uint64_t sum = 0;
    for (int j = 0; j < bh; ++j) {
        const BYTE* a = m_pFirst->GetLineData(py + j) + px;
        const BYTE* b = m_pSecond->GetLineData(y0 + j) + x0;
        for (int i = 0; i < bw; ++i) sum += uint32_t(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    }
    return static_cast<float>(double(sum) / (double(bw) * bh));
}

// The window of block (column, row) and the part of it whose candidates satisfy
// 0 <= px < width - bw - 1 and 0 <= py < height - bh - 1. False for a block outside the grid.
bool CPxFSBMA::searchRange(int column, int row, SearchRange& s) const {
    if (column < 0 || row < 0 || column >= m_nBlocksAcross || row >= m_nBlocksDown) return false;
    if (m_VoteCount.empty()) return false;
    const int bw = m_Info.m_BlockSize.cx, bh = m_Info.m_BlockSize.cy;
    s.column = column;
    s.row = row;
    s.x0 = column * bw;
    s.y0 = row * bh;
    s.wx = int64_t(s.x0) + m_Offset.x - m_Info.m_SearchRange.cx;
    s.wy = int64_t(s.y0) + m_Offset.y - m_Info.m_SearchRange.cy;
    const auto clampIndex = [](int64_t lo, int64_t hi, int n, int& a, int& b) {
        a = static_cast<int>(std::clamp<int64_t>(lo, 0, n));
        b = static_cast<int>(std::clamp<int64_t>(hi, a, n));
    };
    clampIndex(-s.wx, int64_t(m_nWidth) - bw - 1 - s.wx, m_nWinCols, s.j0, s.j1);
    clampIndex(-s.wy, int64_t(m_nHeight) - bh - 1 - s.wy, m_nWinRows, s.i0, s.i1);
    return true;
}

// costs[(i - i0) * Cols() + (j - j0)] for the candidates of the range; costOfSum (when not null)
// holds the cost of every possible sum.
void CPxFSBMA::costTable(const SearchRange& s, bool avx2, const float* costOfSum,
                         float* costs) const {
    const int cols = s.Cols(), rows = s.Rows();
    if (cols <= 0 || rows <= 0) return;
    const int bw = m_Info.m_BlockSize.cx, bh = m_Info.m_BlockSize.cy;
    const int px0 = static_cast<int>(s.wx + s.j0), py0 = static_cast<int>(s.wy + s.i0);
    const px::detail::BmaBlockRef ref{m_pFirst->Get2DData(), m_pSecond->Get2DData(), m_nWidth,
                                      s.x0, s.y0, bw, bh};
    std::vector<uint32_t> sums(size_t(cols) * size_t(rows));
    if (avx2)
        px::detail::BmaSadTableAvx2(ref, px0, py0, cols, rows, sums.data(), cols);
    else
        px::detail::BmaSadTableBaseline(ref, px0, py0, cols, rows, sums.data(), cols);
    const double area = double(bw) * bh;
    const float threshold = m_Info.m_fMatchThreshold;
    for (int r = 0; r < rows; ++r) {
        const BYTE* maskRow = m_pMask ? m_pMask->GetLineData(py0 + r) + px0 : nullptr;
        const uint32_t* in = sums.data() + int64_t(r) * cols;
        float* out = costs + int64_t(r) * cols;
        for (int c = 0; c < cols; ++c) {
            const float d = costOfSum ? costOfSum[in[c]] : static_cast<float>(double(in[c]) / area);
            out[c] = (maskRow && maskRow[c] == 0) ? threshold : d;
        }
    }
}

// Adds the block's costs to the votes of window rows [rowBegin, rowEnd).
void CPxFSBMA::vote(const SearchRange& s, const float* costs, float texture, int rowBegin,
                    int rowEnd) {
    const int cols = s.Cols();
    const int i0 = std::max(s.i0, rowBegin), i1 = std::min(s.i1, rowEnd);
    for (int i = i0; i < i1; ++i) {
        const float* d = costs + int64_t(i - s.i0) * cols;
        int32_t* votes = &m_VoteCount[size_t(i) * size_t(m_nWinCols) + size_t(s.j0)];
        float* weighted = &m_WeightedCost[size_t(i) * size_t(m_nWinCols) + size_t(s.j0)];
        for (int c = 0; c < cols; ++c) {
            votes[c] += 1;
            weighted[c] += d[c] * texture;
        }
    }
}

// The lowest cost below the threshold, first in row-major order: 1 / (cost + 1) and its
// displacement, or 0 and kBMANoMotion.
float CPxFSBMA::bestHit(const SearchRange& s, const float* costs, float threshold, CPoint& mv) {
    mv = CPoint(px::kBMANoMotion, px::kBMANoMotion);
    const int cols = s.Cols();
    bool hit = false;
    float best = threshold;
    for (int i = s.i0; i < s.i1; ++i)
        for (int j = s.j0; j < s.j1; ++j) {
            const float d = costs[int64_t(i - s.i0) * cols + (j - s.j0)];
            if (d < threshold && (!hit || d < best)) {
                hit = true;
                best = d;
                mv = CPoint(static_cast<int>(s.wx + j - s.x0), static_cast<int>(s.wy + i - s.y0));
            }
        }
    return hit ? 1.0f / (best + 1.0f) : 0.0f;
}

float CPxFSBMA::GetBlockMV(CPoint& mv, int column, int row) {
    mv = CPoint(px::kBMANoMotion, px::kBMANoMotion);
    SearchRange s;
    if (!searchRange(column, row, s) || !m_pFirst || !m_pSecond) return 0.0f;
    std::vector<float> costs(size_t(std::max(0, s.Cols())) * size_t(std::max(0, s.Rows())));
    costTable(s, px::UseAvx2(), nullptr, costs.data());
    vote(s, costs.data(), m_BlockTexture[size_t(row) * size_t(m_nBlocksAcross) + size_t(column)],
         0, m_nWinRows);
    return bestHit(s, costs.data(), m_Info.m_fMatchThreshold, mv);
}

// The cost tables of a batch of blocks are computed in parallel, then the batch's votes are
// added by window rows in parallel, each row in block order.
void CPxFSBMA::SearchBlocks(const std::vector<CPoint>& blocks) {
    if (m_VoteCount.empty() || !m_pFirst || !m_pSecond) return;
    const bool avx2 = px::UseAvx2();
    const int64_t cellsPerBlock = int64_t(m_nWinCols) * m_nWinRows;
    const int64_t blockWork = cellsPerBlock * m_Info.m_BlockSize.cx * m_Info.m_BlockSize.cy;
    const size_t batch = size_t(std::max<int64_t>(1, kBatchCells / cellsPerBlock));
    std::vector<SearchRange> ranges(std::min(batch, blocks.size()));
    std::vector<size_t> start(ranges.size() + 1);
    std::vector<float> costs;
    // The cost of every sum a small block can have (the same float(double(sum) / area)).
    std::vector<float> lut;
    const int64_t area = int64_t(m_Info.m_BlockSize.cx) * m_Info.m_BlockSize.cy;
    if (area <= kMaxCostTableArea && int64_t(blocks.size()) * cellsPerBlock > 8 * area * 255) {
        lut.resize(size_t(area * 255 + 1));
        for (size_t v = 0; v < lut.size(); ++v) lut[v] = static_cast<float>(double(v) / double(area));
    }
    for (size_t b0 = 0; b0 < blocks.size(); b0 += batch) {
        const size_t n = std::min(batch, blocks.size() - b0);
        start[0] = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!searchRange(blocks[b0 + k].x, blocks[b0 + k].y, ranges[k]))
                ranges[k] = SearchRange{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // votes nothing
            start[k + 1] = start[k] + size_t(std::max(0, ranges[k].Cols())) *
                                          size_t(std::max(0, ranges[k].Rows()));
        }
        costs.resize(start[n]);
        px::ParallelRows(0, static_cast<int>(n), blockWork, [&](int k0, int k1) {
            for (int k = k0; k < k1; ++k)
                costTable(ranges[k], avx2, lut.empty() ? nullptr : lut.data(), costs.data() + start[k]);
        });
        px::ParallelRows(0, m_nWinRows, int64_t(n) * m_nWinCols, [&](int i0, int i1) {
            for (size_t k = 0; k < n; ++k) {
                const SearchRange& s = ranges[k];
                vote(s, costs.data() + start[k],
                     m_BlockTexture[size_t(s.row) * size_t(m_nBlocksAcross) + size_t(s.column)],
                     i0, i1);
            }
        });
    }
}

// --- Vote ------------------------------------------------------------------------------------

CPoint CPxFSBMA::GetBestTransMV() {
    int bestCell = -1;
    float bestScore = 0.0f;
    for (size_t k = 0; k < m_WeightedCost.size(); ++k) {
        const float score = float(m_VoteCount[k]) / (m_WeightedCost[k] + 1.0f);
        m_WeightedCost[k] = score;
        if (score > bestScore) {
            bestScore = score;
            bestCell = static_cast<int>(k);
        }
    }
    m_fScore = bestScore;
    if (bestCell < 0) {
        m_Result = CPoint(0, 0);
    } else {
        const int row = bestCell / m_nWinCols, column = bestCell % m_nWinCols;
        m_Result = CPoint(static_cast<int>(int64_t(m_Offset.x) - m_Info.m_SearchRange.cx + column),
                          static_cast<int>(int64_t(m_Offset.y) - m_Info.m_SearchRange.cy + row));
    }
    return m_Result;
}
