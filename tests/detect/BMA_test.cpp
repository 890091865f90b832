// Block matching: settings, refusals, known shifts at one and two levels, the plain full search
// as the oracle of the chosen displacement and its score, the mask, brightness equalisation,
// and the kernel sets and thread counts giving the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "pxvision/detect/PxBMA.h"
#include "pxvision/image/PxImage.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxTestThreads.h"
#include "tests/support/PxvRunner.h"

namespace {

// Process, GetResult, GetMV and GetBlockMV give this value when there is no match. MatchOnce also
// returns it when SetImage refuses, so a test that expects a real shift fails on a refusal too.
const CPoint kNone(px::kBMANoMotion, px::kBMANoMotion);

// A smooth random scene: random values on a grid of `cell` pixels, bilinearly interpolated, so
// that the half-resolution images still resemble each other under any shift.
CPxBImage SmoothScene(int w, int h, unsigned seed, int cell = 6) {
    // The seed alone fixes the scene: mt19937 yields the same sequence with every standard
    // library, and the grid is filled in index order.
    std::mt19937 rng(seed);
    // Each pixel reads the grid node at its cell and the next one. For w = 96 and cell = 6 the
    // last cell is 15, so node 16 is read; gw = 18 covers this, also when w is no multiple of
    // cell.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<int> grid(size_t(gw) * gh);
    for (int& v : grid) v = int(rng() % 256);
    CPxBImage img;
    img.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
            const auto g = [&](int i, int j) { return grid[size_t(gy + j) * gw + size_t(gx + i)]; };
            // The horizontal weights cell - fx and fx sum to cell, and so do the vertical ones
            // below. Dividing once by cell * cell (36 for 6) therefore keeps the result within
            // 0..255 and rounds down only once.
            const int top = g(0, 0) * (cell - fx) + g(1, 0) * fx;
            const int bottom = g(0, 1) * (cell - fx) + g(1, 1) * fx;
            img.SetAt(x, y, BYTE((top * (cell - fy) + bottom * fy) / (cell * cell)));
        }
    return img;
}

