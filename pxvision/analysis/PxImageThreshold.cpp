// CPxImageThreshold: band and automatic tiled thresholds (see PxImageThreshold.h).
//
// The band threshold and the masked copy walk the area of interest by its spans (the region's
// runs), so the cost follows the area; the tiled threshold writes whole tiles, as its
// definition says, and takes each tile's best bin from that tile's own histogram.
#include "pxvision/analysis/PxImageThreshold.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxParallel.h"

CPxImageThreshold::CPxImageThreshold() {
    OnConstructed();
}

CPxImageThreshold::CPxImageThreshold(CPxImage* image) {
    OnConstructed();
    SetImage(image);
}

CPxImageThreshold::CPxImageThreshold(const CPxImageThreshold& other) {
    OnConstructed();
    *this = other;
}

CPxImageThreshold& CPxImageThreshold::operator=(const CPxImageThreshold& other) {
    if (this == &other) return *this;
    Clean();
    m_pSource = other.m_pSource;
    if (other.m_bOwnGray && other.m_pGray) {
        // A grey image of its own: each object frees only what it made.
        m_pGray = new CPxImage(*other.m_pGray);
        m_bOwnGray = 1;
    } else {
        m_pGray = other.m_pGray;
    }
    m_AOIRect = other.m_AOIRect;
    if (other.m_AOIMask.CheckCreated()) {
        m_AOIMask.Create(other.m_AOIMask);
    } else {
        m_AOIMask.Destroy();
    }
    m_spans = other.m_spans;
    m_nWhiteCount = other.m_nWhiteCount;
    return *this;
}

CPxImageThreshold::~CPxImageThreshold() {
    Clean();
}

void CPxImageThreshold::OnConstructed() {
    m_pSource = nullptr;
    m_pGray = nullptr;
    m_AOIRect = CRect(0, 0, 0, 0);
    m_bOwnGray = 0;
    m_nWhiteCount = 0;
}

void CPxImageThreshold::Clean() {
    if (m_bOwnGray) delete m_pGray;
    m_pGray = nullptr;
    m_bOwnGray = 0;
}

int CPxImageThreshold::CreateGrayImage() {
    CPxImage* grey = new CPxImage;
    if (!CPxImageUtil::ChangeCM(*grey, PXCM_GRAY8, *m_pSource)) {
        delete grey;
        return 0;
    }
    grey->SetImageInfo(m_pSource->GetImageInfo());
    m_pGray = grey;
    m_bOwnGray = 1;
    return 1;
}

int CPxImageThreshold::SetImage(CPxImage* image) {
    Clean();
    m_pSource = image;
    m_nWhiteCount = 0;
    m_AOIRect = CRect(0, 0, 0, 0);
    m_AOIMask.Destroy();
    m_spans = px::AOISpans();
    if (!image) return 1;
    if (image->GetColorModel() == PXCM_GRAY8) {
        m_pGray = image;
    } else if (!CreateGrayImage()) {
        m_pSource = nullptr;
        return 0;
    }
    image->GetAOIInfo(m_AOIRect, m_AOIMask);
    m_spans = px::AOISpans::FromInfo(image->GetImageInfo());
    return 1;
}

int CPxImageThreshold::prepareBinary(CPxBImage& dst, bool withArea) const {
    if (!dst.CheckCreated()) {
        dst.Create(m_pGray->Width(), m_pGray->Height(), 1);
        if (withArea) dst.SetImageInfo(m_pGray->GetImageInfo());
        return 1;
    }
    return dst.GetBitCount() == 8 && dst.Width() >= m_pGray->Width() &&
           dst.Height() >= m_pGray->Height();
}

