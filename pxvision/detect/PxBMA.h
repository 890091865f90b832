// Block matching: the global translation between two 8-bit grey images of one scene (two frames
// of a moving part), from their most textured blocks.
//
//   CPxBMAInfo     the settings (block size, search range, block step, how many blocks count,
//                  the match threshold).
//   CPxFSBMA       the full-search matcher: cuts the second image into a grid of blocks, keeps
//                  the most textured ones, tries every displacement of the search window for
//                  each of them against the first image and votes the candidates over all blocks
//                  into one best translation.
//   CPxBMAManager  brightness equalisation and the two-level (half, then full resolution) search
//                  around the matcher.
//
// A displacement (dx, dy) means: the block of the second image at (x, y) is found in the first
// image at (x + dx, y + dy). (2147483647, 2147483647) (px::kBMANoMotion) stands for "none found":
// it is the matcher's result before any search and the failure result of both Process calls.
//
// Texture: the second image is smoothed twice (5 x 5 mean, then 3 x 3 mean, both truncating)
// and its 3 x 3 local variance (limited to 255) taken, all through CPxImageFilter inside the
// second image's area of interest (outside it the texture is 0). A block's texture is the mean
// of that image over the block. The threshold T is the k-th largest block texture (from 0), k =
// round(blocks x block ratio) limited to max blocks; the blocks whose texture is above T are
// searched, and when none is (few blocks, or textures tied at the top) those equal to T.
//
// Candidates: block (c, r) of the second image lies at (x0, y0) = (c bw, r bh); its window of
// (2 cx + 1) x (2 cy + 1) positions starts at (x0 + offset.x - cx, y0 + offset.y - cy) in the
// first image (cx, cy: the search range), and only the positions with 0 <= px < width - bw - 1 and 0 <= py <
// height - bh - 1 are tried (the last two placements where a block would still fit are not).
// SetImage zeroes the votes; a second Process without it adds to the scores of the first.
//
// Cost of a candidate: the mean absolute difference of the block and the first image's pixels
// at the candidate, float(double(SAD) / (bw x bh)); a candidate whose top-left pixel is 0 in the
// mask costs the match threshold. Every candidate tried adds a vote and cost x texture to its
// displacement; the displacement with the largest votes / (weighted cost + 1) wins.
//
// Speed: the sums of absolute differences are exact integers computed a block table at a time,
// with mpsadbw (16 candidates per instruction) behind px::UseAvx2() for block widths that are a
// multiple of 4, the plain loop otherwise; both give the same sums. Blocks are searched in
// parallel (px::ParallelRows) and their votes added in block order, so the result is the same
// with any thread count. One object is driven by one thread at a time.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

namespace px {
// The displacement that stands for "none found".
constexpr int kBMANoMotion = INT_MAX;
}  // namespace px

// How blocks would be prefiltered; stored and copied, the matching does not consult it.
enum PXT_BMABlockFilter : int32_t {
    BMA_BLOCK_FILTER_NONE = 0,
};

// The settings: a plain record.
class PX_API CPxBMAInfo {
public:
    // Defaults (LoadDefault); adjust brightness off.
    CPxBMAInfo();
    // Copy the eight settings from block size to match threshold; the adjust-brightness flag
    // of this record is kept (a new copy starts with it off).
    CPxBMAInfo(const CPxBMAInfo& other);
    CPxBMAInfo& operator=(const CPxBMAInfo& other);

    // Block 8 x 8, range (64, 64), step 1, max blocks 480, ratio 0.1, filter 0, threshold 48;
    // the adjust-brightness flag is not touched.
    void LoadDefault();
    // As the assignment.
    void Set(CPxBMAInfo& other);
    // Note the argument order: ratio before max blocks. The flag is not touched.
    void Set(CSize blockSize, CSize searchRange, int blockStep, float blockRatio, int maxBlocks,
             PXT_BMABlockFilter blockFilter, float matchThreshold);