// The rectangle is not clipped, so the caller must keep it inside the scene.
CPxBImage Crop(const CPxBImage& scene, int x, int y, int w, int h) {
    CPxBImage out;
    out.Create(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.SetAt(i, j, scene.GetAt(x + i, y + j));
    return out;
}

// first(x + dx, y + dy) == second(x, y) for a w x h pair cut from one scene.
struct Pair {
    CPxBImage first, second;
};
// With dx = 5, first starts at scene column 35 and second at 40, so first(x + 5) and second(x) are
// both scene column 40 + x. The shift may be at most 40 either way; a larger one would move the
// crop out of the scene.
Pair ShiftedPair(int w, int h, int dx, int dy, unsigned seed) {
    const int margin = 40;
    const CPxBImage scene = SmoothScene(w + 2 * margin, h + 2 * margin, seed);
    return {Crop(scene, margin - dx, margin - dy, w, h), Crop(scene, margin, margin, w, h)};
}

CPxBImage Noise(int w, int h, unsigned seed) {
    CPxBImage img;
    img.Create(w, h);
    pxtest::FillRandomSamples(img, seed);
    return img;
}

// --- The plain full search ------------------------------------------------------------------

struct OracleResult {
    // Displacement from a block in the second image to its match in the first, the same sign as
    // Process returns.
    CPoint mv;
    float score;
};

// Mean absolute difference between the block at (x0, y0) of second and the candidate at (px, py)
// of first. There is no bounds check here: the callers discard candidates outside the limits
// first.
float PlainCost(const CPxImage& first, const CPxImage& second, const CPxImage* mask, int px,
                int py, int x0, int y0, int bw, int bh, float threshold) {
    // Only the mask pixel at the candidate's top left corner counts. A zero there gives the
    // threshold as the cost, whatever the pixels are.
    if (mask && mask->GetLineData(py)[px] == 0) return threshold;
    uint64_t sum = 0;
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
            sum += uint64_t(std::abs(int(first.GetLineData(py + j)[px + i]) -
                                     int(second.GetLineData(y0 + j)[x0 + i])));
    // The sum is an exact integer and is narrowed to float once, after the division. The tests
    // compare this value with the matcher's by equality, so a different rounding path could make
    // them fail.
    return float(double(sum) / (double(bw) * bh));
}

// Every step written out: textures of the texture image's blocks, threshold by rank, every
// candidate of every chosen block voted, the best score.
OracleResult PlainSearch(const CPxImage& first, const CPxImage& second, const CPxImage* mask,
                         const CPxImage& texture, const CPxBMAInfo& info, CPoint offset) {
    const int bw = info.m_BlockSize.cx, bh = info.m_BlockSize.cy;
    const int cx = info.m_SearchRange.cx, cy = info.m_SearchRange.cy;
    const int w = first.Width(), h = first.Height();
    // GetEffBlockCount gives (length - 1) / unit, so a block that would end exactly at the image
    // edge is not counted: 8 into 64 gives 7.
    const int across = CPxFSBMA::GetEffBlockCount(bw, w), down = CPxFSBMA::GetEffBlockCount(bh, h);
    std::vector<std::pair<CPoint, float>> blocks;
    for (int r = 0; r < down; r += info.m_nBlockStep)
        for (int c = 0; c < across; c += info.m_nBlockStep) {
            // The texture of a block is the mean of the texture image over it. It ranks the block
            // here and weights its costs in the voting below.
            uint64_t s = 0;
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) s += texture.GetLineData(r * bh + j)[c * bw + i];
            blocks.push_back({CPoint(c, r), float(double(s) / (double(bw) * bh))});
        }
    std::vector<float> sorted;
    for (const auto& b : blocks) sorted.push_back(b.second);
    // Sorting through reverse iterators puts the largest texture first.
    std::sort(sorted.rbegin(), sorted.rend());
    // The rank is the block count times the ratio, rounded and then capped. 96 x 80 with 8 x 8
    // blocks has 11 * 9 = 99 blocks; ratio 0.1 gives 9.9, hence k = 10. With 16 blocks, ratio 0.5
    // and a cap of 6, 8 becomes 6. The ratio must keep k below the block count, or the lookup of t
    // runs past the end.
    double kd = double(sorted.size()) * info.m_fBlockRatio;
    const int k = std::min(int(kd + 0.5), info.m_nMaxBlocks);
    const float t = sorted[size_t(k)];
    // Normally the blocks strictly above t are searched, which is k blocks when no textures tie.
    // If the largest texture equals t, none is above it, and the blocks equal to t are taken
    // instead.
    const bool above = sorted[0] > t;
    const int cols = 2 * cx + 1, rows = 2 * cy + 1;
    std::vector<int> votes(size_t(cols) * rows, 0);
    std::vector<float> weighted(size_t(cols) * rows, 0.0f);
    for (const auto& b : blocks) {
        if (above ? !(b.second > t) : b.second != t) continue;
        const int x0 = b.first.x * bw, y0 = b.first.y * bh;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const int px = x0 + offset.x - cx + j, py = y0 + offset.y - cy + i;
                // The largest px allowed is w - bw - 2, which is stricter than the image needs.
                // The matcher uses the same limit, and changing it here would give border
                // displacements other vote counts and scores.
                if (px < 0 || px >= w - bw - 1 || py < 0 || py >= h - bh - 1) continue;
                const float d =
                    PlainCost(first, second, mask, px, py, x0, y0, bw, bh, info.m_fMatchThreshold);
                votes[size_t(i) * cols + j] += 1;
                // Costs are weighted by texture, so a mismatch on a strongly textured block counts
                // for more. The sums are floats built up block by block in row order; since the
                // final score is compared by equality, adding in another order could change the
                // last bit.
                weighted[size_t(i) * cols + j] += d * b.second;
            }
    }
    // A displacement without votes scores 0 / (0 + 1) = 0 and cannot beat this start value. If
    // nothing is voted at all, the result is (0, 0) and not kNone.
    OracleResult best{CPoint(0, 0), 0.0f};
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // Votes over weighted cost: 10 votes with cost sum 0 score 10, with cost sum 99 they
            // score 0.1. The + 1 keeps a perfect match from dividing by zero.
            const float s = float(votes[size_t(i) * cols + j]) / (weighted[size_t(i) * cols + j] + 1);
            // The strict comparison lets the first displacement in row order win a tie.
            if (s > best.score) best = {CPoint(offset.x - cx + j, offset.y - cy + i), s};
        }
    return best;
}

// One search with default settings apart from block and range. Both are set before SetImage
// because SetImage checks them against the image size.
CPoint MatchOnce(CPxImage& first, CPxImage& second, CSize block, CSize range,
                 CPxImage* mask = nullptr, CPoint offset = CPoint(0, 0)) {
    CPxFSBMA m;
    m.GetInfo().m_BlockSize = block;
    m.GetInfo().m_SearchRange = range;
    if (!m.SetImage(&first, &second, offset, mask)) return kNone;
    return m.Process();
}

}  // namespace

// --- Settings and refusals -------------------------------------------------------------------

