/*
 * Checks how a binary image becomes a tree of segments, objects first and background components
 * after them, and how border removal, hole filling and small-object removal change it. Most tests
 * draw a picture, call Plain to switch the settings off, enable the one under test, run Create and
 * read the segments through GetSO. The second argument of Create decides whether border removal
 * and hole filling reach the source image; small objects leave it either way. The last test
 * cancels runs through the global progress manager and stage observer, and unregisters the
 * observer before its cancel object goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxObjectStages.h"
#include "pxvision/objects/PxSegmentation.h"
#include "pxvision/platform/PxMessageBox.h"
#include "tests/objects/ObjectTestSupport.h"

namespace {

// Settings with everything off and no noise removal.
void Plain(CPxSegmentation& seg, int neighbor = 0) {
    // The settings must be in place before Create reads them. Value 1 selects eight-connected
    // objects.
    seg.GetSegInfo().neighbor = neighbor;
    seg.GetSegInfo().removeBorder = 0;
    seg.GetSegInfo().fillHoles = 0;
    // The default of 32 would erase most of these pictures: the ring, for example, has 16 pixels.
    seg.GetSegInfo().minSize = 0;
}

// Entry i is the parent of segment i, and -1 marks a segment with no parent.
std::vector<int> Parents(CPxSegmentation& seg) {
    std::vector<int> out;
    for (int i = 0; i < seg.GetSOCount(); ++i) out.push_back(seg.GetSO(i)->GetParent());
    return out;
}

const std::vector<std::string> kRing = {"........", ".######.", ".#....#.", ".#....#.",
                                        ".######.", "........"};

TEST(Segmentation, BlankImageIsOneBackgroundSegmentAtTheEdge) {
    CPxBImage img;
    img.Create(9, 7, 1);
    CPxSegmentation seg;
    Plain(seg);
    // Finding no object is still a success: the result is 1 and the background forms the one
    // segment.
    EXPECT_EQ(seg.Create(&img, 0), 1);
    ASSERT_EQ(seg.GetSOCount(), 1);
    EXPECT_EQ(seg.GetObjectCount(), 0);
    CPxSegObject* so = seg.GetSO(0);
    EXPECT_EQ(so->GetConnectBorder(), 1);
    EXPECT_EQ(so->GetParent(), -1);
    EXPECT_EQ(so->GetValue(), 0);
    // Background segments have no object number, and the whole 9 x 7 image makes their 63 pixels.
    EXPECT_EQ(so->GetObjectNumber(), -1);
    EXPECT_EQ(so->GetPixelCount(), 63);
    // An index equal to the count already throws; GetSO does not return null for it.
    EXPECT_THROW(seg.GetSO(1), CInvalidArgException);
}

TEST(Segmentation, RingGivesObjectOutsideAndHole) {
    CPxBImage img;
    objtest::FromPicture(img, kRing);
    CPxSegmentation seg;
    Plain(seg);
    ASSERT_EQ(seg.Create(&img, 0), 1);
    ASSERT_EQ(seg.GetSOCount(), 3);  // ring 0, outside 1, hole 2
    // The ring lies in the outside, the outside in nothing, and the hole in the ring.
    EXPECT_EQ(Parents(seg), (std::vector<int>{1, -1, 0}));
    CPxSegObject* ring = seg.GetSO(0);
    // Object numbers start at 1 while labels start at 0.
    EXPECT_EQ(ring->GetObjectNumber(), 1);
    EXPECT_EQ(ring->GetValue(), 255);
    EXPECT_EQ(ring->GetStartPoint(), CPoint(1, 1));
    EXPECT_EQ(ring->GetMER(), CRect(1, 1, 7, 5));
    // The 6 x 4 box less the 4 x 2 hole: 24 - 8 = 16.
    EXPECT_EQ(ring->GetPixelCount(), 16);
    // With one-pixel walls each ring pixel is on the outer border: 2 * (6 + 4) - 4 = 16, plus the
    // start repeated to close the contour.
    EXPECT_EQ(ring->GetBoundaryPtCount(), 17);  // 16 border pixels, start twice
    ASSERT_EQ(ring->GetChildren().GetSize(), 1);
    EXPECT_EQ(ring->GetChildren()[0], 2u);
    EXPECT_EQ(seg.GetSO(2)->GetPixelCount(), 8);
    EXPECT_EQ(seg.GetSO(1)->GetConnectBorder(), 1);
}

TEST(Segmentation, HoleFillingNeedsTheImageUpdate) {
    for (int update : {1, 0}) {
        CPxBImage img;
        objtest::FromPicture(img, kRing);
        CPxSegmentation seg;
        Plain(seg);
        seg.GetSegInfo().fillHoles = 1;
        // Returns 0 without the update: the hole is filled in the labels but still open in the
        // image, so a further pass over the image meets it again.
        EXPECT_EQ(seg.Create(&img, update), update);
        if (update) {
            // Ring and hole have merged, leaving the filled object of 16 + 8 = 24 pixels and the
            // outside.
            EXPECT_EQ(seg.GetSOCount(), 2);
            EXPECT_EQ(seg.GetSO(0)->GetPixelCount(), 24);
            EXPECT_EQ(img.GetAt(3, 2), 255);
        } else {
            EXPECT_EQ(img.GetAt(3, 2), 0);  // the image is unchanged, so is the second pass
            EXPECT_EQ(seg.GetSO(0)->GetPixelCount(), 24);  // filled in the labels only
        }
    }
}

TEST(Segmentation, DiagonalOneBitHolesBothFillInOnePass) {
    // An 8 x 8 eight-connected object with one-pixel holes at (3, 3) and (4, 4) of it.
    std::vector<std::string> rows(12, std::string(12, '.'));
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x) rows[size_t(y)][size_t(x)] = '#';
    // Both holes lie inside the object and touch only at a corner. The background of
    // eight-connected objects is four-connected, so they are two separate segments, and both must
    // be filled for the single second pass to succeed.
    rows[5][5] = '.';
    rows[6][6] = '.';
    CPxBImage img;
    objtest::FromPicture(img, rows);
    CPxSegmentation seg;
    Plain(seg, 1);
    seg.GetSegInfo().fillHoles = 1;
    ASSERT_EQ(seg.Create(&img, 1), 1);
    // The filled object and the outside remain.
    EXPECT_EQ(seg.GetSOCount(), 2);
    EXPECT_EQ(img.GetAt(5, 5), 255);
    EXPECT_EQ(img.GetAt(6, 6), 255);
}

TEST(Segmentation, BorderObjectsAreRemovedOnlyWithTheUpdate) {
    const std::vector<std::string> picture = {"##......", "##......", "....###.", "....###.",
                                              "........"};
    for (int update : {1, 0}) {
        CPxBImage img;
        objtest::FromPicture(img, picture);
        CPxSegmentation seg;
        Plain(seg);
        seg.GetSegInfo().removeBorder = 1;
        // Without the update the border object is still in the image, so Create reports 0.
        EXPECT_EQ(seg.Create(&img, update), update);
        EXPECT_EQ(img.GetAt(0, 0), update ? 0 : 255);
        EXPECT_EQ(img.GetAt(4, 2), 255);
        if (update) {
            EXPECT_EQ(seg.GetObjectCount(), 1);
            // The inner object was label 1 behind the corner object; relabelling the cleaned image
            // makes it segment 0.
            EXPECT_EQ(seg.GetSO(0)->GetMER(), CRect(4, 2, 7, 4));
        }
    }
}

TEST(Segmentation, InvalidSegmentsCanBeDroppedFromTheList) {
    // The using declaration makes RemoveInvalidSO callable from the test through this struct.
    struct Dropping : CPxSegmentation {
        using CPxSegmentation::RemoveInvalidSO;
    };
    CPxBImage img;
    objtest::FromPicture(img, {"##......", "##......", "....###.", "....###.", "........"});
    Dropping seg;
    Plain(seg);
    seg.GetSegInfo().removeBorder = 1;
    EXPECT_EQ(seg.Create(&img, 0), 0);  // the border object stays in the image
    ASSERT_EQ(seg.GetSOCount(), 3);     // corner object, inner object, background
    // Border removal marks the segment invalid but leaves it in the list, so code walking the list
    // has to ask CheckValid.
    EXPECT_EQ(seg.GetSO(0)->CheckValid(), 0);
    // From here on a position in the list is no longer a label: position 0 holds the segment with
    // id 1.
    seg.RemoveInvalidSO();
    ASSERT_EQ(seg.GetSOCount(), 2);
    EXPECT_EQ(seg.GetSO(0)->GetID(), 1);  // the gap is closed; ids stay labels
    EXPECT_EQ(seg.GetSO(1)->GetID(), 2);
}

TEST(Segmentation, SmallObjectsLeaveTheSourceWhateverTheUpdate) {
    for (int update : {0, 1}) {
        CPxBImage img;
        objtest::FromPicture(img, {"......", ".#..##", "....##", "......"});
        CPxSegmentation seg;
        Plain(seg);
        seg.GetSegInfo().minSize = 3;
        // Gives 1 for both values of update, unlike border removal and hole filling. The single
        // pixel at (1, 1) is below size 3 and the 2 x 2 block stays.
        EXPECT_EQ(seg.Create(&img, update), 1);
        EXPECT_EQ(img.GetAt(1, 1), 0);
        EXPECT_EQ(seg.GetObjectCount(), 1);
    }
}

TEST(Segmentation, NestedRingsFormATree) {
    const std::vector<std::string> picture = {
        "...........", ".#########.", ".#.......#.", ".#.#####.#.", ".#.#...#.#.",
        ".#.#####.#.", ".#.......#.", ".#########.", "..........."};
    CPxBImage img;
    objtest::FromPicture(img, picture);
    CPxSegmentation seg;
    Plain(seg);
    ASSERT_EQ(seg.Create(&img, 0), 1);
    // Objects: outer ring 0, inner ring 1; background: outside 2, between 3, inner hole 4.
    ASSERT_EQ(seg.GetSOCount(), 5);
    // Read from the inside out, hole 4 lies in ring 1, that in gap 3, that in ring 0, and that in
    // outside 2, so objects and background alternate along the chain.
    EXPECT_EQ(Parents(seg), (std::vector<int>{2, 3, -1, 0, 1}));
    EXPECT_EQ(seg.GetSO(1)->GetObjectNumber(), 2);
    EXPECT_EQ(seg.GetSO(3)->GetChildren()[0], 1u);
}

TEST(Segmentation, ObjectsNextToTheAreaEdgeTouchIt) {
    CPxBImage img;
    objtest::FromPicture(img, {"..........", "..###.....", "..###.....", ".........."});
    // The area starts at column 2, where the object starts as well. It is removed as a border
    // object although two columns separate it from the edge of the image.
    CRect r(2, 0, 10, 4);
    img.GetImageInfo().SetAOIRect(r);
    CPxSegmentation seg;
    Plain(seg);
    seg.GetSegInfo().removeBorder = 1;
    EXPECT_EQ(seg.Create(&img, 1), 1);
    EXPECT_EQ(img.GetAt(2, 1), 0);
    EXPECT_EQ(seg.GetObjectCount(), 0);
}

TEST(Segmentation, CentreRegionAndObjectMasks) {
    CPxBImage img;
    objtest::FromPicture(img, kRing);
    CPxSegmentation seg;
    Plain(seg);
    ASSERT_EQ(seg.Create(&img, 0), 1);
    CPxSegObject* ring = seg.GetSO(0);
    // The middle column is empty at the middle row: the walk goes up to the upper edge.
    EXPECT_EQ(ring->GetMWCenter(), CPoint(4, 1));
    CRgn rgn;
    // The region holds the segment's own pixels, so points in the hole must test as outside.
    ASSERT_EQ(ring->GetRgn(rgn), 1);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            EXPECT_EQ(bool(rgn.PtInRegion(x, y)), img.GetAt(x, y) == 255) << x << "," << y;
    CPxBImage marks;
    marks.Create(img.Width(), img.Height(), 1);
    // Writes 1 at the pixels of the hole and leaves the others at 0, so mean times area gives the
    // number of marked pixels, 8.
    seg.GetSO(2)->CopyObInfo(marks.Get2DData());
    EXPECT_EQ(marks.GetAt(2, 2), 1);
    EXPECT_EQ(marks.GetAt(1, 1), 0);
    EXPECT_EQ(marks.GetMean() * marks.Width() * marks.Height(), 8.0);

    // A U has no pixel above its centre.
    CPxBImage u;
    objtest::FromPicture(u, {".....", ".#.#.", ".#.#.", ".###.", "....."});
    // The same seg is reused, and segment 0 is fetched again below instead of going through ring,
    // which belongs to the first run.
    ASSERT_EQ(seg.Create(&u, 0), 1);
    std::vector<std::string> texts;
    // The sink collects the message text for comparison. The lambda refers to the local texts, so
    // the previous sink must be put back before the test ends.
    px::MessageSink previous = px::SetMessageSink(
        [&](const char* text, const char*) { texts.push_back(text); });
    // From the middle (2, 2) the walk passes (2, 1) and (2, 0) and ends at row -1. That is not a
    // pixel, so a caller has to check y before using the point.
    EXPECT_EQ(seg.GetSO(0)->GetMWCenter(), CPoint(2, -1));
    px::SetMessageSink(previous);
    EXPECT_EQ(texts, (std::vector<std::string>{"Error in GetMWCenter in SegObject"}));
}

TEST(Segmentation, ShrinkAndExpandMoveTheBorderByOnePixel) {
    std::vector<std::string> rows(9, std::string(9, '.'));
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x) rows[size_t(y)][size_t(x)] = '#';
    // Fails on a missing pixel inside the square as well as on an extra one outside it; x1 and y1
    // are exclusive.
    auto square = [](const CPxBImage& img, int x0, int y0, int x1, int y1) {
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x)
                if ((img.GetAt(x, y) == 255) != (x >= x0 && x < x1 && y >= y0 && y < y1))
                    return false;
        return true;
    };
    CPxBImage img;
    objtest::FromPicture(img, rows);
    CPxSegmentation seg;
    Plain(seg);
    ASSERT_EQ(seg.Create(&img, 0), 1);
    // Changes the source image: the 5 x 5 square at 2 to 6 shrinks to 3 x 3 at 3 to 5.
    EXPECT_EQ(seg.GetSO(0)->ShrinkBoundary(), 1);
    EXPECT_TRUE(square(img, 3, 3, 6, 6));
    // The shrink altered img, so the picture is drawn and segmented again. Expansion then starts
    // from the 5 x 5 square and reaches 7 x 7, at 1 to 7.
    objtest::FromPicture(img, rows);
    ASSERT_EQ(seg.Create(&img, 0), 1);
    EXPECT_EQ(seg.GetSO(0)->ExpandBoundary(), 1);
    EXPECT_TRUE(square(img, 1, 1, 8, 8));
}

TEST(SegmentationInfo, FileRoundTripAndRefusedFiles) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/seg_settings.bin";
    CPxSegmentationInfo info;
    EXPECT_EQ(info.minSize, 32);
    info.neighbor = 1;
    info.removeBorder = 1;
    info.fillHoles = 0;
    info.minSize = 50;
    ASSERT_EQ(info.Save(path.c_str()), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Larger than the expected 16 bytes, so a file that grew would show up in n.
    unsigned char bytes[32];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    ASSERT_EQ(n, 16u);
    // The file is four 4-byte integers with the low byte first: neighbor begins at byte 0 and
    // minSize at byte 12.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[12], 50);
    CPxSegmentationInfo back;
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_EQ(back.neighbor, 1);
    EXPECT_EQ(back.removeBorder, 1);
    EXPECT_EQ(back.fillHoles, 0);
    EXPECT_EQ(back.minSize, 50);

    auto write = [&](const std::vector<unsigned char>& data) {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);
    };
    // Each record breaks one rule. The second has a valid minSize of 5, so its neighbor alone must
    // cause the refusal.
    const std::vector<std::vector<unsigned char>> refused = {
        std::vector<unsigned char>(15, 0),                            // short
        {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0},             // neighbor 2
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255},     // minSize -1
    };
    for (const auto& data : refused) {
        write(data);
        CPxSegmentationInfo kept;
        // Differs from the default and from the records, so it shows whether a refused Load wrote
        // anything: a Load that stored fields before checking them would leave 5 here for the
        // second record.
        kept.minSize = 7;
        EXPECT_EQ(kept.Load(path.c_str()), 0);
        EXPECT_EQ(kept.minSize, 7);
        EXPECT_EQ(kept.neighbor, 0);
    }
    std::remove(path.c_str());
    // A missing file on loading and a missing directory on saving both give 0.
    EXPECT_EQ(back.Load(path.c_str()), 0);
    EXPECT_EQ(info.Save((dir + "/no/such/dir/x.bin").c_str()), 0);
}

// Cancels the run when the stage ending at `end` of the segmentation is about to open; the
// labelling's own stages inside the first 300 are told apart by counting.
struct SegCancel {
    int end, skip;
    static void Observe(void* self, int end) {
        auto* c = static_cast<SegCancel*>(self);
        // The counter drops only when the end matches, because the right side is skipped
        // otherwise. With skip 1 the first match lowers it to 0 and the second cancels; after that
        // it is negative and later matches pass.
        if (c->end == end && c->skip-- == 0)
            PXF_GetProgressManager().OnMSGProgressThread(CPxProgressManager::CB_CANCEL, 0, 0);
    }
};

TEST(Segmentation, CancelAtEachStageKeepsTheFinishedStages) {
    CPxProgressManager& mgr = PXF_GetProgressManager();
    if (!mgr.CheckCreated()) {
        ASSERT_EQ(mgr.Create(), 1);
    }
    struct Stage {
        // The labelling reports some of the same ends as the segmentation, so an end alone is
        // ambiguous. End 700 opens first inside the labelling and then in the segmentation, hence
        // skip 1; end 900 opens in both labellings before the segmentation's own, hence skip 2.
        int end, skip;        // cancel at the skip-th opening of a stage ending at end
        int labels, objects;  // what the finished stages left
        bool holeFilled;
    };
    // Stage openings: 300 (segmentation), labelling 300 500 700 900 1000, 700, then the
    // second pass 800, labelling ..., 900.
    const Stage stages[] = {{300, 0, 0, 0, false}, {700, 1, 3, 0, false}, {800, 0, 3, 0, true},
                            {900, 2, 2, 0, true}};
    // At 700 the first labelling has left ring, outside and hole, 3 labels. At 800 the hole is
    // filled in the image while the count is still 3, and at 900 the second labelling has found 2.
    // No segments are listed in any of the four cases.
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.end);
        CPxBImage img;
        objtest::FromPicture(img, kRing);
        CPxSegmentation seg;
        Plain(seg);
        seg.GetSegInfo().fillHoles = 1;
        // Made anew for each row because Observe uses up skip.
        SegCancel cancel{s.end, s.skip};
        mgr.Initialize(1000);
        px::detail::SetStageObserver(&SegCancel::Observe, &cancel);
        EXPECT_EQ(seg.Create(&img, 1), 0);
        // Unregistered before cancel goes out of scope, and before the checks below.
        px::detail::SetStageObserver(nullptr, nullptr);
        mgr.Release();
        EXPECT_EQ(seg.GetTotalCount(), s.labels);
        EXPECT_EQ(seg.GetSOCount(), s.objects);
        EXPECT_EQ(img.GetAt(3, 2), s.holeFilled ? 255 : 0);
    }
    // Cancelled at the final 1000 of a first pass that succeeds: the segments are there.
    CPxBImage img;
    objtest::FromPicture(img, kRing);
    CPxSegmentation seg;
    Plain(seg);
    // With hole filling off there is one pass, so the first 1000 is the labelling's and the second
    // the segmentation's own.
    SegCancel cancel{1000, 1};
    mgr.Initialize(1000);
    px::detail::SetStageObserver(&SegCancel::Observe, &cancel);
    // The result is 0 although all three segments can be read, so it reports the cancel, not an
    // empty list.
    EXPECT_EQ(seg.Create(&img, 1), 0);
    px::detail::SetStageObserver(nullptr, nullptr);
    mgr.Release();
    EXPECT_EQ(seg.GetSOCount(), 3);
}

}  // namespace