namespace {

// One span of the band threshold: 255 where lo <= g <= hi, else 0 (kClear) or unchanged;
// returns the number of band pixels. The band test is one unsigned compare, g - lo <= hi - lo
// (as min(t, width) == t), done 16 or 32 pixels at a time; the count adds the low bits of the
// results by sums of absolute differences.
template <bool kClear>
int64_t BandTail(const uint8_t* g, uint8_t* d, int x, int x1, uint8_t base, uint8_t width) {
    int64_t n = 0;
    for (; x < x1; ++x) {
        const uint8_t in = uint8_t(g[x] - base) <= width ? 255 : 0;
        d[x] = kClear ? in : uint8_t(d[x] | in);
        n += in & 1;
    }
    return n;
}

#if defined(__x86_64__)
template <bool kClear>
__attribute__((target("avx2"))) int64_t BandSpanAvx2(const uint8_t* g, uint8_t* d, int x,
                                                     int x1, uint8_t base, uint8_t width) {
    const __m256i vBase = _mm256_set1_epi8(char(base)), vWidth = _mm256_set1_epi8(char(width));
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
    __m256i sums = zero;
    for (; x + 32 <= x1; x += 32) {
        const __m256i t =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + x)), vBase);
        const __m256i in = _mm256_cmpeq_epi8(_mm256_min_epu8(t, vWidth), t);
        __m256i out = in;
        if (!kClear)
            out = _mm256_or_si256(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_and_si256(in, one), zero));
    }
    int64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sums);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + BandTail<kClear>(g, d, x, x1, base, width);
}
#endif

template <bool kClear>
int64_t BandSpan(const uint8_t* g, uint8_t* d, int x0, int x1, int lo, int hi, bool avx2) {
    const uint8_t base = uint8_t(lo), width = uint8_t(hi - lo);
#if defined(__x86_64__)
    if (avx2) return BandSpanAvx2<kClear>(g, d, x0, x1, base, width);
#endif
    (void)avx2;
    int64_t n = 0;
    int x = x0;
#if defined(__SSE2__)
    const __m128i vBase = _mm_set1_epi8(char(base)), vWidth = _mm_set1_epi8(char(width));
    const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; x + 16 <= x1; x += 16) {
        const __m128i t = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)), vBase);
        const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(t, vWidth), t);
        __m128i out = in;
        if (!kClear) out = _mm_or_si128(in, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(in, one), zero));
    }
    n += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
#endif
    return n + BandTail<kClear>(g, d, x, x1, base, width);
}

}  // namespace

int CPxImageThreshold::GetBinaryImage(CPxBImage& dst, int low, int high, int clearOutside) {
    if (!m_pGray || !prepareBinary(dst, true)) return 0;
    // Grey values lie in 0..255, so the band is its part inside that range.
    const int lo = std::max(low, 0), hi = std::min(high, 255);
    const CRect& b = m_spans.Bounds();
    // Rows are independent; each chunk adds its count once, and integer sums do not depend on
    // the order, so the result is the same on any number of threads.
    std::atomic<int64_t> white{0};
    const bool avx2 = px::UseAvx2();
    px::ParallelRows(b.top, b.bottom, int64_t(b.right - b.left), [&](int y0, int y1) {
        int64_t n = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* g = m_pGray->Get2DData()[y];
            uint8_t* d = dst.Get2DData()[y];
            m_spans.ForEachSpan(y, [&](int x0, int x1) {
                if (lo > hi) {
                    if (clearOutside) std::memset(d + x0, 0, size_t(x1 - x0));
                } else {
                    n += clearOutside ? BandSpan<true>(g, d, x0, x1, lo, hi, avx2)
                                      : BandSpan<false>(g, d, x0, x1, lo, hi, avx2);
                }
            });
        }
        white += n;
    });
    m_nWhiteCount = int(std::min<int64_t>(white.load(), INT32_MAX));
    return 1;
}

namespace {

// The tile cuts from..to in parts: from + floor(i / parts * (to - from)), i = 0 .. parts.
std::vector<int> TileCuts(int from, int to, int parts) {
    std::vector<int> cuts(size_t(parts) + 1);
    for (int i = 0; i <= parts; ++i)
        cuts[size_t(i)] = from + int(double(i) / parts * double(to - from));
    return cuts;
}

}  // namespace

