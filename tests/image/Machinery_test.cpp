// The shared operator machinery: the parallel row loop with the progress protocol, area spans
// from regions and masks, clamped neighbourhood rows and columns, refusal outcomes and two-image
// dispatch, the processor switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pxvision/frame/PxIPBase.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/image/PxRowLoop.h"

namespace {

// Restores the default thread count when a test ends.
struct ThreadCountGuard {
    explicit ThreadCountGuard(int n) { px::SetThreadCount(n); }
    // Runs on an early return from a failed ASSERT too, so the count does not leak into later
    // tests. It sets the default, not the previous count, so an inner guard would also end the
    // effect of an outer one.
    ~ThreadCountGuard() { px::SetThreadCount(0); }
};

// The standard fixes the output of mt19937 for a given seed, so a failure repeats with the same
// bytes. The cast keeps the low 8 bits of each draw.
CPxBImage RandomBytes(int w, int h, unsigned seed) {
    CPxBImage img;
    img.Create(w, h, 1);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.GetLineData(y)[x] = static_cast<uint8_t>(rng());
    return img;
}

// A row body whose output depends on the row only: the parallel loop must give the same bytes.
void InvertRows(const CPxBImage& src, CPxBImage& dst, int y) {
    // Writes row y of dst and nothing else, so bodies running on different threads never touch the
    // same bytes.
    for (int x = 0; x < src.Width(); ++x) dst.GetLineData(y)[x] = uint8_t(255 - src.GetLineData(y)[x]);
}

TEST(ParallelRowLoop, SameBytesWithOneAndManyThreadsAndTheProtocol) {
    const CPxBImage src = RandomBytes(700, 900, 1);
    CPxBImage one, many;
    one.Create(700, 900, 1);
    many.Create(700, 900, 1);
    CPxImageInfo info;
    {
        ThreadCountGuard g(1);
        EXPECT_TRUE(px::ForEachRowParallel(info, 0, 900, 700, [&](int y) { InvertRows(src, one, y); }));
    }
    {
        ThreadCountGuard g(8);
        info.SetStopRequest(1);  // stale: cleared by the start
        EXPECT_TRUE(px::ForEachRowParallel(info, 0, 900, 700, [&](int y) { InvertRows(src, many, y); }));
    }
    // Both runs share one info, so the second had to replace the position and the stop request
    // left in it.
    EXPECT_EQ(info.GetRowTotal(), 900);
    EXPECT_EQ(info.GetRowPos(), 900);
    for (int y = 0; y < 900; ++y)
        ASSERT_EQ(0, std::memcmp(one.GetLineData(y), many.GetLineData(y), 700)) << "row " << y;
}

TEST(ParallelRowLoop, StopLeavesAPrefixOfRowsAndWritesTheMark) {
    ThreadCountGuard g(6);
    for (int stopAt : {0, 5, 333, 990}) {
        const int rows = 1000;
        // Counters rather than flags: a row run twice holds 2, which ends the prefix count below
        // and then fails the check for 0.
        std::vector<std::atomic<int>> done(rows);
        CPxImageInfo info;
        const bool complete = px::ForEachRowParallel(info, 0, rows, 1 << 14, [&](int y) {
            // The request is made inside the body, so the row that makes it still finishes. With
            // stopAt 0, row 0 is done and the prefix is at least 1.
            if (y == stopAt) info.SetStopRequest(1);
            done[y].fetch_add(1);
        });
        EXPECT_FALSE(complete);
        // The position reaches the end after a stop as well, so it cannot tell a stopped loop from
        // a full one; the false result does that.
        EXPECT_EQ(info.GetRowPos(), rows) << "completion mark";
        int prefix = 0;
        while (prefix < rows && done[prefix] == 1) ++prefix;
        // Rows after stopAt may also be done, because chunks already claimed are finished. With
        // stopAt 990 the prefix may even be all 1000 rows, and the result must still be false.
        EXPECT_GT(prefix, stopAt);
        for (int y = prefix; y < rows; ++y) ASSERT_EQ(done[y], 0) << "row " << y << " stop " << stopAt;
    }
}

TEST(ParallelRowLoop, PublishedPositionNeverDecreases) {
    ThreadCountGuard g(8);
    CPxImageInfo info;
    std::atomic<bool> running{true};
    std::atomic<bool> decreased{false};
    std::thread monitor([&] {
        // Starting from 0 means that a negative position would count as a decrease too.
        int last = 0;
        while (running) {
            const int pos = info.GetRowPos();
            if (pos < last) decreased = true;
            last = pos;
        }
    });
    // Collecting the sums keeps the inner loop from being optimised away; its work gives the
    // monitor time to sample positions while rows are running.
    std::atomic<int64_t> sink{0};
    px::ForEachRowParallel(info, 0, 4000, 1 << 15, [&](int y) {
        int64_t s = 0;
        for (int i = 0; i < 2000; ++i) s += (y * 31 + i) % 7;
        sink += s;
    });
    // The monitor leaves its loop when this flag is cleared, so joining it first would never
    // return.
    running = false;
    monitor.join();
    EXPECT_FALSE(decreased);
    EXPECT_EQ(info.GetRowPos(), 4000);
}

TEST(ParallelRowLoop, SequentialOrderRunsRowsInOrderOnTheCaller) {
    ThreadCountGuard g(8);
    CPxImageInfo info;
    std::vector<int> seen;
    const auto caller = std::this_thread::get_id();
    px::ForEachRowParallel(
        info, 2, 600, 1 << 20,
        [&](int y) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // The vector has no lock, which is correct only while all rows run on the calling
            // thread.
            seen.push_back(y);
        },
        px::RowOrder::kSequential);
    // The end row is exclusive: 600 - 2 = 598 rows.
    ASSERT_EQ(seen.size(), 598u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    CPxBImage a;
    // The same image as source and target must select the sequential order.
    EXPECT_EQ(px::RowOrderFor(&a, &a), px::RowOrder::kSequential);
}

TEST(ParallelRowLoop, BodyFailureAndExceptionsEndTheLoop) {
    ThreadCountGuard g(4);
    CPxImageInfo info;
    // A body may return bool, and false ends the loop like a stop: the result is false and the
    // completion mark is still written.
    EXPECT_FALSE(px::ForEachRowParallel(info, 0, 800, 1 << 16, [&](int y) { return y != 100; }));
    EXPECT_EQ(info.GetRowPos(), 800);
    // Row 50 may run on a worker thread, where an uncaught exception would terminate the process.
    // The loop has to carry it over to the caller.
    EXPECT_THROW(px::ForEachRowParallel(info, 0, 800, 1 << 16,
                                        [&](int y) {
                                            if (y == 50) throw std::runtime_error("x");
                                        }),
                 std::runtime_error);
}

// On an image's own info (rows bottom-up in memory) the loop walks each chunk from its last row
// to its first, also on one thread, where the rows are cut into chunks of a few hundred
// kilobytes: a stop then ends the loop at the end of the chunk being walked, leaving a prefix.
TEST(ParallelRowLoop, ChunksOfAnImageWalkInMemoryOrder) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ThreadCountGuard g(threads);
        const int w = 4096, h = 1000;  // 4 KiB rows: 64 rows per chunk on one thread
        CPxBImage img;
        img.Create(w, h, 1);
        CPxImageInfo& info = img.GetImageInfo();
        std::vector<std::atomic<int>> done(h);
        std::atomic<int> ascendingInChunk{0};
        static std::atomic<int> calls{0};
        // The static counter and the thread_local pair outlive one pass of the threads loop, so
        // each remembered row is tagged with its pass. Numbers start at 1, so the initial pair {0,
        // -1} never matches. That pair must keep a constant initialiser: worker threads use it
        // without passing through its declaration.
        const int call = ++calls;
        // The row this thread ran last in this call.
        thread_local std::pair<int, int> previous{0, -1};
        const bool complete = px::ForEachRowParallel(info, 0, h, w, [&](int y) {
            // With chunks of 64 rows a thread runs 63 down to 0 and then, say, 127 down to 64.
            // Neither a step inside a chunk nor the jump from 0 to 127 is +1, so a match means
            // that rows were walked downwards in the image.
            if (previous.first == call && y == previous.second + 1) ++ascendingInChunk;
            previous = {call, y};
            if (y == 100) info.SetStopRequest(1);
            done[y].fetch_add(1);
        });
        EXPECT_FALSE(complete);
        EXPECT_EQ(info.GetRowPos(), h);
        EXPECT_EQ(ascendingInChunk.load(), 0) << "rows of a chunk walked top-down";
        int prefix = 0;
        while (prefix < h && done[prefix] == 1) ++prefix;
        EXPECT_GT(prefix, 100);
        for (int y = prefix; y < h; ++y) ASSERT_EQ(done[y], 0) << "row " << y;
        // Row 100 lies in the chunk 64 to 127, which is walked from 127 down and finished after
        // the request, giving a prefix of 128. With four threads other chunks may already be
        // claimed, so no upper limit is checked there.
        if (threads == 1) {
            EXPECT_LT(prefix, 200) << "one thread: the stop ends the chunk";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Spans

std::vector<uint8_t> Coverage(const px::AOISpans& spans, int w, int h) {
    // Counts how often each pixel is covered instead of setting a flag, so overlapping spans give
    // 2 and differ from the 0 or 1 expected of a mask.
    std::vector<uint8_t> cov(size_t(w) * h, 0);
    // Also asks for the rows just above and below the image, -1 and h, which must produce no span.
    for (int y = -1; y <= h; ++y)
        spans.ForEachSpan(y, [&](int x0, int x1) {
            EXPECT_TRUE(y >= 0 && y < h && x0 >= 0 && x1 <= w && x0 < x1);
            for (int x = x0; x < x1; ++x) cov[size_t(y) * w + x]++;
        });
    return cov;
}

TEST(AOISpans, RegionSpansAgreeWithTheMaskWalk) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 40 + int(rng() % 50), h = 30 + int(rng() % 40);
        CRgn rgn;
        // CombineRgn writes into an existing region, so an empty one has to be created first.
        rgn.CreateRectRgn(0, 0, 0, 0);
        for (int k = 0; k < 6; ++k) {
            CRgn r;
            // The corner runs from -10 to w + 9 or h + 9, so some rectangles cross the image
            // border or miss the image altogether, which tests the clipping.
            const int x = int(rng() % (w + 20)) - 10, y = int(rng() % (h + 20)) - 10;
            r.CreateRectRgn(x, y, x + 1 + int(rng() % 30), y + 1 + int(rng() % 30));
            // The third and sixth rectangles are cut out of the union, which can leave holes and
            // several spans in one row.
            rgn.CombineRgn(&rgn, &r, (k % 3 == 2) ? RGN_DIFF : RGN_OR);
        }
        CPxBImage image;
        image.Create(w, h, 1);
        image.GetImageInfo().SetAOIRgn(&rgn);
        CRect rect;
        CPxBImage mask;
        image.GetAOIInfo(rect, mask);
        const px::AOISpans fromRegion = px::AOISpans::FromInfo(image.GetImageInfo());
        const px::AOISpans fromMask = px::AOISpans::FromMask(mask, rect);
        const std::vector<uint8_t> a = Coverage(fromRegion, w, h), b = Coverage(fromMask, w, h);
        ASSERT_EQ(a, b) << "trial " << trial;
        // Comparing the two span sources with each other could miss a mistake they share, so the
        // mask bytes are read directly as well. Index i is y * w + x: with w = 40, i = 85 is row
        // 2, column 5.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], mask.GetLineData(int(i / w))[i % w] ? 1 : 0);
        EXPECT_EQ(fromRegion.PixelCount(), fromMask.PixelCount());
        if (!fromRegion.IsEmpty()) {  // the tight box of the clipped area, inside GetAOIInfo's
            const CRect& b = fromRegion.Bounds();
            EXPECT_TRUE(b.left >= rect.left && b.top >= rect.top && b.right <= rect.right &&
                        b.bottom <= rect.bottom);
        }
    }
}

