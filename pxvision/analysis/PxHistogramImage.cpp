// CPxHistogram: counting the pixels of an image.
//
// The counts are the hot path (a 4096 x 4096 image is 16 M increments). Consecutive pixels of
// an image often share a value, and incrementing one counter twice in a row stalls on the
// store of the first increment; spreading neighbouring pixels over four sub-histograms that are
// summed at the end keeps a core at its limit of one counter update per cycle or so, and large
// areas are shared out to the worker pool (px::ParallelRows) to count at memory speed. The area of
// interest is visited as its spans (px::AOISpans, straight from the region's rectangles), each
// counted without a test per pixel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxParallel.h"

namespace {

constexpr int kSubTables = 4;

// One span of `n` pixels `step` bytes apart, counting the first byte of each.
void countBytes(uint32_t* t, const BYTE* p, int n, int step) {
    uint32_t* t0 = t;
    uint32_t* t1 = t + 256;
    uint32_t* t2 = t + 512;
    uint32_t* t3 = t + 768;
    int i = 0;
    if (step == 1) {
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            ++t0[w & 255];
            ++t1[(w >> 8) & 255];
            ++t2[(w >> 16) & 255];
            ++t3[(w >> 24) & 255];
            ++t0[(w >> 32) & 255];
            ++t1[(w >> 40) & 255];
            ++t2[(w >> 48) & 255];
            ++t3[w >> 56];
        }
        for (; i < n; ++i) ++t0[p[i]];
        return;
    }
    const ptrdiff_t s = step;
    for (; i + 4 <= n; i += 4) {
        const BYTE* q = p + i * s;
        ++t0[q[0]];
        ++t1[q[s]];
        ++t2[q[2 * s]];
        ++t3[q[3 * s]];
    }
    for (; i < n; ++i) ++t0[p[i * s]];
}

// The same for the 16-bit sample at the start of each pixel (two sub-histograms: four would
// not fit the cache next to the image rows).
void countWords(uint32_t* t, const BYTE* p, int n, int step) {
    uint32_t* t0 = t;
    uint32_t* t1 = t + 65536;
    const ptrdiff_t s = step;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        uint16_t a, b;
        std::memcpy(&a, p + i * s, 2);
        std::memcpy(&b, p + (i + 1) * s, 2);
        ++t0[a];
        ++t1[b];
    }
    if (i < n) {
        uint16_t a;
        std::memcpy(&a, p + i * s, 2);
        ++t0[a];
    }
}

struct RowSpan {
    const BYTE* p;  // first pixel
    int n;          // pixels
};

// Areas of at least two shares are counted in shares on the shared worker pool, each share
// into its own sub-histograms over a contiguous run of the rows: a single core cannot reach
// memory speed, since every pixel costs a load and a store of a counter. The counts are sums of
// integers, the same however the rows are shared out.
constexpr LONGLONG kPixelsPerShare = LONGLONG(1) << 18;

void countSpans(const RowSpan* s, size_t count, int step, bool words, uint32_t* t) {
    for (size_t i = 0; i < count; ++i) {
        if (words) {
            countWords(t, s[i].p, s[i].n, step);
        } else {
            countBytes(t, s[i].p, s[i].n, step);
        }
    }
}

// Counts the pixels of the area `aoi` (inside the image) into `counts` (bins values).
void countImage(const CPxImage& image, const px::AOISpans& aoi, int bins, int* counts) {
    const int step = image.GetByteCount();
    if (step <= 0 || !image.CheckCreated()) return;
    std::vector<RowSpan> spans;
    LONGLONG total = 0;
    const CRect& bounds = aoi.Bounds();
    // Last row first: rows are stored bottom-up, so the spans are counted in ascending memory.
    for (int y = bounds.bottom - 1; y >= bounds.top; --y) {
        const BYTE* row = image.GetLineData(y);
        aoi.ForEachSpan(y, [&](int x0, int x1) {
            spans.push_back({row + static_cast<ptrdiff_t>(x0) * step, x1 - x0});
            total += x1 - x0;
        });
    }

    const bool words = bins == 65536;
    const size_t tableSize =
        static_cast<size_t>(words ? 2 : kSubTables) * static_cast<size_t>(bins);
    const int threads = px::detail::InParallelChunk() ? 1 : px::GetThreadCount();
    const unsigned shares = static_cast<unsigned>(
        std::max<LONGLONG>(1, std::min<LONGLONG>(threads, total / kPixelsPerShare)));

    // Contiguous shares of the spans with about equal pixel counts.
    std::vector<size_t> cut(shares + 1, spans.size());
    cut[0] = 0;
    {
        LONGLONG acc = 0;
        unsigned k = 1;
        for (size_t i = 0; i < spans.size() && k < shares; ++i) {
            acc += spans[i].n;
            if (acc * shares >= total * k) cut[k++] = i + 1;
        }
    }
    // Each share's tables on lines of their own: with a binary image one share's last counter
    // and the next share's first are the two busiest, and a shared line would bounce between
    // the cores on every increment.
    px::PerChunkTables<uint32_t> tables(shares, tableSize, 0);
    // Every index is a whole share.
    px::ParallelRows(0, static_cast<int>(shares), [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) {
            countSpans(spans.data() + cut[k], cut[k + 1] - cut[k], step, words,
                       tables[static_cast<size_t>(k)]);
        }
    });

    const size_t perShare = tableSize / static_cast<size_t>(bins);
    for (int b = 0; b < bins; ++b) {
        uint64_t sum = 0;
        for (unsigned k = 0; k < shares; ++k) {
            const uint32_t* t = tables[k];
            for (size_t j = 0; j < perShare; ++j) sum += t[j * static_cast<size_t>(bins) + b];
        }
        counts[b] = sum > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(sum);
    }
}

int binsFor(const CPxImage& image) {
    return image.GetBitCount() == 16 ? 65536 : 256;
}

}  // namespace

int CPxHistogram::SetImage(CPxImage& image) {
    const int bins = binsFor(image);
    allocateCounts(bins);
    m_bCircular = 0;
    // The image's area from its region: the region's rectangles are the spans counted.
    countImage(image, px::AOISpans::FromInfo(image.GetImageInfo()), bins,
               m_pCurve[PXHT_HISTOGRAM].get());
    return 1;
}

int CPxHistogram::SetImage(CPxImage& image, CRect& rect) {
    const int bins = binsFor(image);
    allocateCounts(bins);
    m_bCircular = 0;
    if (image.CheckCreated()) {
        CRect inside(rect);
        inside &= image.GetRect();
        countImage(image, px::AOISpans::FromRect(inside), bins, m_pCurve[PXHT_HISTOGRAM].get());
    }
    return 1;
}

int CPxHistogram::FindBestBinPos(CPxImage& image) {
    SetImage(image);
    return FindBestBinPos();
}

int CPxHistogram::FindLocalBestBinPos(CPxImage& image, CRect& rect, int low, int high) {
    SetImage(image, rect);
    const int best = FindBestBinPos();
    if (best < 0) return -1;
    m_nBestBin = std::min(std::max(best, low), high);
    return m_nBestBin;
}
