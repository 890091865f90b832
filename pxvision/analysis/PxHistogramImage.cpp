// CPxHistogram: counting the pixels of an image.
//
// The counts are the hot path (a 4096 x 4096 image is 16 M increments). Consecutive pixels of
// an image often share a value, and incrementing one counter twice in a row stalls on the
// store of the first increment; spreading neighbouring pixels over four sub-histograms that are
// summed at the end keeps the loop at memory speed. The area of interest is visited as the
// rectangles of its region: each rectangle row is one span of the mask, counted without a test
// per pixel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"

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

// Counts the pixels of `rects` (inside the image, not overlapping) into `counts` (bins values).
void countImage(const CPxImage& image, const std::vector<CRect>& rects, int bins, int* counts) {
    const int step = image.GetByteCount();
    if (step <= 0 || !image.CheckCreated()) return;
    const bool words = bins == 65536;
    const int tables = words ? 2 : kSubTables;
    std::vector<uint32_t> t(static_cast<size_t>(tables) * static_cast<size_t>(bins), 0);
    for (const CRect& r : rects) {
        const int n = r.right - r.left;
        if (n <= 0) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            const BYTE* p = image.GetLineData(y) + static_cast<ptrdiff_t>(r.left) * step;
            if (words) {
                countWords(t.data(), p, n, step);
            } else {
                countBytes(t.data(), p, n, step);
            }
        }
    }
    for (int b = 0; b < bins; ++b) {
        uint64_t sum = 0;
        for (int k = 0; k < tables; ++k) sum += t[static_cast<size_t>(k) * bins + b];
        counts[b] = sum > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(sum);
    }
}

int binsFor(const CPxImage& image) { return image.GetBitCount() == 16 ? 65536 : 256; }

CRect clipToImage(const CRect& r, const CPxImage& image) {
    return CRect(std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
                 std::min<LONG>(r.right, image.Width()), std::min<LONG>(r.bottom, image.Height()));
}

}  // namespace

int CPxHistogram::SetImage(CPxImage& image) {
    const int bins = binsFor(image);
    std::vector<CRect> rects;
    if (image.CheckCreated()) {
        const CPxImageInfo& info = image.GetImageInfo();
        if (!info.CheckAOI()) {
            rects.push_back(image.GetRect());
        } else {
            // The region's rectangles are the mask's runs: disjoint, and together exactly the
            // pixels the AOI mask marks inside the image.
            for (const RECT& r : info.GetAOIRgn()->GetRects()) {
                rects.push_back(clipToImage(CRect(r.left, r.top, r.right, r.bottom), image));
            }
        }
    }
    allocateCounts(bins);
    m_bCircular = 0;
    countImage(image, rects, bins, m_pCurve[PXHT_HISTOGRAM].get());
    return 1;
}

int CPxHistogram::SetImage(CPxImage& image, CRect& rect) {
    const int bins = binsFor(image);
    std::vector<CRect> rects;
    if (image.CheckCreated()) rects.push_back(clipToImage(rect, image));
    allocateCounts(bins);
    m_bCircular = 0;
    countImage(image, rects, bins, m_pCurve[PXHT_HISTOGRAM].get());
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
