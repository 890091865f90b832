// CPxPattern: both patterns against their plain per-pixel definitions on random images, the
// named cases, refused destinations, and the search and refresh threads (stop, back-to-back
// searches, destruction while running).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "pxvision/detect/PxPattern.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxRgn.h"
#include "pxvision/platform/PxWindow.h"

namespace {

__extension__ typedef unsigned __int128 u128;

// ---- images ---------------------------------------------------------------------------------

uint32_t sampleAt(const CPxImage& im, int c, int x, int y) {
    x = std::min(std::max(x, 0), im.Width() - 1);
    y = std::min(std::max(y, 0), im.Height() - 1);
    uint32_t v = 0;
    std::memcpy(&v, im.GetAt(c, x, y), static_cast<size_t>(std::min(im.GetChannelByte(), 4)));
    return v;
}

// Writes v into the low bytes of the channel (at most four; wider channels keep the rest).
void setSample(CPxImage& im, int c, int x, int y, uint32_t v) {
    std::memcpy(im.GetAt(c, x, y), &v, static_cast<size_t>(std::min(im.GetChannelByte(), 4)));
}

CPxImage randomImage(PXT_ColorModel model, int w, int h, uint32_t seed) {
    CPxImage im(model, w, h, 1);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < im.GetChannelCount(); ++c) setSample(im, c, x, y, rng());
    return im;
}

// Random values with flat and moderately noisy 8 x 8 patches, so that the blocks fall into all
// three classes of the block pattern.
CPxImage blockyImage(PXT_ColorModel model, int w, int h, uint32_t seed) {
    CPxImage im = randomImage(model, w, h, seed);
    const uint32_t scale = im.GetChannelByte() == 1 ? 1 : 257;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < im.GetChannelCount(); ++c) {
                const uint32_t v = sampleAt(im, c, x, y);
                const int kind = (x / 8 + y / 8 + c) % 3;  // flat, some noise, full-range noise
                if (kind < 2) setSample(im, c, x, y, (kind == 0 ? 90 : 100 + v % 64) * scale);
            }
    return im;
}

// ---- the plain definitions -------------------------------------------------------------------

uint64_t plainSqrt(u128 s) {
    uint64_t lo = 0, hi = uint64_t(1) << 40;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (u128(mid) * mid <= s)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// floor(sqrt(S)) of the w x h window around (x, y), reading every cell.
uint64_t plainSpread(const CPxImage& im, int c, int x, int y, int w, int h, int bx = 0, int by = 0,
                     bool window = true) {
    std::vector<uint64_t> v;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            v.push_back(window ? sampleAt(im, c, x - w / 2 + i, y - h / 2 + j)
                               : sampleAt(im, c, bx + i, by + j));
    uint64_t sum = 0;
    for (uint64_t s : v) sum += s;
    const int64_t mean = static_cast<int64_t>(sum / v.size());
    u128 S = 0;
    for (uint64_t s : v) {
        const int64_t d = static_cast<int64_t>(s) - mean;
        S += u128(d < 0 ? -d : d) * u128(d < 0 ? -d : d);
    }
    return plainSqrt(S);
}

// What the sliding pattern makes of dst (its value before the search).
CPxImage expectSliding(const CPxImage& src, const CPxImage& dst) {
    CPxImage want(dst);
    CPxBImage mask;
    src.GetImageInfo().GetAOIMask(mask);
    const int channels = std::min(src.GetChannelCount(), 3);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            if (mask.GetLineData(y)[x])
                for (int c = 0; c < channels; ++c)
                    setSample(want, c, x, y,
                              static_cast<uint32_t>(plainSpread(src, c, x, y, 5, 5)));
    return want;
}

// What the block pattern makes of dst.
CPxImage expectBlocks(const CPxImage& src, const CPxImage& dst) {
    CPxImage want(dst);
    const CRect r = src.GetImageInfo().GetAOIRect(1);
    const uint32_t top = dst.GetChannelByte() == 1   ? 255
                         : dst.GetChannelByte() == 2 ? 65535
                                                     : 2147483647;
    for (int gy = r.top / 8; gy < r.bottom / 8; ++gy)
        for (int gx = r.left / 8; gx < r.right / 8; ++gx)
            for (int c = 0; c < std::min(src.GetChannelCount(), 3); ++c) {
                const uint64_t d = plainSpread(src, c, 0, 0, 8, 8, gx * 8, gy * 8, false);
                const uint32_t v = d < 50 ? 0 : d < 200 ? 128 : top;
                for (int y = gy * 8; y < gy * 8 + 8; ++y)
                    for (int x = gx * 8; x < gx * 8 + 8; ++x) setSample(want, c, x, y, v);
            }
    return want;
}

// ---- helpers ---------------------------------------------------------------------------------

bool samePixels(const CPxImage& a, const CPxImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() ||
        a.GetColorModel() != b.GetColorModel())
        return false;
    const size_t rowBytes = static_cast<size_t>(a.Width()) * a.GetByteCount();
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), rowBytes) != 0) return false;
    return true;
}

