// CPxWaterShed: splitting touching discs, giving single objects back whole, the area mask, the
// progress bar and objects that need no splitting.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "ObjectTestSupport.h"
#include "WaterShedOracle.h"
#include "pxvision/objects/PxWaterShed.h"
#include "pxvision/platform/PxDialog.h"
#include "pxvision/platform/PxThreadSupport.h"

namespace {

using objtest::SameBytes;

void Disc(CPxBImage& img, int cx, int cy, int r) {
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) img.SetAt(x, y, 255);
}

// A w x h image with the rectangle r set to 255.
void Box(CPxBImage& img, int w, int h, CRect r) {
    img.Create(w, h, 1);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) img.SetAt(x, y, 255);
}


int CountObjects(const CPxBImage& img, bool eight) {
    CPxBImage all;
    all.Create(img.Width(), img.Height(), 0);
    all.SetAll(255);
    std::vector<int> index(size_t(img.Width()) * img.Height(), -1);
    return objtest::FloodLabel(img, all, eight, 255, 0, index);
}

// A bar that counts the steps it is given.
struct CountingBar : CProgressCtrl {
    CountingBar() {
        SetRange32(0, 1 << 30);
        SetStep(1);
    }
};

}  // namespace

TEST(WaterShed, TwoOverlappingDiscsSplitByOneLine) {
    CPxBImage img;
    img.Create(64, 40, 1);
    Disc(img, 20, 20, 12);
    Disc(img, 42, 20, 12);  // overlapping by two pixels, a neck 9 pixels high at x = 31
    const CPxBImage before(img);
    ASSERT_EQ(CountObjects(img, false), 1);

    CPxWaterShed ws;
    ASSERT_EQ(ws.Create(&img, nullptr), 1);
    ASSERT_EQ(ws.AutoSplit(8), 1);

    EXPECT_EQ(CountObjects(img, false), 2);
    EXPECT_EQ(CountObjects(img, true), 2) << "the line separates even diagonally";
    // Only the neck lost pixels: a line one pixel wide there, nothing anywhere else.
    int removed = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            ASSERT_FALSE(img.GetAt(x, y) && !before.GetAt(x, y)) << "grew outside at " << x << "," << y;
            if (before.GetAt(x, y) && !img.GetAt(x, y)) {
                ++removed;
                EXPECT_GE(x, 30);
                EXPECT_LE(x, 32);
            }
        }
    EXPECT_GE(removed, 9);
    EXPECT_LE(removed, 12);
    // The label image carries the two objects where the source has them.
    CPxLabel& label = ws.GetLabel();
    EXPECT_EQ(label.GetObjectCount(), 2);
    EXPECT_EQ(label.GetIndex(10, 20), 0);
    EXPECT_EQ(label.GetIndex(50, 20), 1);
}

TEST(WaterShed, SingleObjectsComeBackWhole) {
    struct Case {
        const char* what;
        int iterations;
    };
    for (const Case c : {Case{"a disc", 6}, Case{"a disc eroded to nothing but its seed", 14}}) {
        CPxBImage img;
        img.Create(40, 40, 1);
        Disc(img, 19, 20, 13);
        const CPxBImage before(img);
        CPxWaterShed ws;
        ws.Create(&img, nullptr);
        ws.AutoSplit(c.iterations);
        EXPECT_TRUE(SameBytes(img, before)) << c.what;
    }
}

TEST(WaterShed, ThinObjectsAreNeverEroded) {
    // A line, a diagonal line and a 2-pixel-wide bar: every pixel is a border pixel.
    CPxBImage img;
    objtest::FromPicture(img, {
                                  "..........................",
                                  ".##########......#........",
                                  "..................#.......",
                                  "....###########....#......",
                                  "....###########.....#.....",
                                  "..........................",
                              });
    const CPxBImage before(img);
    CPxWaterShed ws;
    ws.Create(&img, nullptr);
    ws.WaterShed(5);
    EXPECT_TRUE(SameBytes(img, before));
}

