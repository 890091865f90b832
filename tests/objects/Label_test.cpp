/*
 * Checks connected-component labelling against a brute-force flood fill, hand-drawn pictures and,
 * where OpenCV is built in, OpenCV's own result. The randomized tests draw an image, give it an
 * area, let Oracle work out the index image, counts and cleaned pixels, and compare them with what
 * Create produced. ExpectConsistent then derives boxes and pixel counts again from the label's own
 * index image, so the statistics cannot drift from the labels. Create with a noise size writes to
 * its source image, so tests either run Oracle first or draw a new picture per run. The cancel
 * tests share one progress manager and one stage observer, which the fixture resets after each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxObjectStages.h"
#include "tests/objects/ObjectTestSupport.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using objtest::AreaKind;

// Flattens the index image row by row, so pixel (x, y) lands at y * width + x. Expected::index
// uses the same layout, which lets the two vectors be compared directly.
std::vector<int> IndexOf(CPxLabel& label) {
    std::vector<int> out;
    for (int y = 0; y < label.Height(); ++y)
        for (int x = 0; x < label.Width(); ++x) out.push_back(label.Get2DIndex()[y][x]);
    return out;
}

std::vector<uint8_t> PixelsOf(const CPxBImage& img) {
    std::vector<uint8_t> out;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) out.push_back(img.GetAt(x, y));
    return out;
}

// The counts, rectangles and pixel counts of label agree with its own index image.
void ExpectConsistent(CPxLabel& label) {
    std::vector<CRect> boxes;
    std::vector<int> pixels;
    objtest::BoxesOf(IndexOf(label), label.Width(), label.GetTotalCount(), boxes, pixels);
    // Objects are numbered before background labels, so their count is a prefix of the total. A
    // failed ASSERT leaves this helper alone; the calling test carries on.
    ASSERT_LE(label.GetObjectCount(), label.GetTotalCount());
    for (int l = 0; l < label.GetTotalCount(); ++l) {
        EXPECT_EQ(label.GetMER(l), boxes[size_t(l)]) << "label " << l;
        EXPECT_EQ(label.GetPixelCount(l), pixels[size_t(l)]) << "label " << l;
    }
    // Unlabelled pixels hold -1 and pass; this catches an index that names a label beyond the
    // reported count.
    for (int v : IndexOf(label)) EXPECT_LT(v, label.GetTotalCount());
}

// What the five-argument Create must give, by flood fill: objects, noise removed from the
// image (set to the background's value), objects again and, with background, the complementary background after them.
struct Expected {
    // Row-major, -1 where a pixel has no label. Objects own 0 .. objects - 1 and background
    // components own objects .. total - 1.
    std::vector<int> index;
    std::vector<uint8_t> image;
    int objects = 0, total = 0;
};

// Floods twice: once to measure the components, then again after the small ones are erased. The
// source is const and the edits go to the local img, so the caller can still pass the uncleaned
// image to Create.
Expected Oracle(const CPxBImage& source, bool eight, int minSize, bool background,
                uint8_t value) {
    CPxBImage img(source);
    CRect r;
    CPxBImage mask;
    img.GetAOIInfo(r, mask);
    const int w = img.Width();
    // FloodLabel writes only the pixels it labels, so the rest must already hold -1.
    std::vector<int> index(size_t(w) * img.Height(), -1);
    const int n = objtest::FloodLabel(img, mask, eight, value, 0, index);
    std::vector<CRect> boxes;
    std::vector<int> pixels;
    objtest::BoxesOf(index, w, n, boxes, pixels);
    // The sizes were all measured before the first pixel changes, so the order of erasing does not
    // matter. The test is strict: minSize 3 erases components of 1 and 2 pixels and keeps one of
    // 3, and minSize 0 erases nothing.
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i] >= 0 && pixels[size_t(index[i])] < minSize)
            img.SetAt(int(i % size_t(w)), int(i / size_t(w)), value == 0 ? 255 : 0);
    Expected e;
    // Erasing leaves gaps in the first numbering, so the labels are rebuilt from scratch and run
    // from 0 without gaps.
    e.index.assign(index.size(), -1);
    e.objects = e.total = objtest::FloodLabel(img, mask, eight, value, 0, e.index);
    // The background takes the opposite connectivity, so a diagonal line of eight-connected
    // objects separates the two sides of it. Numbering continues at e.objects in the same index;
    // the passes cannot overlap, since a pixel has either the one value or the other.
    if (background)
        e.total = objtest::FloodLabel(img, mask, !eight, value == 0 ? 255 : 0, e.objects, e.index);
    e.image = PixelsOf(img);
    return e;
}

TEST(Label, RandomImagesEqualFloodFillInEveryKindOfArea) {
    const AreaKind kinds[] = {AreaKind::kWhole, AreaKind::kRect, AreaKind::kRegion,
                              AreaKind::kMask};
    int checked = 0;
    for (AreaKind kind : kinds) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            for (bool eight : {false, true}) {
                CPxBImage img;
                // Widths around the 16- and 64-pixel word sizes of the run finder.
                const int w = int(13 + seed * 11 % 120), h = int(9 + seed * 7 % 40);
                // The product is taken before the remainder: seed 1 gives 24 x 16, seed 10 gives
                // 123 x 39 and seed 11 drops back to 14 x 46. The density runs from 0.25 at seed
                // 10 to 0.70 at seed 9, and even seeds are smoothed into blobs.
                objtest::RandomBinary(img, w, h, 0.25 + 0.05 * (seed % 10), seed, seed % 2 == 0);
                // Must follow RandomBinary, because the area's shape is computed from the image's
                // width and height.
                objtest::SetArea(img, kind, seed);
                CPxLabel label;
                const int total = label.Create(&img, eight ? NEIGHBOR_8 : NEIGHBOR_4, 255);
                // Size 0 and no background match the three-argument Create, which takes neither
                // setting.
                const Expected e = Oracle(img, eight, 0, false, 255);
                ASSERT_EQ(total, e.total) << "seed " << seed << " kind " << int(kind);
                EXPECT_EQ(label.GetObjectCount(), e.objects);
                ASSERT_EQ(IndexOf(label), e.index) << "seed " << seed << " kind " << int(kind);
                ExpectConsistent(label);
                ++checked;
            }
        }
    }
    // Four kinds, twelve seeds and two connectivities make 96 runs; a loop that silently did
    // nothing would show here.
    EXPECT_EQ(checked, 4 * 12 * 2);
}

TEST(Label, NoiseRemovalAndBackgroundEqualFloodFill) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        for (int minSize : {0, 3, 7}) {
            for (int background : {0, 1}) {
                for (bool eight : {false, true}) {
                    // Value 0 labels the dark pixels, so erased noise becomes 255 instead of 0.
                    for (uint8_t value : {uint8_t(255), uint8_t(0)}) {
                        CPxBImage img;
                        objtest::RandomBinary(img, 70, 31, 0.45, seed, seed % 2);
                        // Seeds 3, 6 and 9 get a mask, the others a region.
                        objtest::SetArea(img, seed % 3 ? AreaKind::kRegion : AreaKind::kMask, seed);
                        // Has to come before Create, which erases noise from img itself. Computed
                        // afterwards, the expected image would start from pixels already cleaned
                        // and prove nothing about which ones were removed.
                        const Expected e = Oracle(img, eight, minSize, background, value);
                        CPxLabel label;
                        const int total = label.Create(&img, eight ? NEIGHBOR_8 : NEIGHBOR_4,
                                                       minSize, background, value);
                        SCOPED_TRACE(::testing::Message() << "seed " << seed << " min " << minSize
                                                          << " bg " << background << " eight "
                                                          << eight << " value " << int(value));
                        EXPECT_EQ(total, e.total);
                        EXPECT_EQ(label.GetObjectCount(), e.objects);
                        // Compares the whole image, not just the area, so a pixel changed outside
                        // the area fails too: Oracle leaves those alone because their index stays
                        // -1.
                        EXPECT_EQ(PixelsOf(img), e.image);
                        ASSERT_EQ(IndexOf(label), e.index);
                        ExpectConsistent(label);
                    }
                }
            }
        }
    }
}

// Worked cases: picture ('#' = 255), connectivity, noise size, background labels, and the
// expected index picture ('.' = -1, digits = labels).
struct Case {
    const char* name;
    std::vector<std::string> picture;
    PXT_IPNeighbor nb;
    int minSize, background;
    std::vector<std::string> expected;
    // The total adds background components to the objects: the ring case has 1 object and 3
    // labels, the outside being 1 and the hole 2.
    int objects, total;
};

TEST(Label, WorkedCases) {
    // Labels follow the raster order of each component's first pixel, which is why a higher object
    // precedes one further left. The two cases with the diagonal opening share a picture: pixel
    // (2, 2) meets the outside only at (3, 3). With eight-connected objects the background is
    // four-connected, so (2, 2) is a third label; with four-connected objects it joins the outside
    // and the total is 2.
    const Case cases[] = {
        {"diagonal pair in column 0, eight", {".#", "#."}, NEIGHBOR_8, 0, 0, {".0", "0."}, 1, 1},
        {"diagonal pair in column 0, four", {".#", "#."}, NEIGHBOR_4, 0, 0, {".0", "1."}, 2, 2},
        // The last pixel of a row and the first of the next are not neighbours.
        {"row end and next row start", {"..#", "#.."}, NEIGHBOR_8, 0, 0, {"..0", "1.."}, 2, 2},
        {"U shape is one label", {"#.#", "#.#", "###"}, NEIGHBOR_4, 0, 0, {"0.0", "0.0", "000"},
         1, 1},
        {"higher object first, then left", {"...#.", "#..#.", "#...."}, NEIGHBOR_4, 0, 0,
         {"...0.", "1..0.", "1...."}, 2, 2},
        {"same top row, left first", {"#.#", "#.#"}, NEIGHBOR_8, 0, 0, {"0.1", "0.1"}, 2, 2},
        {"ring: object, outside, hole",
         {".....", ".###.", ".#.#.", ".###.", "....."}, NEIGHBOR_8, 0, 1,
         {"11111", "10001", "10201", "10001", "11111"}, 1, 3},
        {"hole open only diagonally is its own component",
         {".....", ".###.", ".#.#.", ".##..", "....."}, NEIGHBOR_8, 0, 1,
         {"11111", "10001", "10201", "10011", "11111"}, 1, 3},
        {"four objects: the diagonal opening joins the outside",
         {".....", ".###.", ".#.#.", ".##..", "....."}, NEIGHBOR_4, 0, 1,
         {"11111", "10001", "10101", "10011", "11111"}, 1, 2},
        {"noise removal drops the 4-pixel object",
         {"##....###", "##....###", "........."}, NEIGHBOR_8, 5, 0,
         {"......000", "......000", "........."}, 1, 1},
        {"noise removal with background",
         {"##....###", "##....###", "........."}, NEIGHBOR_8, 5, 1,
         {"111111000", "111111000", "111111111"}, 1, 2},
        {"nothing to label", {"...", "..."}, NEIGHBOR_8, 0, 0, {"...", "..."}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPxBImage img;
        objtest::FromPicture(img, c.picture);
        CPxLabel label;
        // Cases without noise size and background use the short overload, so one table covers both
        // forms of Create.
        const int total = (c.minSize == 0 && !c.background)
                              ? label.Create(&img, c.nb, 255)
                              : label.Create(&img, c.nb, c.minSize, c.background, 255);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(label.GetTotalCount(), c.total);
        EXPECT_EQ(label.GetObjectCount(), c.objects);
        // Copied only to get the right dimensions; each cell is then overwritten from the label.
        // One character per label limits the pictures to labels 0 to 9.
        std::vector<std::string> got = c.expected;
        for (int y = 0; y < label.Height(); ++y)
            for (int x = 0; x < label.Width(); ++x) {
                const int v = label.GetIndex(x, y);
                got[size_t(y)][size_t(x)] = v < 0 ? '.' : char('0' + v);
            }
        EXPECT_EQ(got, c.expected);
        ExpectConsistent(label);
    }
}

TEST(Label, NoiseRemovalClearsTheSourceAndReportsTheCount) {
    CPxBImage img;
    objtest::FromPicture(img, {"##....###", "##....###", "........#"});
    CPxLabel label;
    ASSERT_EQ(label.Create(&img, NEIGHBOR_8, 255), 2);
    EXPECT_EQ(label.RemoveNoise(0), 0);
    // The left object has 4 pixels and the right one 7, so size 5 removes one object, and the
    // result counts objects, not pixels. After this the image and the labels disagree until Create
    // runs again.
    EXPECT_EQ(label.RemoveNoise(5), 1);
    EXPECT_EQ(img.GetAt(0, 0), 0);
    EXPECT_EQ(img.GetAt(6, 0), 255);
    // The labelling itself is not changed by the removal.
    EXPECT_EQ(label.GetIndex(0, 0), 0);
    EXPECT_EQ(label.GetObjectCount(), 2);
}

// Dark objects on a white background: a removed speck takes the background's value, so it is
// gone from the source and from the relabelling, with or without background labels.
TEST(Label, NoiseRemovalOfDarkObjectsWhitensThem) {
    for (int background : {0, 1}) {
        CPxBImage img;
        objtest::FromPicture(img, {"#.###...#", "#.###...#", "#########"});  // '.' = 0
        CPxLabel label;
        // The speck in column 1 has 2 pixels, below 3, while the block in columns 5 to 7 has 6 and
        // stays as object 0. Once the speck is white, the white pixels form one component, so
        // background labels raise the total from 1 to 2.
        ASSERT_EQ(label.Create(&img, NEIGHBOR_4, 3, background, 0), background ? 2 : 1)
            << background;
        EXPECT_EQ(label.GetObjectCount(), 1);  // the two-pixel speck is gone
        EXPECT_EQ(img.GetAt(1, 0), 255);
        EXPECT_EQ(img.GetAt(1, 1), 255);
        EXPECT_EQ(img.GetAt(5, 0), 0);
        // The former speck belongs to background label 1, or to nothing when the background is not
        // labelled.
        EXPECT_EQ(label.GetIndex(1, 0), background ? 1 : -1);
        ExpectConsistent(label);
    }
}

TEST(Label, IndexAccessOutsideTheAreaIsRefused) {
    CPxBImage img;
    objtest::FromPicture(img, {"####", "####", "####"});
    // Right and bottom are exclusive, so the area is columns 1 to 3 of all three rows and column 0
    // lies outside it.
    CRect r(1, 0, 4, 3);
    img.GetImageInfo().SetAOIRect(r);
    CPxLabel label;
    ASSERT_EQ(label.Create(&img, NEIGHBOR_4, 255), 1);
    // The same -1 answers for a point outside the image, a point outside the area and an
    // unlabelled pixel, so a caller cannot tell them apart.
    EXPECT_EQ(label.GetIndex(-1, 0), -1);
    EXPECT_EQ(label.GetIndex(0, 0), -1);  // outside the area
    EXPECT_EQ(label.GetIndex(4, 0), -1);
    EXPECT_EQ(label.GetIndex(1, 0), 0);
    // A refused write returns 0, and the raw index image confirms that nothing was stored.
    EXPECT_EQ(label.SetIndex(0, 0, 7), 0);
    EXPECT_EQ(label.Get2DIndex()[0][0], -1);
    // Only the position is checked: 7 is accepted although label 0 is the only one.
    EXPECT_EQ(label.SetIndex(2, 1, 7), 1);
    EXPECT_EQ(label.GetIndex(2, 1), 7);
    EXPECT_EQ(label.GetMER(0), CRect(1, 0, 4, 3));
    // An unknown label gives an empty rectangle, not an exception.
    EXPECT_EQ(label.GetMER(5), CRect(0, 0, 0, 0));  // no such label
}

TEST(Label, CopiesOwnTheirResults) {
    CPxBImage a, b;
    objtest::FromPicture(a, {"#..#", "#..#"});
    objtest::FromPicture(b, {"####", "...."});
    CPxLabel label;
    label.Create(&a, NEIGHBOR_4, 255);
    // Taken before label is reused on b. If the two shared storage, the copy would then report b's
    // single label instead of a's two.
    CPxLabel copy(label);
    label.Create(&b, NEIGHBOR_4, 255);
    EXPECT_EQ(copy.GetTotalCount(), 2);
    EXPECT_EQ(copy.GetIndex(3, 1), 1);
    EXPECT_EQ(copy.GetMER(1), CRect(3, 0, 4, 2));
    // The source is held as a pointer to the same image; the image itself is not duplicated.
    EXPECT_EQ(copy.GetSource(), &a);
    // Assignment onto a filled object has to replace everything: (3, 1) was label 1 in a and is
    // unlabelled in b, whose lower row is empty.
    copy = label;
    EXPECT_EQ(copy.GetTotalCount(), 1);
    EXPECT_EQ(copy.GetIndex(3, 1), -1);
}

TEST(Label, BadSourcesGiveNoLabels) {
    CPxLabel label;
    // A null source and an image that was never created both end as zero labels, not as an error
    // or exception.
    EXPECT_EQ(label.Create(nullptr, NEIGHBOR_8, 255), 0);
    CPxBImage empty;
    EXPECT_EQ(label.Create(&empty, NEIGHBOR_8, 0, 1, 255), 0);
    EXPECT_EQ(label.GetTotalCount(), 0);
    EXPECT_EQ(label.Label(0, NEIGHBOR_8, 255), 0);
    // There is no labelled pixel to read here, so GetIndex has to refuse the point itself.
    EXPECT_EQ(label.GetIndex(0, 0), -1);
}

// Cancelling the progress run when the stage ending at `end` is about to open.
struct CancelAt {
    int end;
    // Static because the observer is registered as a plain function with a void pointer; self
    // carries the CancelAt object, which must outlive the registration. Cancelling from inside the
    // observer ties it to a stage, not to timing.
    static void Observe(void* self, int end) {
        if (static_cast<CancelAt*>(self)->end == end)
            PXF_GetProgressManager().OnMSGProgressThread(CPxProgressManager::CB_CANCEL, 0, 0);
    }
};

// The progress manager and the observer are global, so whatever a test leaves behind would reach
// the next one. Run arms a cancel and TearDown undoes it.
class CancelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CPxProgressManager& mgr = PXF_GetProgressManager();
        // An earlier test may already have created the shared manager, so it is created just once.
        if (!mgr.CheckCreated()) {
            ASSERT_EQ(mgr.Create(), 1);
        }
    }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early, so the observer never keeps a pointer to
        // the cancel member of a destroyed fixture.
        px::detail::SetStageObserver(nullptr, nullptr);
        PXF_GetProgressManager().Release();
    }
    // The end is stored before the observer is registered, so no stage is compared with an old
    // value.
    void Run(int end) {
        cancel.end = end;
        PXF_GetProgressManager().Initialize(1000);
        px::detail::SetStageObserver(&CancelAt::Observe, &cancel);
    }
    CancelAt cancel{0};
};

TEST_F(CancelFixture, CancelAtEachStageReturnsZeroAndKeepsAgreeingResults) {
    // Objects: a 2-pixel speck (removed with minSize 3) and a ring; the background has two
    // components.
    const std::vector<std::string> picture = {"##.......", "...####..", "...#..#..", "...####..",
                                              "........."};
    struct Stage {
        int end;
        int objects, total;  // what is left labelled
        bool speckRemoved;
    };
    // Each row shows what the stages before the cancelled one left. At 300 nothing is labelled; at
    // 500 speck and ring are; at 700 the speck is erased and the old labels are dropped; at 900
    // the ring is labelled again; at 1000 the outside and the hole bring the total to 3.
    const Stage stages[] = {{300, 0, 0, false}, {500, 2, 2, false}, {700, 0, 0, true},
                            {900, 1, 1, true},  {1000, 1, 3, true}};
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.end);
        // Drawn anew per stage because noise removal changes the image.
        CPxBImage img;
        objtest::FromPicture(img, picture);
        CPxLabel label;
        // A reused object: the earlier labelling must not survive in the counts.
        CPxBImage other;
        // Four separate objects, labelled before Run so that this call is not cancelled. A
        // leftover count would read 4.
        objtest::FromPicture(other, {"#.#.#.#"});
        label.Create(&other, NEIGHBOR_8, 255);
        Run(s.end);
        // Returns 0 for each cancel, even at 1000 where the labels are complete, so 0 does not
        // mean that the object is empty.
        EXPECT_EQ(label.Create(&img, NEIGHBOR_8, 3, 1, 255), 0);
        PXF_GetProgressManager().Release();
        EXPECT_EQ(label.GetObjectCount(), s.objects);
        EXPECT_EQ(label.GetTotalCount(), s.total);
        EXPECT_EQ(img.GetAt(0, 0), s.speckRemoved ? 0 : 255);
        ExpectConsistent(label);
    }
    // Without a cancel the same run completes.
    CPxBImage img;
    objtest::FromPicture(img, picture);
    CPxLabel label;
    // No stage here ends at -1, so the observer stays registered but never cancels. The 3 labels
    // are the ring, the outside and the hole.
    Run(-1);
    EXPECT_EQ(label.Create(&img, NEIGHBOR_8, 3, 1, 255), 3);
}

#if defined(PXV_HAVE_OPENCV)
TEST(Label, BoxesAndAreasEqualOpenCV) {
    cv::setNumThreads(0);  // serial: the peer's thread pool is not instrumented for the sanitizers
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (bool eight : {false, true}) {
            CPxBImage img;
            objtest::RandomBinary(img, 211, 157, 0.35 + 0.05 * seed, seed, seed % 2);
            cv::Mat m(img.Height(), img.Width(), CV_8U);
            for (int y = 0; y < img.Height(); ++y)
                for (int x = 0; x < img.Width(); ++x) m.at<uint8_t>(y, x) = img.GetAt(x, y);
            cv::Mat labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids,
                                                           eight ? 8 : 4, CV_32S);
            CPxLabel label;
            // OpenCV counts its background as label 0, hence n - 1 objects.
            ASSERT_EQ(label.Create(&img, eight ? NEIGHBOR_8 : NEIGHBOR_4, 255), n - 1);
            // Both lists are sorted before comparison, so the test does not depend on the two
            // sides numbering components alike. It compares boxes and areas, not the label of each
            // pixel.
            std::vector<std::tuple<int, int, int, int, int>> ours, theirs;
            for (int l = 0; l < label.GetTotalCount(); ++l) {
                const CRect r = label.GetMER(l);
                ours.emplace_back(r.left, r.top, r.Width(), r.Height(), label.GetPixelCount(l));
            }
            for (int l = 1; l < n; ++l)  // label 0 is OpenCV's background
                theirs.emplace_back(stats.at<int>(l, cv::CC_STAT_LEFT),
                                    stats.at<int>(l, cv::CC_STAT_TOP),
                                    stats.at<int>(l, cv::CC_STAT_WIDTH),
                                    stats.at<int>(l, cv::CC_STAT_HEIGHT),
                                    stats.at<int>(l, cv::CC_STAT_AREA));
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(ours, theirs) << "seed " << seed << " eight " << eight;
        }
    }
}
#endif

}  // namespace