TEST(BMA, EffBlockCount) {
    // The expected value is (length - 1) / unit: 64 / 8 gives 7, and one more pixel gives 8. A
    // zero or negative unit gives 0 instead of a division.
    const struct {
        int unit, length, expected;
    } cases[] = {{8, 64, 7}, {8, 65, 8}, {8, 8, 0}, {8, 7, 0}, {3, 10, 3}, {1, 5, 4}, {0, 64, 0},
                 {-2, 64, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPxFSBMA::GetEffBlockCount(c.unit, c.length), c.expected)
            << c.unit << " into " << c.length;
}

TEST(BMA, DefaultsAndSetOrder) {
    CPxBMAInfo info;
    EXPECT_EQ(info.m_bAdjustBrightness, 0);
    EXPECT_EQ(info.m_BlockSize, CSize(8, 8));
    EXPECT_EQ(info.m_SearchRange, CSize(64, 64));
    EXPECT_EQ(info.m_nMaxBlocks, 480);
    EXPECT_FLOAT_EQ(info.m_fBlockRatio, 0.1f);
    EXPECT_FLOAT_EQ(info.m_fMatchThreshold, 48.0f);

    // Ratio before max blocks; none of the setters touches the flag.
    info.m_bAdjustBrightness = 1;
    info.Set(CSize(4, 6), CSize(3, 2), 2, 0.25f, 17, BMA_BLOCK_FILTER_NONE, 9.5f);
    EXPECT_EQ(info.m_BlockSize, CSize(4, 6));
    EXPECT_EQ(info.m_nBlockStep, 2);
    EXPECT_FLOAT_EQ(info.m_fBlockRatio, 0.25f);
    EXPECT_EQ(info.m_nMaxBlocks, 17);
    EXPECT_EQ(info.m_bAdjustBrightness, 1);
    // Copy and assignment carry the settings but not the brightness flag: info holds 1 at this
    // point and both targets read 0.
    CPxBMAInfo copy(info), assigned;
    assigned = info;
    EXPECT_EQ(copy.m_bAdjustBrightness, 0);
    EXPECT_EQ(assigned.m_bAdjustBrightness, 0);
    EXPECT_EQ(copy.m_nMaxBlocks, 17);
    EXPECT_FLOAT_EQ(assigned.m_fMatchThreshold, 9.5f);
    // LoadDefault leaves the flag alone as well, so it stays at the 1 set above.
    info.LoadDefault();
    EXPECT_EQ(info.m_bAdjustBrightness, 1);

    // Constructed defaults and LoadDefault differ: the matcher's threshold goes from 48 to 32, the
    // manager's block limit from 480 to 8. Code that calls LoadDefault does not get back to the
    // constructed state.
    CPxFSBMA matcher;
    EXPECT_FLOAT_EQ(matcher.GetInfo().m_fMatchThreshold, 48.0f);
    EXPECT_EQ(matcher.GetResult(), kNone);
    matcher.LoadDefault();
    EXPECT_FLOAT_EQ(matcher.GetInfo().m_fMatchThreshold, 32.0f);
    CPxBMAManager manager;
    EXPECT_EQ(manager.GetInfo().m_nMaxBlocks, 480);
    EXPECT_EQ(manager.GetMV(), kNone);
    manager.LoadDefault();
    EXPECT_EQ(manager.GetInfo().m_nMaxBlocks, 8);
}

TEST(BMA, RefusesOtherImagesSizesAndSettings) {
    CPxBImage a = Noise(64, 48, 1), b = Noise(64, 48, 2), small = Noise(32, 24, 3);
    CPxImage rgb = pxtest::RandomImage(PXCM_RGB24, 64, 48, 4);
    CPxFSBMA m;
    EXPECT_EQ(m.SetImage(&rgb, &b, CPoint(0, 0), nullptr), 0);
    EXPECT_EQ(m.SetImage(&a, &rgb, CPoint(0, 0), nullptr), 0);
    EXPECT_EQ(m.SetImage(&a, &small, CPoint(0, 0), nullptr), 0);
    EXPECT_EQ(m.SetImage(&a, &b, CPoint(0, 0), &small), 0);
    EXPECT_EQ(m.SetImage(nullptr, &b, CPoint(0, 0), nullptr), 0);
    EXPECT_EQ(m.Process(), kNone);  // nothing bound: nothing searched
    // A bound image re-created at another size before Process: refused, not read past.
    CPxBImage shrinking = Noise(64, 48, 5);
    // SetImage succeeds at 64 x 48, and the matcher then sees the caller's own image object. The
    // change of size below therefore reaches Process, which has to check the sizes again.
    ASSERT_EQ(m.SetImage(&a, &shrinking, CPoint(0, 0), nullptr), 1);
    shrinking.Create(32, 24);
    EXPECT_EQ(m.Process(), kNone);

    CPxBMAManager manager;
    CPxBImage rgbAsByte;  // a byte image object holding colour pixels
    rgbAsByte.Create(PXCM_RGB24, 64, 48, 1);
    EXPECT_EQ(manager.SetImage(&rgbAsByte, &b, nullptr), 0);
    EXPECT_EQ(manager.SetImage(&a, &small, nullptr), 0);
    EXPECT_EQ(manager.SetImage(&a, &b, &small), 0);
    // An unbound manager answers (0, 0), unlike the unbound matcher above, which answers kNone. A
    // manager whose match fails does return kNone, as the brightness test shows.
    EXPECT_EQ(manager.Process(0), CPoint(0, 0));  // nothing bound

    // Each row breaks one setting. 64 into 64 gives 63 / 64 = 0 blocks, and so does 48 into 48. A
    // range of 100000 means 200001 x 200001 displacements, about 4 * 10^10, more than a 32-bit int
    // can count.
    const struct {
        CSize block, range;
        int step;
        const char* what;
    } bad[] = {{CSize(0, 8), CSize(4, 4), 1, "block width 0"},
               {CSize(8, -1), CSize(4, 4), 1, "negative block height"},
               {CSize(8, 8), CSize(4, 4), 0, "block step 0"},
               {CSize(8, 8), CSize(-1, 4), 1, "negative range"},
               {CSize(64, 8), CSize(4, 4), 1, "no block across (64 into 64)"},
               {CSize(8, 48), CSize(4, 4), 1, "no block down"},
               {CSize(8, 8), CSize(100000, 100000), 1, "window too large"}};
    for (const auto& c : bad) {
        CPxFSBMA f;
        f.GetInfo().m_BlockSize = c.block;
        f.GetInfo().m_SearchRange = c.range;
        f.GetInfo().m_nBlockStep = c.step;
        EXPECT_EQ(f.SetImage(&a, &b, CPoint(0, 0), nullptr), 0) << c.what;
        EXPECT_EQ(f.Process(), kNone) << c.what;
    }
}

// 64 x 64 gives 7 * 7 = 49 blocks, with ranks 0 to 48. Ratio 1 asks for rank 49, 1.5 for rank 74
// and -0.5 for rank -24. SetImage accepts these ratios; it is Process that fails.
TEST(BMA, NothingToRankFails) {
    Pair p = ShiftedPair(64, 64, 2, 1, 5);
    for (float ratio : {1.0f, 1.5f, -0.5f}) {
        CPxFSBMA m;
        m.GetInfo().m_SearchRange = CSize(4, 4);
        m.GetInfo().m_fBlockRatio = ratio;
        ASSERT_EQ(m.SetImage(&p.first, &p.second, CPoint(0, 0), nullptr), 1);
        EXPECT_EQ(m.Process(), kNone) << "ratio " << ratio;
        EXPECT_EQ(m.GetResult(), kNone);
    }
}

// --- Known shifts -----------------------------------------------------------------------------

TEST(BMA, IdenticalImagesGiveZero) {
    CPxBImage a = SmoothScene(96, 80, 7);
    CPxBImage b(a);
    EXPECT_EQ(MatchOnce(a, b, CSize(8, 8), CSize(6, 6)), CPoint(0, 0));
    CPxBMAManager manager;
    ASSERT_EQ(manager.SetImage(&a, &b, nullptr), 1);
    EXPECT_EQ(manager.Process(1), CPoint(0, 0));
}

// The ranges go from the exact shift, as in (7, -6) with range (7, 6), to wider ones, so the
// outermost row and column of the window must be searched too.
TEST(BMA, KnownShiftsAtOneAndTwoLevels) {
    const struct {
        int dx, dy;
        CSize range;
    } cases[] = {{5, -3, CSize(8, 8)},  {-8, 8, CSize(8, 8)},  // at the edge of the range
                 {7, -6, CSize(7, 6)},  {3, 1, CSize(12, 12)}, {-11, 9, CSize(12, 12)}};
    for (const auto& c : cases) {
        // A negative sum wraps around in unsigned arithmetic, which is well defined, and the five
        // cases get five different scenes.
        Pair p = ShiftedPair(160, 128, c.dx, c.dy, 11 + unsigned(c.dx * 7 + c.dy));
        const CPoint expected(c.dx, c.dy);
        EXPECT_EQ(MatchOnce(p.first, p.second, CSize(8, 8), c.range), expected) << "one level";
        // One SetImage serves both calls to Process. For dx = 5 the half level finds 2 or 3, which
        // is 4 or 6 at full size, and 5 lies within 3 of either.
        CPxBMAManager manager;
        manager.GetInfo().m_SearchRange = c.range;
        ASSERT_EQ(manager.SetImage(&p.first, &p.second, nullptr), 1);
        EXPECT_EQ(manager.Process(0), expected) << "manager, one level";
        // The half level sees half the shift (rounded either way); the +-3 refinement at full
        // resolution recovers the odd part.
        EXPECT_EQ(manager.Process(1), expected) << "two levels " << c.dx << ", " << c.dy;
        // GetMV repeats the result of the latest Process call.
        EXPECT_EQ(manager.GetMV(), expected);
    }
}

TEST(BMA, OffsetCentresTheWindow) {
    Pair p = ShiftedPair(128, 96, 14, -10, 21);
    // +-3 around (12, -12) reaches (14, -10); around (0, 0) it cannot.
    EXPECT_EQ(MatchOnce(p.first, p.second, CSize(8, 8), CSize(3, 3), nullptr, CPoint(12, -12)),
              CPoint(14, -10));
    EXPECT_NE(MatchOnce(p.first, p.second, CSize(8, 8), CSize(3, 3)), CPoint(14, -10));
}

// With 4 blocks (24 x 24) the rank 0 sets the threshold to the largest texture, so no block is
// above it: the blocks equal to it are searched.
TEST(BMA, ThresholdAtTheTopSearchesTheTopBlocks) {
    // 8 into 24 gives 2 blocks each way. 4 * 0.1 + 0.5 = 0.9 truncates to rank 0.
    Pair p = ShiftedPair(24, 24, 1, 1, 31);
    CPxFSBMA m;
    m.GetInfo().m_SearchRange = CSize(2, 2);
    ASSERT_EQ(m.SetImage(&p.first, &p.second, CPoint(0, 0), nullptr), 1);
    EXPECT_EQ(m.Process(), CPoint(1, 1));
    EXPECT_GE(m.GetSearchedBlocks().size(), 1u);
    EXPECT_GT(m.GetScore(), 0.0f);
}

// --- The oracle ------------------------------------------------------------------------------

TEST(BMA, ProcessEqualsPlainFullSearch) {
    // The rows vary block shape, step and window. Range 0 across leaves only the offset's own
    // column, and the limit of 6 blocks cuts the 8 that the ratio asks for. A 20 x 16 block can
    // sum to 320 * 255 = 81600.
    const struct {
        int w, h, bw, bh, cx, cy, step;
        float ratio;
        int maxBlocks;
        bool masked;
    } cases[] = {{96, 80, 8, 8, 6, 5, 1, 0.1f, 480, false},  {97, 83, 6, 5, 4, 7, 1, 0.3f, 480, true},
                 {120, 64, 16, 8, 9, 3, 2, 0.5f, 6, false},  {70, 70, 12, 4, 0, 2, 1, 0.2f, 480, true},
                 {64, 40, 4, 4, 20, 12, 1, 0.05f, 480, false},
                 // 20 x 16 blocks: sums beyond 16 bits
                 {150, 110, 20, 16, 5, 4, 1, 0.2f, 480, false}};
    unsigned seed = 40;
    for (const auto& c : cases) {
        // Noise under a smooth scene: matches that are close but not exact.
        CPxBImage a = Noise(c.w, c.h, seed++), b = SmoothScene(c.w, c.h, seed++);
        // One part noise to three parts scene: noise 200 over scene 100 gives 125. The two images
        // then differ by at most 64 at the same position.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) a.SetAt(x, y, BYTE((a.GetAt(x, y) + 3 * b.GetAt(x, y)) / 4));
        CPxBImage mask = Noise(c.w, c.h, seed++);
        // Samples below 40 become 0 and exclude the candidates whose top left corner falls on
        // them; the rest become 255.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) mask.SetAt(x, y, mask.GetAt(x, y) < 40 ? 0 : 255);
        CPxImage* m = c.masked ? &mask : nullptr;
        CPxFSBMA f;
        f.GetInfo().Set(CSize(c.bw, c.bh), CSize(c.cx, c.cy), c.step, c.ratio, c.maxBlocks,
                        BMA_BLOCK_FILTER_NONE, 30.0f);
        ASSERT_EQ(f.SetImage(&a, &b, CPoint(1, -2), m), 1);
        const CPoint got = f.Process();
        // The oracle takes the matcher's own texture image and settings, so this checks the
        // ranking, voting and scoring, not how the texture image is made. The offset must equal
        // the one given to SetImage.
        const OracleResult want = PlainSearch(a, b, m, f.GetTextureImage(), f.GetInfo(), CPoint(1, -2));
        EXPECT_EQ(got, want.mv) << c.w << " x " << c.h << " blocks " << c.bw << " x " << c.bh;
        EXPECT_EQ(f.GetScore(), want.score) << c.w << " x " << c.h;
    }
}

// Per block: the best hit, its confidence and every cost agree with the plain loop, near every
// edge (where the fast kernel falls back) and with both kernel sets. The blocks of inverted
// binary noise have sums past 16 bits (81600 for 20 x 16), the 300 x 2 blocks rows past 257.
TEST(BMA, BlockSearchAgreesWithPlainCosts) {
    const struct {
        int w, h, bw, bh, cx, cy;
        bool inverted;
    } cases[] = {{90, 60, 8, 4, 30, 9, false},
                 {90, 60, 20, 16, 6, 5, true},
                 {90, 60, 6, 3, 7, 4, false},
                 {620, 20, 300, 2, 3, 2, true}};
    for (const auto& g : cases) {
        const int W = g.w, H = g.h;
        CPxBImage a = Noise(W, H, 61), b = Noise(W, H, 62);
        if (g.inverted)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    a.SetAt(x, y, a.GetAt(x, y) < 128 ? 0 : 255);
                    b.SetAt(x, y, BYTE(255 - a.GetAt(x, y)));
                }
        // Inverted pixels differ by 255, so a cost can reach 255; a threshold of 300 makes every
        // candidate a possible hit. For plain noise 90 is within reach of the costs, so the
        // threshold matters there.
        const float threshold = g.inverted ? 300.0f : 90.0f;
        for (bool baseline : {true, false}) {
            // A named object, so that it lives until the end of this pass and covers both
            // GetBlockMV and GetBlockDiff.
            pxtest::BaselineKernels kernels(baseline);
            CPxFSBMA f;
            f.GetInfo().Set(CSize(g.bw, g.bh), CSize(g.cx, g.cy), 1, 0.1f, 480,
                            BMA_BLOCK_FILTER_NONE, threshold);
            ASSERT_EQ(f.SetImage(&a, &b, CPoint(0, 0), nullptr), 1);
            const int across = CPxFSBMA::GetEffBlockCount(g.bw, W);
            const int down = CPxFSBMA::GetEffBlockCount(g.bh, H);
            for (int r = 0; r < down; ++r)
                for (int c = 0; c < across; ++c) {
                    const int x0 = c * g.bw, y0 = r * g.bh;
                    CPoint mv;
                    // GetBlockMV needs only SetImage, not Process, and takes any block by column
                    // and row, whatever its texture rank.
                    const float conf = f.GetBlockMV(mv, c, r);
                    // Starting at the threshold with a strict comparison means that a cost equal
                    // to it is no hit, and that the first candidate in row order wins a tie.
                    float best = threshold;
                    CPoint bestMv = kNone;
                    for (int i = 0; i <= 2 * g.cy; ++i)
                        for (int j = 0; j <= 2 * g.cx; ++j) {
                            const int px = x0 - g.cx + j, py = y0 - g.cy + i;
                            if (px < 0 || px >= W - g.bw - 1 || py < 0 || py >= H - g.bh - 1)
                                continue;
                            const float d =
                                PlainCost(a, b, nullptr, px, py, x0, y0, g.bw, g.bh, threshold);
                            ASSERT_EQ(f.GetBlockDiff(px, py, x0, y0), d);
                            if (d < best) {
                                best = d;
                                bestMv = CPoint(px - x0, py - y0);
                            }
                        }
                    EXPECT_EQ(mv, bestMv) << g.bw << " x " << g.bh << " block " << c << ", " << r;
                    // Confidence is 1 / (cost + 1): 1 for an exact match, 0.1 for a cost of 9, and
                    // 0 when no candidate came below the threshold.
                    EXPECT_EQ(conf, bestMv == kNone ? 0.0f : 1.0f / (best + 1.0f));
                }
        }
    }
}

