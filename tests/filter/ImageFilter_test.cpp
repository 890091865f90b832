// The dispatcher (operation table, progress, apply and refresh), the name table and thread
// mode: a run to the end, a run stopped through the stop request with the monitor's refresh
// calls counted, runs that end before their rows, and the object's end while a worker runs.
#include <gtest/gtest.h>

#include <chrono>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxParallel.h"
#include "tests/filter/ConvolutionOracle.h"
#include "tests/support/FilterTestSupport.h"

namespace {

// A document that sets the source's stop request on its n-th refresh.
class StoppingDocument : public pxtest::CountingDocument {
public:
    StoppingDocument(CPxImageInfo& info, int n) : m_info(info), m_n(n) {}
    void UpdateAllViews(CView* v, LPARAM h = 0, CObject* o = nullptr) override {
        CountingDocument::UpdateAllViews(v, h, o);
        if (calls == m_n) m_info.SetStopRequest(1);
    }

private:
    CPxImageInfo& m_info;
    int m_n;
};

TEST(ImageFilter, DispatcherTable) {
    const CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 1);
    auto direct = [&](auto op) {
        CPxImage s(src), d;
        CPxImageFilter f(d, s);
        EXPECT_EQ(op(f), 1);
        return d;
    };
    auto dispatched = [&](PXT_ImageProcessor op, unsigned first, LONG second, int result) {
        CPxImage s(src), d;
        CPxImageFilter f(d, s);
        EXPECT_EQ(f.Filter(op, first, second), 1);
        EXPECT_EQ(f.GetResult(), result) << op;
        return d;
    };
    int* k;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(PXDM_SOBEL_Y, k, div, off, w, h);
    EXPECT_TRUE(pxtest::SamePixels(dispatched(PXIP_SOBEL, 3, 2, 1),
                                   direct([&](CPxImageFilter& f) { return f.Mask(k, w, h, div, off); })));
    CPxConvolutionMask::GetDefinedMask(PXDM_KIRSCH_X, k, div, off, w, h);
    EXPECT_TRUE(pxtest::SamePixels(dispatched(PXIP_KIRSCH, 0, 0, 1),
                                   direct([](CPxImageFilter& f) { return f.KirschEdge(); })));
    // Mask called directly with the Kirsch value convolves with the Kirsch kernel.
    EXPECT_TRUE(pxtest::SamePixels(
        direct([](CPxImageFilter& f) { return f.Mask(PXIP_KIRSCH); }),
        direct([&](CPxImageFilter& f) { return f.Mask(k, w, h, div, off); })));
    // Values that run nothing: result 0, D (cleared when created) unchanged.
    const CPxImage cleared(PXCM_GRAY8, 40, 30, 1);
    for (int v : {10150, 10151, 10147, 10158, 10174, 0})
        EXPECT_TRUE(pxtest::SamePixels(dispatched(static_cast<PXT_ImageProcessor>(v), 3, 0, 0), cleared));
    // A mask operation without kernel gives 0.
    EXPECT_TRUE(pxtest::SamePixels(dispatched(PXIP_MASK_10173, 3, 0, 0), cleared));
    EXPECT_TRUE(pxtest::SamePixels(dispatched(PXIP_PREWITT, 5, 0, 0), cleared));
}

TEST(ImageFilter, DispatcherWithoutSourceGivesMinusOne) {
    CPxImageFilter f;
    EXPECT_EQ(f.Filter(PXIP_GAUSS, 3, 0), 1);
    EXPECT_EQ(f.GetResult(), -1);
    EXPECT_EQ(f.FilterDirect(PXIP_GAUSS, 3, 0), 1);
    EXPECT_EQ(f.GetResult(), -1);
}

