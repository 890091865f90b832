// CPxHoughTransform::HoughTransform: weighted voting into the (theta, rho) accumulator.
//
// Every pixel of the bound source's area of interest with a value v > 0 votes with X = x + 1
// and Y = (H - 1) - row: for every theta row k, t = (X cos_k + Y sin_k) scale + floor(B / 2) in
// double precision, and the cell (k, trunc t) gains v when 0 <= t < B.
//
// How it is computed (same counts as the plain per-pixel loop, which the tests keep):
//   - The voters are gathered once, X and Y converted to double once per pixel, in blocks of
//     kBlock voters with their bounding box and, when all share it, their common weight.
//   - The theta rows are split over the worker pool; a worker takes each block in turn and
//     votes it into every row of its share, so the block stays in the first-level cache and
//     each accumulator row is written by one worker only. Integer sums do not depend on the
//     order of the additions, so any split gives the same counts.
//   - For one row and one block the indices are computed in a vector loop, then scattered.
//     Because rounding is monotonic, t of every voter lies between the t of the box's corners:
//     when those lie inside [0, B) the range test is left out.
//   - The voters are gathered in bands of rows on the worker pool, and dense images are voted
//     in batches of rows, so memory stays bounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PXV_SIMD_PORTABLE)
#define PX_HAVE_AVX2_HOUGH 1
#else
#define PX_HAVE_AVX2_HOUGH 0
#endif

#if defined(__GNUC__)
#define PX_HOUGH_INLINE inline __attribute__((always_inline))
#else
#define PX_HOUGH_INLINE inline
#endif

namespace {

constexpr int kBlock = 1024;

struct VoteBlock {
    int begin = 0;
    int count = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    uint32_t weight = 0;  // the weight every voter of the block has, or 0 when they differ
};

struct Voters {
    std::vector<double> x, y;
    std::vector<uint32_t> w;
    std::vector<VoteBlock> blocks;

    size_t size() const { return w.size(); }
    void clear() {
        x.clear();
        y.clear();
        w.clear();
        blocks.clear();
    }
    void add(double vx, double vy, uint32_t v) {
        if (blocks.empty() || blocks.back().count == kBlock) {
            VoteBlock b;
            b.begin = static_cast<int>(w.size());
            b.xMin = b.xMax = vx;
            b.yMin = b.yMax = vy;
            b.weight = v;
            blocks.push_back(b);
        }
        VoteBlock& b = blocks.back();
        b.xMin = std::min(b.xMin, vx);
        b.xMax = std::max(b.xMax, vx);
        b.yMin = std::min(b.yMin, vy);
        b.yMax = std::max(b.yMax, vy);
        if (b.weight != v) b.weight = 0;
        ++b.count;
        x.push_back(vx);
        y.push_back(vy);
        w.push_back(v);
    }
};

struct VoteGeometry {
    const double* cos;
    const double* sin;
    double scale;
    double half;  // floor(B / 2)
    int bins;     // B
};

PX_HOUGH_INLINE double rhoBin(double x, double y, double c, double s, const VoteGeometry& g) {
    return (x * c + y * s) * g.scale + g.half;
}

// True when every voter of the block lands inside [0, B) in the row (c, s).
PX_HOUGH_INLINE bool blockInRange(const VoteBlock& b, double c, double s, const VoteGeometry& g) {
    const double xs[2] = {c >= 0 ? b.xMin : b.xMax, c >= 0 ? b.xMax : b.xMin};
    const double ys[2] = {s >= 0 ? b.yMin : b.yMax, s >= 0 ? b.yMax : b.yMin};
    return rhoBin(xs[0], ys[0], c, s, g) >= 0.0 && rhoBin(xs[1], ys[1], c, s, g) < g.bins;
}

// add(i) for every i < n in four streams from far apart in the block: neighbouring voters
// often hit the same cell, and interleaving keeps those read-add-write chains from following
// each other.
template <class Add>
PX_HOUGH_INLINE void scatterInterleaved(int n, Add add) {
    const int q = n / 4;
    for (int i = 0; i < q; ++i) {
        add(i);
        add(i + q);
        add(i + 2 * q);
        add(i + 3 * q);
    }
    for (int i = 4 * q; i < n; ++i) add(i);
}

// One row of one block: the indices, then the additions (-1 marks a voter outside [0, B)).
PX_HOUGH_INLINE void voteRowBlock(uint32_t* row, const Voters& voters, const VoteBlock& b, double c,
                                  double s, const VoteGeometry& g) {
    alignas(32) int32_t idx[kBlock];
    const double* vx = voters.x.data() + b.begin;
    const double* vy = voters.y.data() + b.begin;
    const uint32_t* vw = voters.w.data() + b.begin;
    const int n = b.count;
    const bool inRange = blockInRange(b, c, s, g);
    if (inRange) {
        for (int i = 0; i < n; ++i) idx[i] = static_cast<int32_t>(rhoBin(vx[i], vy[i], c, s, g));
    } else {
        const double bins = g.bins;
        for (int i = 0; i < n; ++i) {
            const double t = rhoBin(vx[i], vy[i], c, s, g);
            idx[i] = static_cast<int32_t>(t >= 0.0 && t < bins ? t : -1.0);
        }
    }
    if (b.weight != 0 && inRange) {
        const uint32_t v = b.weight;
        scatterInterleaved(n, [&](int i) { row[idx[i]] += v; });
    } else if (inRange) {
        scatterInterleaved(n, [&](int i) { row[idx[i]] += vw[i]; });
    } else {
        scatterInterleaved(n, [&](int i) {
            if (idx[i] >= 0) row[idx[i]] += vw[i];
        });
    }
}

// The voters of one batch, gathered band by band (one list per band of rows).
using VoterBands = std::vector<Voters>;

PX_HOUGH_INLINE void voteRowsImpl(CPxDWImage& acc, const VoterBands& bands, const VoteGeometry& g,
                                  int k0, int k1) {
    for (const Voters& voters : bands) {
        for (const VoteBlock& b : voters.blocks) {
            for (int k = k0; k < k1; ++k) {
                uint32_t* row = reinterpret_cast<uint32_t*>(acc.GetLineData(k));
                voteRowBlock(row, voters, b, g.cos[k], g.sin[k], g);
            }
        }
    }
}

void voteRows(CPxDWImage& acc, const VoterBands& bands, const VoteGeometry& g, int k0, int k1) {
    voteRowsImpl(acc, bands, g, k0, k1);
}

#if PX_HAVE_AVX2_HOUGH
// The same code compiled for AVX2: four index computations per instruction. No FMA is enabled,
// so every product and sum is rounded as in the baseline version.
__attribute__((target("avx2"))) void voteRowsAvx2(CPxDWImage& acc, const VoterBands& bands,
                                                  const VoteGeometry& g, int k0, int k1) {
    voteRowsImpl(acc, bands, g, k0, k1);
}
#endif

void voteAll(CPxDWImage& acc, const VoterBands& bands, const VoteGeometry& g, bool avx2) {
    int64_t work = 0;
    for (const Voters& v : bands) work += static_cast<int64_t>(v.size());
    if (work == 0) return;
    px::ParallelRows(0, acc.Height(), work, [&](int k0, int k1) {
#if PX_HAVE_AVX2_HOUGH
        if (avx2) return voteRowsAvx2(acc, bands, g, k0, k1);
#endif
        voteRows(acc, bands, g, k0, k1);
    });
}

// The voters of one span of a row. Zero bytes are skipped eight at a time; in a word that is
// not zero, the non-zero bytes are found from a mask with the top bit of each such byte set.
void gatherSpan(Voters& voters, const BYTE* row, int x0, int x1, double y) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word == 0) continue;
        uint64_t nonZero = (((word & kLow7) + kLow7) | word) & kHigh;
        while (nonZero) {
            const int i = x + (__builtin_ctzll(nonZero) >> 3);
            voters.add(i + 1.0, y, row[i]);
            nonZero &= nonZero - 1;
        }
    }
    for (; x < x1; ++x) {
        if (row[x]) voters.add(x + 1.0, y, row[x]);
    }
}