int CPxImageThreshold::GetPartialBinaryImage(CPxBImage& dst, int parts) {
    if (!m_pGray || parts < 1 || !prepareBinary(dst, false)) return 0;
    CPxHistogram global;
    global.SetImage(*m_pGray);
    if (global.FindBestBinPos() == -1) return 0;
    const int low = global.GetBestBinPosPrevMaxima();
    const int high = global.GetBestBinPosNextMaxima();

    const CRect& a = m_AOIRect;
    // More parts than the rectangle's longer side cut it into the same one-pixel tiles (the
    // cuts then step by at most one), so the count is capped there: the cut tables and the
    // tile loop stay bounded by the area however large parts is.
    parts = int(std::min<int64_t>(parts, std::max<int64_t>({1, a.Width(), a.Height()})));
    const std::vector<int> xs = TileCuts(a.left, a.right, parts);
    const std::vector<int> ys = TileCuts(a.top, a.bottom, parts);
    CPxHistogram local;
    const bool avx2 = px::UseAvx2();
    int64_t white = 0;
    for (int ix = 0; ix < parts; ++ix) {
        for (int iy = 0; iy < parts; ++iy) {
            CRect tile(xs[size_t(ix)], ys[size_t(iy)], xs[size_t(ix) + 1], ys[size_t(iy) + 1]);
            if (tile.IsRectEmpty()) continue;  // a cut repeated on a thin area: no pixels
            const int t = local.FindLocalBestBinPos(*m_pGray, tile, low, high);
            // v >= t is the band [t, 255] (t is -1 for a tile without a best bin, and may be
            // 256, above every grey value, when the best peak lies at the histogram's end).
            const int lo = std::max(t, 0);
            for (int y = tile.top; y < tile.bottom; ++y) {
                uint8_t* d = dst.Get2DData()[y];
                if (lo > 255) {
                    std::memset(d + tile.left, 0, size_t(tile.right - tile.left));
                } else {
                    white += BandSpan<true>(m_pGray->Get2DData()[y], d, tile.left, tile.right,
                                            lo, 255, avx2);
                }
            }
        }
    }
    m_nWhiteCount = int(std::min<int64_t>(white, INT32_MAX));
    return 1;
}

int CPxImageThreshold::GetThresholdImage(CPxImage& dst, int low, int high) {
    if (!m_pSource || !m_pGray) return 0;
    if (&dst != m_pSource) dst.Create(*m_pSource);
    const int bytes = std::max(1, dst.GetBitCount() / 8);
    const CRect r = m_AOIRect & m_pGray->GetRect();
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* g = m_pGray->Get2DData()[y];
        const uint8_t* m = m_AOIMask.Get2DData()[y];
        uint8_t* d = dst.Get2DData()[y];
        for (int x = r.left; x < r.right; ++x) {
            if (m[x] != 0 && g[x] >= low && g[x] <= high) continue;
            std::memset(d + size_t(x) * bytes, 0, size_t(bytes));
        }
    }
    return 1;
}

double CPxImageThreshold::GetWhitePercent() const {
    if (!m_pGray || m_pGray->Height() == 0 || m_pGray->Width() == 0) return 0.0;
    return double(m_nWhiteCount) / (double(m_pGray->Width()) * m_pGray->Height());
}

int CPxImageThreshold::InvertImage() {
    if (!m_pGray) return 0;
    for (int y = 0; y < m_pGray->Height(); ++y) {
        uint8_t* row = m_pGray->Get2DData()[y];
        for (int x = 0; x < m_pGray->Width(); ++x) row[x] = uint8_t(255 - row[x]);
    }
    return 1;
}

int CPxImageThreshold::EraseBorder(int k) {
    if (!m_pGray) return 0;
    const int w = m_pGray->Width(), h = m_pGray->Height();
    if (k <= 0) return 1;
    const int kx = std::min(k, w), ky = std::min(k, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = m_pGray->Get2DData()[y];
        if (y < ky || y >= h - ky) {
            std::memset(row, 0, size_t(w));
            continue;
        }
        std::memset(row, 0, size_t(kx));
        std::memset(row + (w - kx), 0, size_t(kx));
    }
    return 1;
}