    int32_t m_bAdjustBrightness;  // non-zero: the manager equalises mean brightness first
    CSize m_BlockSize;            // block width and height
    CSize m_SearchRange;          // largest |dx|, |dy| searched
    int32_t m_nBlockStep;         // stride over the block grid, in blocks
    int32_t m_nMaxBlocks;         // upper limit of the threshold's rank
    float m_fBlockRatio;          // fraction of the blocks that sets the threshold's rank
    PXT_BMABlockFilter m_BlockFilter;
    float m_fMatchThreshold;      // largest mean absolute difference that is a hit
};

class PX_API CPxFSBMA {
public:
    // Default settings (match threshold 48), nothing bound, result kBMANoMotion.
    CPxFSBMA();
    // Copies settings, bindings, geometry and result, and the working arrays (texture image,
    // block textures, votes) as deep copies: each object owns its own, and a copy continues
    // from the same votes.
    CPxFSBMA(const CPxFSBMA& other) = default;
    CPxFSBMA& operator=(const CPxFSBMA& other) = default;
    virtual ~CPxFSBMA();

    // Releases the working arrays and binds first, second (both PXCM_GRAY8 of one size), the
    // window centre `offset` and mask (null: every candidate allowed; else PXCM_GRAY8 of the
    // first image's size). 0 for other images; else the texture image is created cleared and
    // the result is Initialize().
    int SetImage(CPxImage* first, CPxImage* second, CPoint offset, CPxImage* mask);
    // Texture, threshold, full search of the chosen blocks, vote: the best displacement (also
    // kept as the result). kBMANoMotion (result unchanged) without a successful SetImage, when
    // a bound image no longer has the bound size, when the texture filter fails, or when there is no block to rank or the rank is outside the
    // list (k >= blocks, e.g. block ratio >= 1, or k < 0).
    CPoint Process();

    // length / unit, less 1 when unit divides length exactly; 0 for unit < 1.
    static int GetEffBlockCount(int unit, int length);
    // Mean texture over block (column, row); 0 for a block outside the grid or the image.
    float GetBlockVariance(int column, int row);
    // Cost of candidate (px, py) for the block with top-left (x0, y0) (see the file comment).
    // The match threshold when the block or the candidate does not lie inside its image.
    float GetBlockDiff(int px, int py, int x0, int y0);
    // Full search for block (column, row): votes every candidate, mv := the displacement of the
    // lowest cost below the match threshold (first in row-major window order), result 1 / (cost
    // + 1); without a hit mv := kBMANoMotion and 0. A block outside the grid votes nothing.
    float GetBlockMV(CPoint& mv, int column, int row);
    // Zeroes the votes and weighted costs (as SetImage does), keeping the block textures, so
    // that a search can be repeated over the same textures.
    void ClearVotes();
    // GetBlockMV for each block (column, row) in order, without the per-block results: the
    // blocks' cost tables are computed on the worker pool and voted in this order. Blocks
    // outside the grid vote nothing.
    void SearchBlocks(const std::vector<CPoint>& blocks);
    // Scores every window cell (votes / (weighted cost + 1), stored over the weighted cost) and
    // returns (and keeps) the displacement of the first largest score above 0, else (0, 0).
    CPoint GetBestTransMV();

    CPxBMAInfo& GetInfo() { return m_Info; }
    // The defaults with match threshold 32.
    void LoadDefault();

    // Read access for callers that draw or check the votes.
    CPoint GetResult() const { return m_Result; }
    // The winning score of the last GetBestTransMV (0 when no cell scored above 0).
    float GetScore() const { return m_fScore; }
    const CPxBImage& GetTextureImage() const { return m_TextureImage; }
    int GetWindowColumns() const { return m_nWinCols; }
    int GetWindowRows() const { return m_nWinRows; }
    // The blocks searched by the last Process, as block column and row, in search order.
    const std::vector<CPoint>& GetSearchedBlocks() const { return m_SearchedBlocks; }

protected:
    // Geometry and working arrays from the settings and the bound first image. 0 (arrays
    // released) for block size or step < 1, search range < 0, a window of more than 2^26 cells,
    // a block of more than 2^24 pixels, or no block across or down; else 1.
    int Initialize();
    void Clean();

private:
    struct SearchRange;
    struct BlockSearch;
    bool boundSizesKept() const;
    int makeTexture();
    int selectBlocks(std::vector<CPoint>& blocks);
    bool searchRange(int column, int row, SearchRange& range) const;
    void costTable(const SearchRange& range, bool avx2, const float* costOfSum, float* costs) const;
    void vote(const SearchRange& range, const float* costs, float texture, int rowBegin,
              int rowEnd);
    static float bestHit(const SearchRange& range, const float* costs, float threshold,
                         CPoint& mv);