// Each block size runs four times, two kernel sets by two thread counts. The scores must be equal
// to the last bit, so the float sums may not depend on how the work is divided.
TEST(BMA, SameResultWithEitherKernelsAndAnyThreads) {
    Pair p = ShiftedPair(200, 150, -6, 4, 71);
    for (CSize block : {CSize(8, 8), CSize(12, 6), CSize(7, 9)}) {
        std::vector<std::pair<CPoint, float>> results;
        for (bool baseline : {true, false})
            for (int threads : {1, 8}) {
                pxtest::BaselineKernels kernels(baseline);
                pxtest::ThreadCount t(threads);
                pxtest::SmallChunks split;
                CPxFSBMA f;
                f.GetInfo().Set(block, CSize(10, 10), 1, 0.3f, 480, BMA_BLOCK_FILTER_NONE, 48.0f);
                ASSERT_EQ(f.SetImage(&p.first, &p.second, CPoint(0, 0), nullptr), 1);
                results.push_back({f.Process(), f.GetScore()});
            }
        for (const auto& r : results) {
            EXPECT_EQ(r.first, CPoint(-6, 4)) << block.cx << " x " << block.cy;
            EXPECT_EQ(r.second, results[0].second) << block.cx << " x " << block.cy;
        }
    }
}

// --- Mask ------------------------------------------------------------------------------------