TEST(AOISpans, RectanglesWholeImageAndEmptyAreas) {
    CPxBImage image;
    image.Create(20, 10, 1);
    px::AOISpans whole = px::AOISpans::FromInfo(image.GetImageInfo());
    EXPECT_TRUE(whole.IsRect());
    EXPECT_TRUE(whole.Bounds() == CRect(0, 0, 20, 10));
    // Reaches past the left and bottom edges of the 20 x 10 image. Clipping leaves columns 0 to 7
    // and rows 3 to 9, that is 8 * 7 = 56 pixels.
    CRect r(-5, 3, 8, 40);
    image.GetImageInfo().SetAOIRect(r);
    px::AOISpans rect = px::AOISpans::FromInfo(image.GetImageInfo());
    EXPECT_TRUE(rect.IsRect());
    EXPECT_TRUE(rect.Bounds() == CRect(0, 3, 8, 10));
    EXPECT_EQ(rect.PixelCount(), 8 * 7);
    EXPECT_TRUE(px::AOISpans::FromRect(CRect(5, 5, 2, 9)).IsEmpty());  // inverted
    EXPECT_TRUE(px::AOISpans::FromInfo(CPxImageInfo()).IsEmpty());    // no owner
    CRgn empty;
    empty.CreateRectRgn(0, 0, 0, 0);
    // An empty region that was set explicitly means no pixels; it does not fall back to the whole
    // image.
    image.GetImageInfo().SetAOIRgn(&empty);
    EXPECT_TRUE(px::AOISpans::FromInfo(image.GetImageInfo()).IsEmpty());
}