void search(CPxPattern& p, PXT_Pattern which) {
    ASSERT_EQ(p.PatternSearch(which), 1);
    p.WaitForEndThread();
}

// A triangle and a rectangle: an area of interest that is not a rectangle.
void setOddArea(CPxImage& im) {
    const POINT tri[3] = {{2, 1}, {im.Width() - 3, 4}, {6, im.Height() - 2}};
    CRgn a, b, both;
    a.CreatePolygonRgn(tri, 3, WINDING);
    b.CreateRectRgn(im.Width() / 2, 0, im.Width(), 9);
    both.CreateRectRgn(0, 0, 0, 0);
    both.CombineRgn(&a, &b, RGN_OR);
    im.GetImageInfo().SetAOIRgn(&both);
}

class CountingDoc : public CDocument {
public:
    void UpdateAllViews(CView*, LPARAM, CObject*) override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    std::atomic<int> updates{0};
    std::function<void()> onUpdate;
};

class CountingWnd : public CWnd {
public:
    void Invalidate(BOOL erase) override { erase ? ++erased : ++plain; }
    std::atomic<int> erased{0}, plain{0};
};

struct ThreadCount {
    explicit ThreadCount(int n) { px::SetThreadCount(n); }
    ~ThreadCount() { px::SetThreadCount(0); }
};

// Run 0: one thread, baseline kernels; 1: the pool, baseline; 2: the pool, the processor's.
struct RunSetting {
    explicit RunSetting(int run) : threads(run == 0 ? 1 : 0) {
        px::SetBaselineKernelsOnly(run < 2);
    }
    ~RunSetting() { px::SetBaselineKernelsOnly(false); }
    ThreadCount threads;
};

// ---- tests ----------------------------------------------------------------------------------

TEST(Pattern, NamesAndLookup) {
    CPxPattern p;
    CStringArray names;
    names.Add("left over");
    ASSERT_EQ(p.GetPatternNameArray(names), 1);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], CString("pxPattern_Plane5"));
    EXPECT_EQ(names[1], CString("pxPattern_Plane8"));
    EXPECT_EQ(p.PatternSearch(CString("pxpattern_Plane5")), 0);
    EXPECT_EQ(p.PatternSearch(CString("pxPattern_Plane")), 0);
    EXPECT_EQ(p.GetChImage(0), nullptr);
}

TEST(Pattern, BothPatternsMatchTheirDefinitions) {
    struct Case {
        PXT_ColorModel src, dst;
        bool oddArea;
    };
    const Case cases[] = {
        {PXCM_GRAY8, PXCM_GRAY8, false},  {PXCM_GRAY8, PXCM_GRAY8, true},
        {PXCM_GRAY16, PXCM_GRAY16, true}, {PXCM_GRAY16, PXCM_GRAY8, false},
        {PXCM_RGB24, PXCM_RGB24, true},   {PXCM_RGBA64, PXCM_RGBA64, false},
        {PXCM_INT32, PXCM_INT32, true},   {PXCM_GRAY8, PXCM_GRAY16, false},
    };
    uint32_t seed = 1;
    for (const Case& k : cases) {
        for (int run = 0; run < 3; ++run) {
            RunSetting setting(run);
            CPxImage src = blockyImage(k.src, 43, 35, seed);
            if (k.oddArea) setOddArea(src);
            const CPxImage before = randomImage(k.dst, 43, 35, seed + 100);
            for (PXT_Pattern which : {PATTERN_PLANE5, PATTERN_PLANE8}) {
                CPxImage dst(before);
                CPxPattern p;
                p.SetImage(src);
                p.SetDstImage(&dst);
                search(p, which);
                const CPxImage want = which == PATTERN_PLANE5 ? expectSliding(src, before)
                                                              : expectBlocks(src, before);
                EXPECT_TRUE(samePixels(dst, want))
                    << "model " << k.src << " -> " << k.dst << " area " << k.oddArea << " pattern "
                    << which << " run " << run;
            }
        }
        ++seed;
    }
}

