// CPxImageUtil::Invert: the per-pixel rule over every kind of area of interest, the refused
// models and targets, the same bytes on one and many threads, and a stop partway.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"
#include "tests/support/PxTestAOI.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxTestThreads.h"

namespace {

// The plain rule: inside the area, 255 - v for grey (into want) and for the first three bytes
// of colour; everything else as before.
CPxImage InvertOracle(const CPxImage& src, const CPxImage& targetBefore, bool colour) {
    CPxImage want(colour ? src : targetBefore);
    const int n = colour ? 3 : 1;
    pxtest::ForEachAOIPixel(src, [&](int x, int y) {
        for (int c = 0; c < n; ++c) want.GetAt(x, y)[c] = BYTE(255 - src.GetAt(x, y)[c]);
    });
    return want;
}

TEST(ImageUtilInvert, EveryAreaKindAgainstThePerPixelRule) {
    pxtest::SmallChunks split;  // the small images share their rows out too
    const PXT_ColorModel models[] = {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32};
    for (PXT_ColorModel model : models) {
        for (pxtest::AOIShape shape : pxtest::AllAOIShapes()) {
            for (int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message()
                             << "model " << model << ", " << pxtest::AOIShapeName(shape) << ", "
                             << threads << " threads");
                pxtest::ThreadCount t(threads);
                CPxImage src = pxtest::RandomImage(model, 61, 47, 3);
                pxtest::SetAOIShape(src, shape);
                const bool colour = model != PXCM_GRAY8;
                // A grey target larger than the source: only the source's area is written.
                CPxImage target = pxtest::RandomImage(PXCM_GRAY8, 70, 50, 4);
                const CPxImage want = InvertOracle(src, target, colour);
                CPxImageUtil util(&src);
                ASSERT_EQ(util.Invert(target), 1);
                EXPECT_TRUE(pxtest::SameImage(colour ? src : target, want));
                EXPECT_EQ(src.GetImageInfo().GetRowPos(), src.GetImageInfo().GetAOIRect().Height());
            }
        }
    }
}

TEST(ImageUtilInvert, GreyInPlaceInvertsTheAreaOnly) {
    CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 9);
    pxtest::SetAOIShape(img, pxtest::AOIShape::kRegion);
    const CPxImage before(img);
    const CPxImage want = InvertOracle(before, before, false);
    CPxImageUtil util(&img);
    ASSERT_EQ(util.Invert(img), 1);
    EXPECT_TRUE(pxtest::SameImage(img, want));
}

// Refused: no image, models other than 110, 130, 140 (also those sharing their data formats),
// a grey target that is missing, not 8-bit or too small. Nothing is written.
TEST(ImageUtilInvert, RefusedModelsAndTargetsChangeNothing) {
    CPxImage target = pxtest::RandomImage(PXCM_GRAY8, 20, 20, 1);
    CPxImage none;
    EXPECT_EQ(CPxImageUtil().Invert(target), 0);
    EXPECT_EQ(CPxImageUtil(&none).Invert(target), 0);
    for (PXT_ColorModel model : {PXCM_INDEX8, PXCM_HSI24, PXCM_HSIA32, PXCM_GRAY16, PXCM_RGB48,
                                 PXCM_INT24, PXCM_INT32, PXCM_FLOAT32}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CPxImage src = pxtest::RandomImage(model, 20, 20, 2);
        const CPxImage before(src), targetBefore(target);
        EXPECT_EQ(CPxImageUtil(&src).Invert(target), 0);
        EXPECT_TRUE(pxtest::SameImage(src, before));
        EXPECT_TRUE(pxtest::SameImage(target, targetBefore));
    }
    CPxImage grey = pxtest::RandomImage(PXCM_GRAY8, 20, 20, 3);
    CPxImage missing, wide = pxtest::RandomImage(PXCM_GRAY16, 20, 20, 4);
    CPxImage narrow = pxtest::RandomImage(PXCM_GRAY8, 19, 20, 5);
    CPxImage low = pxtest::RandomImage(PXCM_GRAY8, 20, 19, 6);
    for (CPxImage* t : {&missing, &wide, &narrow, &low}) {
        const CPxImage before(*t);
        EXPECT_EQ(CPxImageUtil(&grey).Invert(*t), 0);
        EXPECT_TRUE(pxtest::SameImage(*t, before));
    }
}

// A stop request while the rows run: 0, the completion mark written, and the rows done are
// inverted rows above some row, the rest untouched. (A request that arrives when every chunk is
// already claimed still gives 0 with all rows done: tried again until a stop cuts the rows.)
TEST(ImageUtilInvert, StopPartwayLeavesAPrefixOfRows) {
    pxtest::ThreadCount t(4);
    pxtest::SmallChunks split(1 << 14);  // 16 chunks: most are unclaimed at the request
    // Tall enough that the loop is still running when the stopper, started first, sees the
    // first published row, even on a loaded two-core machine.
    const int w = 1500, h = 4800;
    bool stopped = false;
    for (int attempt = 0; attempt < 50 && !stopped; ++attempt) {
        CPxImage img = pxtest::RandomImage(PXCM_RGB24, w, h, 7);
        const CPxImage before(img);
        CPxImageInfo& info = img.GetImageInfo();
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done.load() && info.GetRowPos() <= 0) std::this_thread::yield();
            info.SetStopRequest(1);
        });
        CPxImage unused;
        const int r = CPxImageUtil(&img).Invert(unused);
        done = true;
        stopper.join();
        EXPECT_EQ(info.GetRowPos(), h);
        if (r == 1) continue;  // finished before the request arrived: try again
        int y = 0;
        auto inverted = [&](int row) {
            for (int x = 0; x < 3 * w; ++x)
                if (img.GetLineData(row)[x] != BYTE(255 - before.GetLineData(row)[x])) return false;
            return true;
        };
        while (y < h && inverted(y)) ++y;
        stopped = y < h;
        for (; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(img.GetLineData(y), before.GetLineData(y), size_t(3 * w)))
                << "row " << y << " touched after the stop";
    }
    EXPECT_TRUE(stopped) << "the stop request never arrived while rows were running";
}

}  // namespace