TEST(BMA, MaskedCandidateCostsTheThreshold) {
    Pair p = ShiftedPair(64, 48, 3, 2, 81);
    CPxBImage mask;
    mask.Create(64, 48);
    mask.SetAll(255);
    // Block (1, 1) starts at (8, 8), so its match starts at (11, 10). This single zero removes
    // that candidate only; the neighbour at (12, 10) covers many of the same pixels and keeps its
    // real cost.
    mask.SetAt(8 + 3, 8 + 2, 0);  // the true match of block (1, 1)
    CPxFSBMA f;
    f.GetInfo().m_SearchRange = CSize(4, 4);
    ASSERT_EQ(f.SetImage(&p.first, &p.second, CPoint(0, 0), &mask), 1);
    EXPECT_EQ(f.GetBlockDiff(11, 10, 8, 8), f.GetInfo().m_fMatchThreshold);
    EXPECT_LT(f.GetBlockDiff(12, 10, 8, 8), f.GetInfo().m_fMatchThreshold);
    // The threshold is read at each call, so the change works without another SetImage. The masked
    // candidate now costs 1000 as well, which is not below the threshold, so it still cannot win.
    f.GetInfo().m_fMatchThreshold = 1000.0f;  // every unmasked candidate is a hit
    CPoint mv;
    EXPECT_GT(f.GetBlockMV(mv, 1, 1), 0.0f);
    EXPECT_NE(mv, CPoint(3, 2));
    EXPECT_EQ(f.GetBlockDiff(11, 10, 8, 8), 1000.0f);
    // Outside the images: the threshold, not a read.
    EXPECT_EQ(f.GetBlockDiff(60, 10, 8, 8), 1000.0f);
    EXPECT_EQ(f.GetBlockDiff(-1, 10, 8, 8), 1000.0f);
    // 8 into 64 gives columns 0 to 6, so column 7 is no block: confidence 0, and mv is set to
    // kNone instead of keeping the value from the earlier call.
    EXPECT_EQ(f.GetBlockMV(mv, 7, 0), 0.0f);
    EXPECT_EQ(mv, kNone);
}