TEST(Pattern, ChannelImagesHoldTheSpreadTimesTheWindow) {
    CPxImage src = randomImage(PXCM_RGBA32, 20, 16, 5);
    CRect area(3, 2, 17, 12);
    src.GetImageInfo().SetAOIRect(area);
    CPxImage dst(src);
    CPxPattern p;
    p.SetImage(src);
    p.SetDstImage(&dst);
    search(p, PATTERN_PLANE5);
    ASSERT_EQ(p.GetChImageCount(), 3);  // the alpha channel is not processed
    EXPECT_EQ(p.GetChImage(-1), nullptr);
    EXPECT_EQ(p.GetChImage(3), nullptr);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 3 && x < 17 && y >= 2 && y < 12;
                const uint32_t want = inside ? 25 * plainSpread(src, c, x, y, 5, 5) : 0;
                ASSERT_EQ(p.GetChImage(c)->GetAt(x, y), want) << c << " " << x << " " << y;
            }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(sampleAt(dst, 3, x, y), sampleAt(src, 3, x, y));
}

TEST(Pattern, UniformImageGivesZeroSpread) {
    CPxImage src(PXCM_GRAY8, 30, 20, 1);
    const BYTE grey = 77;
    src.SetAll(&grey);
    CRect area(1, 1, 27, 19);
    src.GetImageInfo().SetAOIRect(area);
    for (PXT_Pattern which : {PATTERN_PLANE5, PATTERN_PLANE8}) {
        CPxImage dst(PXCM_GRAY8, 30, 20, 0);
        const BYTE mark = 9;
        dst.SetAll(&mark);
        CPxPattern p;
        p.SetImage(src);
        p.SetDstImage(&dst);
        search(p, which);
        // Sliding: the whole area; blocks: the whole blocks inside x 0..23, y 0..15.
        const CRect zero = which == PATTERN_PLANE5 ? area : CRect(0, 0, 24, 16);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(dst.GetAt(x, y)[0], zero.PtInRect(CPoint(x, y)) ? 0 : 9)
                    << which << " " << x << " " << y;
    }
}

TEST(Pattern, SpreadIsCutToOneByteNotClamped) {
    // One pixel's window: 13 zeros and 12 values of 255; the result does not fit a byte.
    CPxImage src(PXCM_GRAY8, 5, 5, 1);
    for (int i = 0; i < 12; ++i) src.GetAt(i % 5, i / 5)[0] = 255;
    CRect centre(2, 2, 3, 3);
    src.GetImageInfo().SetAOIRect(centre);
    CPxImage dst(PXCM_GRAY8, 5, 5, 1);
    CPxPattern p;
    p.SetImage(src);
    p.SetDstImage(&dst);
    search(p, PATTERN_PLANE5);
    const int mean = 12 * 255 / 25;
    const int64_t S = 13LL * mean * mean + 12LL * (255 - mean) * (255 - mean);
    const int root = static_cast<int>(std::sqrt(static_cast<double>(S)));
    ASSERT_GT(root, 255);
    EXPECT_EQ(dst.GetAt(2, 2)[0], root % 256);
    EXPECT_EQ(p.GetChImage(0)->GetAt(2, 2), static_cast<DWORD>(25 * root));
}

TEST(Pattern, NoDestinationWritesTheSourceFromTheCopy) {
    CPxImage src = blockyImage(PXCM_GRAY8, 40, 24, 9);
    const CPxImage original(src);
    for (PXT_Pattern which : {PATTERN_PLANE5, PATTERN_PLANE8}) {
        src = original;
        CPxPattern p;
        p.SetImage(src);
        search(p, which);
        const CPxImage want = which == PATTERN_PLANE5 ? expectSliding(original, original)
                                                      : expectBlocks(original, original);
        EXPECT_TRUE(samePixels(src, want)) << which;
        EXPECT_TRUE(samePixels(p.GetImage(), original)) << which;
    }
}

TEST(Pattern, RefusedDestinationsAreNotWritten) {
    CPxImage src = randomImage(PXCM_GRAY8, 64, 48, 3);
    struct Case {
        const char* name;
        CPxImage dst;
    };
    Case cases[] = {
        {"other channel count", randomImage(PXCM_RGB24, 64, 48, 4)},
        {"smaller than the area", randomImage(PXCM_GRAY8, 32, 24, 4)},
        {"eight-byte channels", randomImage(PXCM_DOUBLE64, 64, 48, 4)},
    };
    for (Case& k : cases) {
        for (PXT_Pattern which : {PATTERN_PLANE5, PATTERN_PLANE8}) {
            const CPxImage before(k.dst);
            CountingDoc doc;
            {
                CPxPattern p;
                p.SetImage(src);
                p.SetDstImage(&k.dst);
                p.SetDocument(&doc);
                search(p, which);
                EXPECT_EQ(p.GetSearchResult(), 0) << k.name;
                EXPECT_EQ(p.GetChImageCount(), 0) << k.name;
            }  // the destructor returns: the refresher has ended
            EXPECT_TRUE(samePixels(k.dst, before)) << k.name;
            EXPECT_GE(doc.updates.load(), 1) << k.name;
        }
    }
    // An unknown pattern value runs nothing and still ends.
    CPxImage dst(src);
    CPxPattern p;
    p.SetImage(src);
    p.SetDstImage(&dst);
    search(p, PATTERN_PLANE8);
    EXPECT_EQ(p.GetSearchResult(), 1);
    dst = src;
    search(p, static_cast<PXT_Pattern>(7));
    EXPECT_EQ(p.GetSearchResult(), 0);
    EXPECT_TRUE(samePixels(dst, src));
}