// The dispatcher resets the progress once (total = the area's height, stop request cleared),
// the operation ends at the mark; apply and refresh follow success only.
TEST(ImageFilter, ProgressApplyAndRefresh) {
    CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 50, 40, 2);
    CRect r(5, 12, 30, 37);
    img.GetImageInfo().SetAOIRect(r);
    const CPxImage before(img);
    CPxImageFilter f(img, 0);
    pxtest::CountingDocument doc;
    f.SetDocument(&doc);
    f.SetAutoApply(1);
    img.GetImageInfo().SetStopRequest(1);
    img.GetImageInfo().SetRowTotal(999);
    f.Filter(PXIP_SMOOTH, 3, 0);
    EXPECT_EQ(f.GetResult(), 1);
    EXPECT_EQ(img.GetImageInfo().GetRowTotal(), 25);
    EXPECT_EQ(img.GetImageInfo().GetRowPos(), 25);
    EXPECT_EQ(img.GetImageInfo().GetStopRequest(), 0);
    EXPECT_EQ(doc.calls, 1);
    // Applied: the caller's image holds the result inside the rectangle, the rest as before.
    EXPECT_TRUE(pxtest::SamePixels(img, *f.GetDstImage()));
    EXPECT_FALSE(pxtest::SamePixels(img, before));
    f.Filter(static_cast<PXT_ImageProcessor>(10150), 0, 0);
    EXPECT_EQ(doc.calls, 1);
}

TEST(ImageFilter, NameTable) {
    CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 8, 8, 3);
    CPxImageFilter f(img, 0);
    EXPECT_EQ(f.CreateFilterNameArray(), 0);
    for (const char* name : {"gauss", "PXIP_GAUSS", "", "Sobel"}) EXPECT_EQ(f.GetFilter(name), -1);
    EXPECT_EQ(f.GetFilter(nullptr), -1);
    EXPECT_EQ(f.Filter("gauss", 3, 0), 0);
    EXPECT_EQ(f.FilterDirect("gauss", 3, 0), 0);
    CStringArray names;
    names.Add("stale");
    EXPECT_EQ(f.GetFilterNameArray(names), 1);
    EXPECT_EQ(names.GetSize(), 0);
}

TEST(ImageFilter, ThreadedRunToTheEnd) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 300, 200, 4);
    CPxImage threaded, direct;
    CPxImageFilter f(threaded, src);
    pxtest::CountingDocument doc;
    f.SetDocument(&doc);
    f.SetUseThread(1);
    EXPECT_EQ(f.GetUseThread(), 1);
    ASSERT_EQ(f.Filter(PXIP_GAUSS, 7, 0), 1);
    EXPECT_EQ(f.WaitForEndThread(60000), 1);
    EXPECT_EQ(f.GetResult(), 1);
    EXPECT_GE(doc.calls, 1);  // the final refresh, and the monitor's while it ran
    EXPECT_EQ(src.GetImageInfo().GetRowPos(), 200);
    CPxImageFilter g(direct, src);
    g.FilterDirect(PXIP_GAUSS, 7, 0);
    EXPECT_TRUE(pxtest::SamePixels(threaded, direct));
    EXPECT_EQ(f.StopThread(), 1);
    EXPECT_EQ(f.WaitForEndThread(0), 1);
}

// A worker stopped through the stop request by the document's second refresh: the monitor
// refreshed twice (at the start and 333 ms later) and ended, the dispatcher refreshed once
// more; the rows done are a prefix of the area and equal the plain convolution.
TEST(ImageFilter, ThreadedRunStoppedByTheStopRequest) {
    px::SetThreadCount(1);
    const int w = 2000, h = 6000;  // about a second of work on one thread, stopped after 333 ms
    CPxImage src = pxtest::RandomImage(PXCM_GRAY16, w, h, 5);
    CPxImage dst = pxtest::RandomImage(PXCM_GRAY16, w, h, 6);
    const CPxImage initial(dst);
    CPxImageFilter f(dst, src);
    StoppingDocument doc(src.GetImageInfo(), 2);
    f.SetDocument(&doc);
    f.SetUseThread(1);
    ASSERT_EQ(f.Filter(PXIP_GAUSS, 17, 0), 1);
    EXPECT_EQ(f.WaitForEndThread(120000), 1);
    px::SetThreadCount(0);
    EXPECT_EQ(f.GetResult(), 1);
    EXPECT_EQ(doc.calls, 3);
    EXPECT_EQ(src.GetImageInfo().GetRowPos(), h);
    int done = 0;
    while (done < h && std::memcmp(dst.GetLineData(done), initial.GetLineData(done), size_t(w) * 2) != 0)
        ++done;
    ASSERT_GT(done, 0);
    ASSERT_LT(done, h) << "the run was not stopped";
    for (int y = done; y < h; ++y)
        ASSERT_EQ(std::memcmp(dst.GetLineData(y), initial.GetLineData(y), size_t(w) * 2), 0) << y;
    int* k;
    int div, off, kw, kh, owned;
    ASSERT_EQ(CPxConvolutionMask::GetMask(PXIP_GAUSS, k, div, off, kw, kh, owned, 17, 0), 1);
    std::unique_ptr<int[]> hold(k);
    const pxtest::OracleKernel ok{k, kw, kh, div, off};
    for (int y : {0, done - 1})
        for (int x = 0; x < w; x += 97) {
            const int64_t v = std::llabs(pxtest::SumAt(src, ok, x, y, 0)) / div;
            ASSERT_EQ(reinterpret_cast<const uint16_t*>(dst.GetLineData(y))[x], v) << x << "," << y;
        }
}

