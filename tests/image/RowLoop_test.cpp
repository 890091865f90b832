// The row loop with progress and stop request, mask spans, and the format dispatch.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxRowLoop.h"

namespace {

TEST(RowLoop, PublishesTotalPositionsAndCompletionMark) {
    CPxImageInfo info;
    info.SetStopRequest(1);  // a stale request from an earlier run is cleared by the start
    std::vector<int> seen;
    // The end is exclusive, so the total is 7 - 3 = 4 while positions run from 3 to 6. A progress
    // reader has to subtract the first row. A body that returns nothing counts as successful.
    const bool done = px::ForEachRow(info, 3, 7, [&](int y) {
        seen.push_back(y);
        EXPECT_EQ(info.GetRowTotal(), 4);
        EXPECT_EQ(info.GetRowPos(), y);  // the image row, not the count of rows done
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(info.GetRowPos(), 4);  // completion mark: the number of rows
    EXPECT_EQ(info.GetStopRequest(), 0);
}

TEST(RowLoop, StopsAtTheRequestAndStillMarksCompletion) {
    CPxImageInfo info;
    std::vector<int> seen;
    const bool done = px::ForEachRow(info, 0, 10, [&](int y) {
        seen.push_back(y);
        // The request takes effect between rows: row 2 is finished and row 3 is not entered.
        if (y == 2) info.SetStopRequest(1);  // as a watching thread would
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // The mark is the full 10 although three rows ran. It says that the loop has ended; only the
    // return value tells whether it was complete.
    EXPECT_EQ(info.GetRowPos(), 10);

    // A body's own failure ends the loop the same way.
    seen.clear();
    // A body returning bool continues on true. Row 1 is recorded before it returns false, so it
    // appears in the list.
    EXPECT_FALSE(px::ForEachRow(info, 0, 10, [&](int y) {
        seen.push_back(y);
        return y < 1;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(RowLoop, StepsCanBeSplitOverSeveralPasses) {
    CPxImageInfo info;
    px::BeginRows(info, 5);
    int rows = 0;
    px::ForEachRow(
        info, 0, 5, [&](int) { ++rows; }, px::kRowsOnly);
    EXPECT_EQ(info.GetRowPos(), 4);  // no mark yet
    // 99 is a probe: a pass that published its own total would overwrite it with 5.
    info.SetRowTotal(99);
    px::ForEachRow(
        info, 0, 5, [&](int) { ++rows; }, px::kRowsAndEnd);
    EXPECT_EQ(info.GetRowTotal(), 99);  // not re-published
    // The end mark comes from the range of the pass, 5 rows, and not from the published total of
    // 99.
    EXPECT_EQ(info.GetRowPos(), 5);
    EXPECT_EQ(rows, 10);
    // An empty range publishes 0 and marks 0.
    EXPECT_TRUE(px::ForEachRow(info, 4, 4, [&](int) { ADD_FAILURE(); }));
    EXPECT_EQ(info.GetRowTotal(), 0);
    EXPECT_EQ(info.GetRowPos(), 0);
}

TEST(RowLoop, StopRequestFromAnotherThread) {
    // With the 50 microsecond sleep per row, a million rows would take at least 50 seconds, which
    // leaves ample time for the request to land.
    CPxImage img(PXCM_GRAY8, 4, 1000000, 0);
    CPxImageInfo& info = img.GetImageInfo();
    std::atomic<bool> started{false};
    // The watcher waits until a row has run because the start of the loop clears the stop request.
    // A request set earlier would be lost and the loop would run to the end.
    std::thread watcher([&] {
        while (!started.load()) std::this_thread::yield();
        info.SetStopRequest(1);
    });
    int rows = 0;
    const bool done = px::ForEachRow(info, 0, img.Height(), [&](int y) {
        ++rows;
        if (y == 10) started = true;
        // Slow enough rows that the request arrives long before the end.
        if (y > 10) std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread terminates the program.
    watcher.join();
    EXPECT_FALSE(done);
    EXPECT_LT(rows, img.Height());
    EXPECT_EQ(info.GetRowPos(), img.Height());
}

TEST(RowLoop, SpansMatchABruteForceScan) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(0, 70), kind(0, 3);
    for (int iter = 0; iter < 2000; ++iter) {
        const int n = len(rng);
        // The extra eight bytes keep the buffer non-empty when n is 0, and a read of up to eight
        // bytes past the row stays inside the vector.
        std::vector<uint8_t> row(static_cast<size_t>(n) + 8, 0);
        // Long runs and single bytes, values 0, 255 and others.
        for (int x = 0; x < n;) {
            // A run is 21 bytes long for one draw in four, otherwise 1 to 4 bytes, and is cut off
            // at the end of the row.
            const int run = 1 + (kind(rng) == 0 ? 20 : kind(rng));
            // About half the runs are 0. The others are mostly 255, with some values from 1 to 4,
            // so a scan that accepted only 255 would fail.
            const uint8_t v = kind(rng) < 2 ? 0 : (kind(rng) ? 255 : 1 + kind(rng));
            for (int k = 0; k < run && x < n; ++k) row[static_cast<size_t>(x++)] = v;
        }
        const int left = n ? std::uniform_int_distribution<int>(0, n)(rng) : 0;
        // Drawing right from [left, n] keeps the bounds in order and lets them be equal, which
        // must give no spans.
        const int right = std::uniform_int_distribution<int>(left, n)(rng);
        std::vector<std::pair<int, int>> want, got;
        // The oracle clips to [left, right): with non-zero bytes at 2 to 9, left 4 and right 7, it
        // yields the single span (4, 7).
        for (int x = left; x < right;) {
            if (!row[static_cast<size_t>(x)]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < right && row[static_cast<size_t>(x)]) ++x;
            want.emplace_back(x0, x);
        }
        px::ForEachSpan(row.data(), left, right, [&](int a, int b) { got.emplace_back(a, b); });
        ASSERT_EQ(got, want) << "iteration " << iter;
    }
}

TEST(RowLoop, MaskedRowsVisitExactlyTheAreaOfInterest) {
    CPxImage img(PXCM_GRAY8, 20, 12, 1);
    CRgn a, b;
    a.CreateRectRgn(2, 1, 9, 6);
    b.CreateRectRgn(5, 3, 17, 11);
    // XOR cuts the overlap out of the region, so rows 3 to 5 have two spans each, [2, 5) and [9,
    // 17), with a gap between them.
    a.CombineRgn(&a, &b, RGN_XOR);
    img.GetImageInfo().SetAOIRgn(&a);
    CRect rect;
    CPxBImage mask;
    img.GetAOIInfo(rect, mask);
    std::vector<int> visits(20 * 12, 0);
    // Visits are counted rather than flagged, so a pixel covered by two spans shows up as 2 in the
    // comparison below.
    EXPECT_TRUE(px::ForEachMaskedRow(img.GetImageInfo(), rect, mask, [&](int y, int x0, int x1) {
        EXPECT_EQ(img.GetImageInfo().GetRowPos(), y);
        for (int x = x0; x < x1; ++x) ++visits[size_t(y * 20 + x)];
    }));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(visits[size_t(y * 20 + x)], a.PtInRegion(x, y) ? 1 : 0) << x << "," << y;
    EXPECT_EQ(img.GetImageInfo().GetRowTotal(), rect.Height());
    EXPECT_EQ(img.GetImageInfo().GetRowPos(), rect.Height());

    // A span that fails ends the loop after it.
    int spans = 0;
    // Rows 1 and 2 have one span each, so the third span is in row 3, which has two. The count of
    // 3 shows that the loop ends within the row and skips its other span.
    EXPECT_FALSE(px::ForEachMaskedRow(img.GetImageInfo(), rect, mask,
                                      [&](int, int, int) { return ++spans < 3; }));
    EXPECT_EQ(spans, 3);
}

TEST(Dispatch, EveryFormatGivesItsSampleTypeAndChannels) {
    const struct {
        PXT_IDataFormat format;
        int sampleBytes, channels;
        bool isFloat;
    } table[] = {
        {PXDF_8U, 1, 1, false},    {PXDF_8U_C3, 1, 3, false},  {PXDF_8U_C4, 1, 4, false},
        {PXDF_16U, 2, 1, false},   {PXDF_16U_C3, 2, 3, false}, {PXDF_16U_C4, 2, 4, false},
        {PXDF_32, 4, 1, false},    {PXDF_64, 8, 1, false},     {PXDF_32F, 4, 1, true},
        {PXDF_32F_C3, 4, 3, true}, {PXDF_32F_C4, 4, 4, true},  {PXDF_64F, 8, 1, true},
    };
    for (const auto& t : table) {
        // The starting values match no table entry, so a body that was not run cannot pass the
        // checks.
        int bytes = 0, channels = 0, isFloat = -1;
        const int r = px::DispatchFormat(t.format, -1, [&](auto tag) {
            using Tag = decltype(tag);
            bytes = sizeof(typename Tag::Sample);
            channels = Tag::kChannels;
            isFloat = std::is_floating_point_v<typename Tag::Sample>;
            EXPECT_EQ(Tag::kFormat, t.format);
            return 1;
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(bytes, t.sampleBytes) << t.format;
        EXPECT_EQ(channels, t.channels) << t.format;
        EXPECT_EQ(isFloat, t.isFloat ? 1 : 0) << t.format;
    }
    // The body would return 1, so -1 can only be the fallback, for the empty format and for a
    // value outside the enumeration's table above.
    EXPECT_EQ(px::DispatchFormat(PXDF_NONE, -1, [](auto) { return 1; }), -1);
    EXPECT_EQ(px::DispatchFormat(static_cast<PXT_IDataFormat>(101), -1, [](auto) { return 1; }),
              -1);
}

TEST(Dispatch, AcceptedListAndPixelSizeCheck) {
    auto onlyGrey = [](const CPxImage& img) {
        // The template list limits which formats reach the body. The fallback 0 cannot be mistaken
        // for a result, because sizeof is at least 1.
        return px::DispatchImage<PXDF_8U, PXDF_16U>(
            img, 0, [&](auto tag) { return int(sizeof(typename decltype(tag)::Sample)); });
    };
    EXPECT_EQ(onlyGrey(CPxImage(PXCM_GRAY8, 2, 2)), 1);
    // The 12-bit grey model is handled as PXDF_16U, hence two bytes per sample.
    EXPECT_EQ(onlyGrey(CPxImage(PXCM_GRAY12, 2, 2)), 2);
    EXPECT_EQ(onlyGrey(CPxImage(PXCM_RGB24, 2, 2)), 0);
    EXPECT_EQ(onlyGrey(CPxImage()), 0);
    // The packed 24-bit integer model shares PXDF_32 but its pixels are 3 bytes: refused.
    auto any = [](const CPxImage& img) {
        return px::DispatchImage(img, 0, [](auto) { return 1; });
    };
    EXPECT_EQ(any(CPxImage(PXCM_INT32, 2, 2)), 1);
    EXPECT_EQ(any(CPxImage(PXCM_INT24, 2, 2)), 0);
    EXPECT_EQ(any(CPxImage(PXCM_INT48, 2, 2)), 0);
    EXPECT_EQ(any(CPxImage(PXCM_DOUBLE64, 2, 2)), 1);

    // A typed row kernel written once: the sum of the first row for any one-channel format.
    CPxImage w(PXCM_GRAY16, 3, 1, 1);
    const uint16_t v[3] = {1000, 2000, 3000};
    std::memcpy(w.GetLineData(0), v, sizeof v);
    // The body is compiled for each of the three listed formats, so it must be valid for integer
    // and float samples alike; only the 16-bit version runs here.
    const double sum = px::DispatchImage<PXDF_8U, PXDF_16U, PXDF_32F>(w, -1.0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        const T* row = px::RowPtr<T>(w, 0);
        double s = 0;
        for (int x = 0; x < w.Width(); ++x) s += row[x];
        return s;
    });
    EXPECT_EQ(sum, 6000.0);
}

}  // namespace