TEST(WaterShed, ObjectsAlreadyApartEndAfterOneGrowingStep) {
    // Separate objects, two of them meeting only at a corner, and a single pixel beside a
    // square's corner: nothing is taken over, and no object asks for a second step.
    CPxBImage img;
    objtest::FromPicture(img, {
                                  "..............",
                                  ".###.....##...",
                                  ".###.....##...",
                                  ".###.......##.",
                                  "....#......##.",
                                  "..............",
                                  "..........###.",
                                  ".#........###.",
                                  "..........###.",
                              });
    const CPxBImage before(img);
    CountingBar bar;
    CPxWaterShed ws;
    ws.Create(&img, nullptr);
    ws.SetProgCtrl(&bar);
    ws.WaterShed(0);
    EXPECT_EQ(bar.GetPos(), 0) << "WaterShed(0) takes no step";
    EXPECT_TRUE(SameBytes(img, before));
    const int objects = ws.GetLabel().GetObjectCount();
    ws.Restore(0);
    EXPECT_EQ(bar.GetPos(), 1) << "one growing step";
    EXPECT_TRUE(SameBytes(img, before));
    EXPECT_EQ(ws.GetLabel().GetObjectCount(), objects);
    const int pixel = ws.GetLabel().GetIndex(4, 4), square = ws.GetLabel().GetIndex(3, 3);
    EXPECT_GE(pixel, 0);
    EXPECT_GE(square, 0);
    EXPECT_NE(pixel, square) << "the single pixel keeps a label of its own";
}

TEST(WaterShed, ProgressBarStepsPerIterationAndGrowingStep) {
    // A 15 x 15 square loses one ring per layer and gains one per growing step.
    CPxBImage img;
    Box(img, 25, 25, CRect(5, 5, 20, 20));
    const CPxBImage before(img);
    CountingBar bar;
    CPxWaterShed ws;
    ws.Create(&img, nullptr);
    ws.SetProgCtrl(&bar);
    ws.WaterShed(3);
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(ws.GetLabel().GetMER(0), CRect(8, 8, 17, 17));
    ws.Restore(3);
    // Three rings to grow back, and one more in which the square gains nothing.
    EXPECT_EQ(bar.GetPos(), 3 + 4);
    EXPECT_TRUE(SameBytes(img, before));
}

TEST(WaterShed, DispatchesOneWaitingMessagePerStep) {
    // On a thread of its own, so that its queue is its own.
    int handled = -1;
    std::thread([&] {
        CPxBImage img;
        Box(img, 25, 25, CRect(5, 5, 20, 20));
        int seen = 0;
        px::SetThreadMessageHandler([&](const MSG&) { return LRESULT(++seen); });
        for (int i = 0; i < 20; ++i) PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
        CPxWaterShed ws;
        ws.Create(&img, nullptr);
        ws.AutoSplit(3);  // 3 layers and 4 growing steps
        handled = seen;
        px::SetThreadMessageHandler(nullptr);
    }).join();
    EXPECT_EQ(handled, 7);
}

TEST(WaterShed, AreaMaskBandCountsAsOutside) {
    CPxBImage img;
    Box(img, 40, 20, CRect(2, 3, 38, 17));
    const CPxBImage before(img);
    CPxBImage area;
    area.Create(40, 20, 0);
    area.SetAll(255);
    for (int y = 0; y < 20; ++y)
        for (int x = 18; x < 21; ++x) area.SetAt(x, y, 0);

    CPxWaterShed ws;
    ws.Create(&img, &area);
    ws.AutoSplit(2);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool band = x >= 18 && x < 21;
            EXPECT_EQ(img.GetAt(x, y), band ? 0 : before.GetAt(x, y)) << x << "," << y;
        }
    EXPECT_EQ(CountObjects(img, true), 2);
}