// The processing base hands out spans and builds the documented mask only when asked.
class SpanOperator : public CPxIPBase {
public:
    using CPxIPBase::CPxIPBase;
    bool MaskBuilt() const { return m_bAOIMaskBuilt; }
};

TEST(AOISpans, ProcessingBaseSpansMatchItsMask) {
    CPxBImage image;
    image.Create(64, 48, 1);
    CRgn rgn;
    const POINT pts[] = {{5, 4}, {50, 10}, {30, 40}, {8, 30}};
    rgn.CreatePolygonRgn(pts, 4, WINDING);
    image.GetImageInfo().SetAOIRgn(&rgn);
    SpanOperator op(image, 0);
    EXPECT_FALSE(op.MaskBuilt());
    EXPECT_EQ(op.GetAOISpans().GetKind(), px::AOISpans::Kind::kRegion);
    const std::vector<uint8_t> cov = Coverage(op.GetAOISpans(), 64, 48);
    // The first request for the mask builds it, so the flag is tested before and after this call.
    const CPxBImage& mask = op.GetAOIMask();
    EXPECT_TRUE(op.MaskBuilt());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(cov[size_t(y) * 64 + x] ? 255 : 0, mask.GetLineData(y)[x]);

    CPxBImage custom = RandomBytes(30, 20, 3);
    // A custom mask replaces the region as the source of the spans, so the kind changes with it.
    op.SetAOI(&custom);
    EXPECT_EQ(op.GetAOISpans().GetKind(), px::AOISpans::Kind::kMask);
    SpanOperator copy(op);  // the copy's spans walk its own mask
    // Once the pixels of custom are gone, both operators must still count the same area, so
    // neither may keep spans that point into it.
    custom.Destroy();
    EXPECT_EQ(copy.GetAOISpans().PixelCount(), op.GetAOISpans().PixelCount());
}