// Without a mask from the caller, the manager's own mask has the size of the images and is 255
// throughout, which excludes no candidate.
TEST(BMA, ManagerOwnMaskIsAll255) {
    CPxBImage a = Noise(40, 30, 91), b = Noise(40, 30, 92);
    CPxBMAManager manager;
    manager.LoadDefault();
    ASSERT_EQ(manager.SetImage(&a, &b, nullptr), 1);
    const CPxBImage& own = manager.GetOwnMask();
    ASSERT_EQ(own.GetSize(), CSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(own.GetAt(x, y), 255) << x << ", " << y;
}

// --- Brightness equalisation -------------------------------------------------------------------

TEST(BMA, BrightnessEqualisationChangesTheCallersImages) {
    // Two-valued images (columns x < split take the first value) with means m1, m2: d =
    // trunc(|m1 - m2|).
    const struct {
        // With split 4 the mean is that of the two values: 210 and 80 give d = 130, so 200 becomes
        // 70 and 220 becomes 90. Means 20 and 122.5 give 102, not 103. With split 1 the second
        // mean is 250 / 8 = 31.25, so d = 68 and 250 + 68 stops at 255.
        int split;
        int first[2], second[2];  // pixel values
        int firstAfter[2], secondAfter[2];
        const char* what;
    } cases[] = {
        {4, {200, 220}, {150, 10}, {70, 90}, {150, 10}, "first brighter, above 128: darkened"},
        {4, {10, 250}, {60, 0}, {0, 150}, {60, 0}, "darkened with a floor of 0 (m1 130, d 100)"},
        {4, {100, 120}, {40, 60}, {100, 120}, {100, 120}, "first brighter, below 128: second lifted"},
        {4, {100, 120}, {250, 250}, {100, 120}, {110, 110}, "second brighter, above 128: darkened"},
        {4, {10, 30}, {120, 125}, {112, 132}, {120, 125}, "second brighter, below 128: first lifted"},
        {4, {250, 10}, {251, 9}, {250, 10}, {251, 9}, "equal means: unchanged"},
        {1, {100, 100}, {250, 0}, {100, 100}, {255, 68}, "lifted with a ceiling of 255 (d 68)"},
    };
    for (const auto& c : cases) {
        CPxBImage a, b;
        a.Create(8, 8);
        b.Create(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                a.SetAt(x, y, BYTE(c.first[x < c.split ? 0 : 1]));
                b.SetAt(x, y, BYTE(c.second[x < c.split ? 0 : 1]));
            }
        CPxBMAManager manager;
        manager.GetInfo().m_bAdjustBrightness = 1;
        // The manager accepts images too small for any block, which CPxFSBMA::SetImage would
        // refuse; the failure shows only in Process.
        ASSERT_EQ(manager.SetImage(&a, &b, nullptr), 1);
        // 8 x 8 has no block: only the equalisation has an effect, and the match fails.
        EXPECT_EQ(manager.Process(0), kNone);
        // Columns 0 and 4 lie on different sides of the split for both split values, 4 and 1.
        for (int half = 0; half < 2; ++half) {
            EXPECT_EQ(a.GetAt(half * 4, 3), c.firstAfter[half]) << c.what;
            EXPECT_EQ(b.GetAt(half * 4, 3), c.secondAfter[half]) << c.what;
        }
    }
}

TEST(BMA, EqualisedFramesStillMatch) {
    // The second frame 30 grey levels darker (scene values in 40 .. 200, so nothing clips).
    Pair p = ShiftedPair(128, 96, 4, -2, 101);
    // Both lines scale by the same integer division, so equal scene values end up exactly 30
    // apart: 100 becomes 102 in the first and 72 in the second.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            p.first.SetAt(x, y, BYTE(40 + p.first.GetAt(x, y) * 160 / 255));
            p.second.SetAt(x, y, BYTE(10 + p.second.GetAt(x, y) * 160 / 255));
        }
    CPxBMAManager manager;
    manager.GetInfo().m_SearchRange = CSize(6, 6);
    manager.GetInfo().m_bAdjustBrightness = 1;
    ASSERT_EQ(manager.SetImage(&p.first, &p.second, nullptr), 1);
    EXPECT_EQ(manager.Process(0), CPoint(4, -2));
}