// Rows gathered per band, and pixels of the area's bounding box per batch (bounding the voter
// lists of dense images to some 40 MB).
constexpr int kBandRows = 16;
constexpr int64_t kBatchPixels = int64_t(1) << 21;

}  // namespace

int CPxHoughTransform::HoughTransform(CPxDWImage* acc, CPxBImage* src) {
    CPxDWImage* bound = GetAccumulator();
    const CPxImage* source = GetSrcImage();
    if (!bound || !source || !source->CheckCreated()) return 0;
    if (!acc) acc = bound;
    const CPxImage& used = src ? static_cast<const CPxImage&>(*src) : *source;
    if (acc->Width() != bound->Width() || acc->Height() != bound->Height() ||
        acc->GetByteCount() != 4 || used.Width() != source->Width() ||
        used.Height() != source->Height() || used.GetBitCount() != 8) {
        return 0;
    }
    return voteInto(*acc, used);
}

// The area is gathered and voted batch by batch; within a batch the bands of rows are gathered
// on the worker pool, each into its own list.
int CPxHoughTransform::voteInto(CPxDWImage& acc, const CPxImage& src) {
    ComputeSINCOS();
    const VoteGeometry g{m_pCos.get(), m_pSin.get(), m_dRhoScale,
                         static_cast<double>(acc.Width() / 2), acc.Width()};
    const bool avx2 = px::UseAvx2();
    const px::AOISpans spans = px::AOISpans::FromInfo(GetSrcImage()->GetImageInfo());
    const CRect& box = spans.Bounds();
    const int width = std::max<int>(box.Width(), 1);
    const int h = src.Height();
    const int64_t batchBands = std::max<int64_t>(1, kBatchPixels / (int64_t(width) * kBandRows));
    const int batchRows = static_cast<int>(std::min<int64_t>(batchBands * kBandRows, INT32_MAX / 2));
    VoterBands bands;
    for (int top = box.top; top < box.bottom; top += batchRows) {
        const int bottom = static_cast<int>(std::min<int64_t>(box.bottom, int64_t(top) + batchRows));
        const int count = (bottom - top + kBandRows - 1) / kBandRows;
        bands.resize(static_cast<size_t>(count));
        px::ParallelRows(0, count, int64_t(kBandRows) * width, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                Voters& voters = bands[static_cast<size_t>(b)];
                voters.clear();
                const int end = std::min(bottom, top + (b + 1) * kBandRows);
                for (int row = top + b * kBandRows; row < end; ++row) {
                    const BYTE* line = src.GetLineData(row);
                    const double y = static_cast<double>(h - 1) - row;
                    spans.ForEachSpan(row, [&](int x0, int x1) { gatherSpan(voters, line, x0, x1, y); });
                }
            }
        });
        voteAll(acc, bands, g, avx2);
    }
    m_bTransformed = 1;
    return 1;
}