// ---------------------------------------------------------------------------------------------
// Neighbourhood

TEST(Neighborhood, WindowOffsetsFollowTheSizeRule) {
    EXPECT_EQ(px::WindowOffsets(1).lo, 0);
    EXPECT_EQ(px::WindowOffsets(3).lo, -1);
    EXPECT_EQ(px::WindowOffsets(3).hi, 1);
    // The low offset is -(n / 2) in integer division and the high one is lo + n - 1. An even size
    // therefore has its extra row or column on the low side: 4 gives -2 to 1, and 2 gives -1 to 0.
    EXPECT_EQ(px::WindowOffsets(4).lo, -2);
    EXPECT_EQ(px::WindowOffsets(4).hi, 1);
    EXPECT_EQ(px::WindowOffsets(2).lo, -1);
    EXPECT_EQ(px::WindowOffsets(2).hi, 0);
    EXPECT_EQ(px::WindowOffsets(9).Size(), 9);
}

// A weighted window sum through ClampedRows + SplitSpanByBorder against a clamped-coordinate
// oracle, for windows 1..9 (odd and even), images narrower and shorter than the window, and
// spans touching both edges.
TEST(Neighborhood, ClampedRowsAndColumnsMatchTheClampedOracle) {
    for (int n = 1; n <= 9; ++n) {
        for (auto [w, h] : {std::pair{23, 17}, std::pair{3, 2}, std::pair{1, 1}, std::pair{12, 1}}) {
            const CPxBImage src = RandomBytes(w, h, unsigned(n * 100 + w));
            const px::Window win = px::WindowOffsets(n);
            for (int y = 0; y < h; ++y) {
                // Entry k stands for row y + win.lo + k, clamped to the image, so pointers repeat
                // at the edges. For n = 3 and y = 0, entries 0 and 1 both point at row 0.
                const uint8_t* rows[px::kMaxWindowRows];
                ASSERT_TRUE(px::ClampedRows(src, y, win, rows));
                // All weights below are positive and the samples are unsigned, so no sum can be
                // -1. A column that no part of the split covers keeps this value and fails the
                // comparison.
                std::vector<int> got(w, -1);
                int parts = 0;
                px::SplitSpanByBorder(0, w, w, win, [&](int a, int b, auto interior) {
                    ++parts;
                    // The flag is carried in the argument's type, so it is a compile-time constant
                    // and can select Column's variant as a template argument.
                    constexpr bool kIn = decltype(interior)::value;
                    for (int x = a; x < b; ++x) {
                        // In an interior part the whole window must lie inside the row. For w = 23
                        // and n = 4 that holds for x from 2 to 21, since x - 2 >= 0 and x + 1 <
                        // 23.
                        if (kIn) {
                            EXPECT_GE(x + win.lo, 0);
                            EXPECT_LT(x + win.hi, w);
                        }
                        int s = 0;
                        // The weight differs by row and by column, so a window that is shifted,
                        // mirrored or transposed gives another sum. The factor dx + 7 runs from 3
                        // to 11 for n = 9 and never reaches zero.
                        for (int k = 0; k < win.Size(); ++k)
                            for (int dx = win.lo; dx <= win.hi; ++dx)
                                s += (k + 1) * (dx + 7) * rows[k][px::Column<kIn>(x + dx, w)];
                        got[x] = s;
                    }
                });
                EXPECT_LE(parts, 3);
                for (int x = 0; x < w; ++x) {
                    int s = 0;
                    for (int dy = win.lo; dy <= win.hi; ++dy)
                        for (int dx = win.lo; dx <= win.hi; ++dx) {
                            // The oracle clamps each coordinate separately: in a 3 x 2 image, y =
                            // 0 with dy = -2 reads row 0, and x = 2 with dx = 1 reads column 2.
                            const int cy = std::clamp(y + dy, 0, h - 1), cx = std::clamp(x + dx, 0, w - 1);
                            s += (dy - win.lo + 1) * (dx + 7) * src.GetLineData(cy)[cx];
                        }
                    ASSERT_EQ(got[x], s) << "n " << n << " size " << w << "x" << h << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Neighborhood, PadRowRepeatsTheEdgePixels) {
    const uint16_t row[] = {1, 2, 3, 4, 5, 6};  // three pixels of two channels
    uint16_t out[(3 + 3) * 2];
    const uint16_t* zero = px::PadRow(row, 3, 2, px::WindowOffsets(4), out);  // -2 .. 1
    const uint16_t expected[] = {1, 2, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6};
    EXPECT_TRUE(std::equal(out, out + 12, expected));
    // The returned pointer addresses the first real pixel, behind two padding pixels of two
    // channels, so negative offsets down to -4 samples stay inside out.
    EXPECT_EQ(zero, out + 4);
}

// ---------------------------------------------------------------------------------------------
// Format tables

TEST(FormatTable, RefusalOutcomes) {
    CPxImage rgb;
    rgb.Create(PXCM_RGB24, 8, 6);
    rgb.GetImageInfo().SetRowPos(2);
    int called = 0;
    auto kernel = [&](auto) { ++called; return 1; };
    // The list holds the one-channel format alone and the image has three channels, so no kernel
    // matches. This outcome returns 0 and leaves the position at 2.
    EXPECT_EQ(px::DispatchOrRefuse<PXDF_8U>(rgb, 6, px::Refusal::kZeroBeforeRows, kernel), 0);
    EXPECT_EQ(rgb.GetImageInfo().GetRowPos(), 2) << "position untouched";
    // This outcome also skips the kernel but reports 1 and writes the row count, so to a caller it
    // looks like a finished operation; the called counter shows the difference.
    EXPECT_EQ(px::DispatchOrRefuse<PXDF_8U>(rgb, 6, px::Refusal::kMarkAndOne, kernel), 1);
    EXPECT_EQ(rgb.GetImageInfo().GetRowPos(), 6) << "completion mark";
    EXPECT_EQ(called, 0);
    EXPECT_EQ(px::DispatchOrRefuse<PXDF_8U_C3>(rgb, 6, px::Refusal::kZeroBeforeRows, kernel), 1);
    EXPECT_EQ(called, 1);
}

TEST(FormatTable, TwoImageDispatchPairsBothFormats) {
    CPxBImage grey;
    grey.Create(4, 4, 1);
    CPxImage wide, rgb;
    wide.Create(PXCM_GRAY16, 4, 4);
    rgb.Create(PXCM_RGB24, 4, 4);
    // Encodes both chosen formats in one number, source sample bytes times ten plus target sample
    // bytes: 8-bit to 16-bit gives 1 * 10 + 2 = 12.
    auto sizes = [](auto s, auto d) {
        return int(sizeof(typename decltype(s)::Sample)) * 10 + int(sizeof(typename decltype(d)::Sample));
    };
    using Src = px::Formats<PXDF_8U>;
    using Dst = px::Formats<PXDF_8U, PXDF_16U, PXDF_32F>;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((px::DispatchImage2<Src, Dst>(grey, wide, -1, sizes)), 12);
    EXPECT_EQ((px::DispatchImage2<Src, Dst>(grey, grey, -1, sizes)), 11);
    EXPECT_EQ((px::DispatchImage2<Src, Dst>(grey, rgb, -1, sizes)), -1);
    EXPECT_EQ((px::DispatchImage2<Src, Dst>(wide, grey, -1, sizes)), -1);
    // With an empty target list the RGB24 target that Dst turned down above is accepted, and the
    // target tag still has one-byte samples.
    EXPECT_EQ((px::DispatchImage2<Src, px::Formats<>>(grey, rgb, -1, sizes)), 11);
}

TEST(ProcessorSwitch, BaselineOnlyTurnsTheVectorKernelsOff) {
    px::SetBaselineKernelsOnly(true);
    EXPECT_FALSE(px::UseAvx2());
    px::SetBaselineKernelsOnly(false);
    // Compared with the processor's own answer instead of true, so the test also holds on machines
    // without AVX2. Switching back first matters because the setting outlives this test.
    EXPECT_EQ(px::UseAvx2(), px::CpuHasAvx2());
}

}  // namespace