// --- Copies ----------------------------------------------------------------------------------

TEST(BMA, CopyOwnsItsVotes) {
    Pair p = ShiftedPair(96, 80, 2, 3, 111);
    CPxFSBMA f;
    f.GetInfo().m_SearchRange = CSize(5, 5);
    ASSERT_EQ(f.SetImage(&p.first, &p.second, CPoint(0, 0), nullptr), 1);
    // The copy is made after SetImage and takes over the bound images, so it can search without a
    // SetImage of its own. The pair must outlive both matchers.
    CPxFSBMA copy(f);
    EXPECT_EQ(f.Process(), CPoint(2, 3));
    // The copy's votes were not touched by f's search: it finds the same from a clean start.
    EXPECT_EQ(copy.Process(), CPoint(2, 3));
    EXPECT_EQ(copy.GetScore(), f.GetScore());
    CPxFSBMA assigned;
    // Assignment carries the result along: assigned has never searched, yet it reports copy's
    // displacement.
    assigned = copy;
    EXPECT_EQ(assigned.GetResult(), CPoint(2, 3));
}

// --- pxv match -------------------------------------------------------------------------------

class PxvMatch : public pxtest::PxvRunner {};

TEST_F(PxvMatch, PrintsTheShiftAndDrawsTheBlocks) {
    Pair p = ShiftedPair(128, 96, 5, -3, 121);
    ASSERT_EQ(p.first.SaveDIB(path("a.bmp").c_str()), 1);
    ASSERT_EQ(p.second.SaveDIB(path("b.bmp").c_str()), 1);
    // Both modes must print the same shift. The second pass writes over the first one's
    // blocks.bmp.
    for (const char* levels : {"", " --two-level"}) {
        ASSERT_EQ(run("match " + q("a.bmp") + " " + q("b.bmp") + " --range 8" + levels +
                      " --out " + q("blocks.bmp")),
                  0)
            << m_err;
        // The newline in the searched text makes sure that the number ends there: "shift 5 -30"
        // would not pass.
        EXPECT_NE(m_out.find("shift 5 -3\n"), std::string::npos) << m_out;
        EXPECT_NE(m_out.find("\nblocks "), std::string::npos) << m_out;
        CPxImage drawn;
        ASSERT_EQ(drawn.LoadDIB(path("blocks.bmp").c_str()), 1);
        EXPECT_EQ(drawn.GetSize(), CSize(128, 96));
        EXPECT_EQ(drawn.GetColorModel(), PXCM_RGB24);
    }

    CPxBImage small = Noise(64, 48, 3);
    ASSERT_EQ(small.SaveDIB(path("small.bmp").c_str()), 1);
    // Exit code 1 is for readable images that cannot be matched. A block size of 0 or a missing
    // second file name is a usage error with code 2.
    EXPECT_EQ(run("match " + q("a.bmp") + " " + q("small.bmp")), 1);
    EXPECT_NE(m_err.find("differ in size"), std::string::npos) << m_err;
    EXPECT_EQ(run("match " + q("a.bmp") + " " + q("b.bmp") + " --block 0"), 2);
    EXPECT_EQ(run("match " + q("a.bmp")), 2);
}