    CPxBMAInfo m_Info;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nBlocksAcross = 0, m_nBlocksDown = 0;
    int m_nWinCols = 0, m_nWinRows = 0;
    CPxImage* m_pFirst = nullptr;
    CPxImage* m_pSecond = nullptr;
    CPxImage* m_pMask = nullptr;
    CPxBImage m_TextureImage;
    std::vector<float> m_BlockTexture;  // blocks down x blocks across
    std::vector<int32_t> m_VoteCount;   // window rows x columns
    std::vector<float> m_WeightedCost;  // window rows x columns; scores after GetBestTransMV
    int m_nBlockLeft = 0, m_nBlockTop = 0, m_nBlockRight = 0, m_nBlockBottom = 0;
    CPoint m_Offset;
    CPoint m_Result;
    float m_fScore = 0.0f;
    std::vector<CPoint> m_SearchedBlocks;
};

class PX_API CPxBMAManager {
public:
    // Default settings of CPxBMAInfo (max blocks 480), adjust brightness off, nothing bound,
    // last displacement kBMANoMotion.
    CPxBMAManager();
    CPxBMAManager(const CPxBMAManager& other) = default;
    CPxBMAManager& operator=(const CPxBMAManager& other) = default;
    virtual ~CPxBMAManager();

    // Binds first, second and mask (not owned). Both images PXCM_GRAY8 of one size, a mask
    // PXCM_GRAY8 of that size; null mask: the own mask, the first image's size filled with 255.
    // 0 (nothing bound) otherwise.
    int SetImage(CPxBImage* first, CPxBImage* second, CPxBImage* mask);
    // The displacement (kept as the last one). (0, 0) without a bound second image. With the
    // adjust-brightness flag the caller's images are equalised first (AdjustBrightness). A
    // non-zero `levels` searches the half-resolution images with half the range first and
    // refines its doubled result at full resolution over (3, 3). kBMANoMotion when a level's
    // matcher fails (see CPxFSBMA::SetImage and Process).
    CPoint Process(int levels);
    CPoint GetMV() const { return m_LastMV; }

    void SetInfo(CPxBMAInfo& info) { m_Info = info; }
    CPxBMAInfo& GetInfo() { return m_Info; }
    // The defaults with max blocks 8.
    void LoadDefault();
    // The mask made for a null mask argument.
    const CPxBImage& GetOwnMask() const { return m_OwnMask; }
    // The full-resolution matcher of the last Process (searched blocks, score, votes); empty
    // before the first and after a Process that failed before its last level.
    const CPxFSBMA& GetLastMatcher() const { return m_LastMatcher; }

protected:
    static int GetEffUnit(int unit, int length) { return CPxFSBMA::GetEffBlockCount(unit, length); }
    // d = trunc(|m1 - m2|) of the images' means: the brighter image loses d when its mean is
    // above 128, else the darker gains d (subtraction stops at 0, addition at 255).
    void AdjustBrightness();

private:
    CPoint match(CPxFSBMA& matcher, CPxImage& first, CPxImage& second, CPxImage* mask,
                 CPoint offset, CSize range);

    CPxBMAInfo m_Info;
    CPxBImage* m_pFirst = nullptr;
    CPxBImage* m_pSecond = nullptr;
    CPxBImage* m_pMask = nullptr;  // null: m_OwnMask
    CPxBImage m_OwnMask;
    CPoint m_LastMV;
    CPxFSBMA m_LastMatcher;
};