// The monitor ends with the operation, whatever the area's place or the operation's result,
// and the position is left at the mark by the worker alone.
TEST(ImageFilter, MonitorEndsWithTheOperation) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 64, 1000, 7);
    CRect rows(0, 400, 64, 500);
    src.GetImageInfo().SetAOIRect(rows);
    CPxImage dst;
    CPxImageFilter f(dst, src);
    pxtest::CountingDocument doc;
    f.SetDocument(&doc);
    f.SetUseThread(1);
    ASSERT_EQ(f.Filter(PXIP_SOBEL, 3, 1), 1);
    ASSERT_EQ(f.WaitForEndThread(60000), 1);
    EXPECT_EQ(f.GetResult(), 1);
    EXPECT_EQ(src.GetImageInfo().GetRowPos(), 100);
    // Refused before the rows (no 19 x 19 Gaussian): the worker and its monitor still end.
    const CPxImage before(dst);
    ASSERT_EQ(f.Filter(PXIP_GAUSS, 19, 0), 1);
    ASSERT_EQ(f.WaitForEndThread(60000), 1);
    EXPECT_EQ(f.GetResult(), 0);
    EXPECT_TRUE(pxtest::SamePixels(dst, before));
    // A source that is not created: -1, nothing started that could outlive the worker.
    CPxImageFilter none;
    none.SetUseThread(1);
    ASSERT_EQ(none.Filter(PXIP_GAUSS, 3, 0), 1);
    ASSERT_EQ(none.WaitForEndThread(60000), 1);
    EXPECT_EQ(none.GetResult(), -1);
}

// A second Filter waits for the first worker before it stores its operation; FilterDirect
// too. The destructor waits for a running worker that reads a private copy the base frees.
TEST(ImageFilter, NewRunsAndTheEndWaitForTheWorker) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 400, 300, 8);
    CPxImage a, b;
    {
        CPxImageFilter g(a, src);
        g.FilterDirect(PXIP_LAPLACE, 5, 0);
    }
    CPxImageFilter f(b, src);
    f.SetUseThread(1);
    ASSERT_EQ(f.Filter(PXIP_GAUSS, 7, 0), 1);
    ASSERT_EQ(f.Filter(PXIP_LAPLACE, 5, 0), 1);
    ASSERT_EQ(f.WaitForEndThread(60000), 1);
    EXPECT_TRUE(pxtest::SamePixels(a, b));
    ASSERT_EQ(f.Filter(PXIP_GAUSS, 7, 0), 1);
    EXPECT_EQ(f.FilterDirect(PXIP_LAPLACE, 5, 0), 1);
    EXPECT_TRUE(pxtest::SamePixels(a, b));
    for (int inPlace : {0, 1}) {
        CPxImage img(src);
        auto* owner = new CPxImageFilter(img, inPlace);
        owner->SetUseThread(1);
        ASSERT_EQ(owner->Filter(PXIP_GAUSS, 11, 0), 1);
        delete owner;  // waits; the private copy is freed after both threads have ended
    }
}

}  // namespace