TEST(WaterShed, AreaMaskLargerThanTheImageStaysInsideIt) {
    // A mask twice the image's size must not let a neighbour beyond the image count as inside
    // (objects touch the right and bottom edges).
    CPxBImage img;
    img.Create(30, 20, 1);
    Disc(img, 24, 14, 8);
    Disc(img, 10, 14, 8);
    CPxBImage expected(img);
    {
        CPxWaterShed ws;
        ws.Create(&expected, nullptr);
        ws.AutoSplit(6);
    }
    CPxBImage big;
    big.Create(60, 40, 0);
    big.SetAll(255);
    CPxWaterShed ws;
    ws.Create(&img, &big);
    ws.AutoSplit(6);
    EXPECT_TRUE(SameBytes(img, expected));
}

TEST(WaterShed, PixelsBeyondASmallerAreaMaskCountAsOutside) {
    // The area mask covers the left half only: the right half of the bar has no inside
    // neighbour, erodes in the first layer and is never regrown.
    CPxBImage img, area;
    Box(img, 30, 12, CRect(2, 2, 28, 10));
    area.Create(15, 12, 0);
    area.SetAll(255);
    CPxWaterShed ws;
    ws.Create(&img, &area);
    ws.AutoSplit(1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool kept = x >= 2 && x < 15 && y >= 2 && y < 10;
            EXPECT_EQ(img.GetAt(x, y), kept ? 255 : 0) << x << "," << y;
        }
}

TEST(WaterShed, EqualsThePlainPhasesOnRandomDiscs) {
    // Touching discs of many sizes, with and without an area mask (holes and a band), some
    // objects at the image's edges: source, labels and growing steps as the plain version has
    // them.
    std::mt19937 rng(24);
    for (int round = 0; round < 12; ++round) {
        const int w = 40 + int(rng() % 80), h = 30 + int(rng() % 60);
        CPxBImage img;
        img.Create(w, h, 1);
        for (int d = 0; d < 3 + int(rng() % 12); ++d)
            Disc(img, int(rng() % w), int(rng() % h), 2 + int(rng() % 12));
        CPxBImage area;
        if (round % 3 != 0) objtest::RandomBinary(area, w + int(rng() % 3), h, 0.9, rng(), true);
        const int iterations = int(rng() % 9);
        CPxBImage plainImg(img);
        objtest::PlainWaterShed plain(plainImg, round % 3 ? &area : nullptr);
        plain.Erode(iterations);
        const int steps = plain.Restore();

        CountingBar bar;
        CPxWaterShed ws;
        ws.Create(&img, round % 3 ? &area : nullptr);
        ws.SetProgCtrl(&bar);
        ws.AutoSplit(iterations);
        ASSERT_TRUE(SameBytes(img, plainImg)) << "round " << round;
        EXPECT_EQ(bar.GetPos(), iterations + steps) << "round " << round;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(ws.GetLabel().GetIndex(x, y), plain.Label().GetIndex(x, y))
                    << "round " << round << " at " << x << "," << y;
    }
}

TEST(WaterShed, WithoutSourceNothingRuns) {
    CPxWaterShed ws;
    CPxBImage empty;
    EXPECT_EQ(ws.Create(nullptr, nullptr), 0);
    EXPECT_EQ(ws.Create(&empty, nullptr), 0);
    EXPECT_EQ(ws.AutoSplit(3), 1);
}

TEST(WaterShed, SourceRecreatedAtAnotherSizeIsLeftAlone) {
    // The phases write the source at the positions of the labels made at Create: a source
    // made smaller (or larger) since then is not written at all.
    for (int side : {12, 60}) {
        CPxBImage img;
        img.Create(40, 40, 1);
        Disc(img, 12, 20, 9);
        Disc(img, 28, 20, 9);
        CPxWaterShed ws;
        ASSERT_EQ(ws.Create(&img, nullptr), 1);
        img.Create(side, side, 1);
        img.SetAll(255);
        const CPxBImage before(img);
        EXPECT_EQ(ws.AutoSplit(4), 1);
        EXPECT_TRUE(SameBytes(img, before)) << side;
    }
}