TEST(Pattern, RefreshGoesToTheDocumentOrElseTheWindow) {
    CPxImage src = randomImage(PXCM_GRAY8, 16, 16, 2);
    CountingDoc doc;
    CountingWnd wnd;
    CPxPattern p;
    p.SetImage(src);
    p.SetWnd(&wnd);
    search(p, PATTERN_PLANE5);
    EXPECT_GE(wnd.erased.load(), 1);
    EXPECT_EQ(wnd.plain.load(), 0);
    const int before = wnd.erased.load();
    p.SetDocument(&doc);
    search(p, PATTERN_PLANE8);
    EXPECT_GE(doc.updates.load(), 1);
    EXPECT_EQ(wnd.erased.load(), before);

    // An empty copy: the thread ends at once, without refreshing.
    CPxPattern empty;
    empty.SetDocument(&doc);
    const int seen = doc.updates.load();
    search(empty, PATTERN_PLANE5);
    EXPECT_EQ(doc.updates.load(), seen);
}

TEST(Pattern, StopRequestEndsTheSearchAfterAPrefixOfRows) {
    // Three channels of 8 bits on one thread: the search takes far longer than the refresher
    // needs to start, and no 8-bit spread reaches the 32-bit mark of untouched samples.
    ThreadCount serial(1);
    const int w = 1024, h = 2048;
    CPxImage src = randomImage(PXCM_RGB24, w, h, 11);
    CPxImage dst(PXCM_FLOAT96, w, h, 0);
    const uint32_t untouched[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    dst.SetAll(untouched);
    CountingDoc doc;
    CPxPattern p;
    // The refresher's first refresh comes as the search begins: stop it there.
    doc.onUpdate = [&] { p.GetImage().GetImageInfo().SetStopRequest(1); };
    p.SetImage(src);
    p.SetDstImage(&dst);
    p.SetDocument(&doc);
    search(p, PATTERN_PLANE5);
    // Rows of channel c written (all samples) or untouched (none).
    auto rowState = [&](int c, int y) {
        int written = 0;
        for (int x = 0; x < w; ++x) written += sampleAt(dst, c, x, y) != 0xFFFFFFFFu;
        return written == w ? 1 : written == 0 ? 0 : -1;
    };
    int done = 0;
    while (done < h && rowState(0, done) == 1) ++done;
    for (int y = done; y < h; ++y) ASSERT_EQ(rowState(0, y), 0) << "channel 0 row " << y;
    EXPECT_EQ(rowState(2, h - 1), 0);  // the search did not run to its end
    EXPECT_EQ(p.GetImage().GetImageInfo().GetStopRequest(), 1);
}

TEST(Pattern, BackToBackSearchesAndDestructionWhileRunning) {
    // 204 x 124: a strip right of and below the whole blocks keeps the sliding result.
    CPxImage src = blockyImage(PXCM_GRAY8, 204, 124, 4);
    const CPxImage before(PXCM_GRAY8, 204, 124, 1);
    CPxImage dst(before);
    {
        CPxPattern p;
        p.SetImage(src);
        p.SetDstImage(&dst);
        ASSERT_EQ(p.PatternSearch(PATTERN_PLANE5), 1);
        ASSERT_EQ(p.PatternSearch(CString("pxPattern_Plane8")), 1);  // waits for the first
        p.WaitForEndThread();
        EXPECT_TRUE(samePixels(dst, expectBlocks(src, expectSliding(src, before))));
        // Back to back again, then destroyed while the second may still run.
        ASSERT_EQ(p.PatternSearch(PATTERN_PLANE8), 1);
        ASSERT_EQ(p.PatternSearch(PATTERN_PLANE5), 1);
    }
    // The destructor waited for the last search, which rewrites the whole image.
    EXPECT_TRUE(samePixels(dst, expectSliding(src, before)));
}

}  // namespace
