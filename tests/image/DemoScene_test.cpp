// The synthetic inspection scene: deterministic, parts brighter than the background around
// them, holes showing the background, touching parts sharing a blob, and the changes an
// inspection is meant to notice.
#include <gtest/gtest.h>

#include <cstring>

#include "pxvision/image/PxDemoScene.h"

namespace {

bool samePixels(const CPxImage& a, const CPxImage& b) {
    return a.GetDataSizeBytes() == b.GetDataSizeBytes() &&
           std::memcmp(a.GetData(), b.GetData(), a.GetDataSizeBytes()) == 0;
}

TEST(DemoScene, PartsAreBrightWithDarkHolesAndTheSceneIsDeterministic) {
    CPxImage a, b;
    const std::vector<px::DemoPart> parts = px::MakeDemoScene(a, 320, 240, 5);
    px::MakeDemoScene(b, 320, 240, 5);
    ASSERT_EQ(a.GetColorModel(), PXCM_GRAY8);
    ASSERT_EQ(a.GetSize(), CSize(320, 240));
    EXPECT_TRUE(samePixels(a, b));
    px::MakeDemoScene(b, 320, 240, 6);
    EXPECT_FALSE(samePixels(a, b));  // other noise

    ASSERT_EQ(parts.size(), 8u);
    int holes = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const CRect& box = parts[i].box;
        SCOPED_TRACE(parts[i].name);
        EXPECT_FALSE(box.IsRectEmpty());
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= 320 && box.bottom <= 240);
        const bool discs = i == 3;  // the second disc touches the first
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(CRect().IntersectRect(&box, &parts[j].box) != 0, discs && j == 2);
        holes += parts[i].holes;
        EXPECT_EQ(parts[i].touchesBorder, std::strcmp(parts[i].name, "clip") == 0);
    }
    EXPECT_EQ(holes, 7);
    EXPECT_EQ(parts[2].blob, parts[3].blob);
    // The plate: bright at its top edge centre, dark in the middle of its left hole; the
    // background left of it dark.
    const CRect plate = parts[0].box;
    EXPECT_GT(*a.GetAt(plate.CenterPoint().x, plate.top + 2), 150);
    EXPECT_LT(*a.GetAt(int(0.10 * 320), int(0.25 * 240)), 120);
    EXPECT_LT(*a.GetAt(plate.left - 1, plate.CenterPoint().y), 120);
}

TEST(DemoScene, FramesTruthAndChanges) {
    px::DemoSceneOptions o;
    o.width = 256;
    o.height = 192;
    const px::DemoScene s = px::BuildDemoScene(o);
    EXPECT_EQ(s.blobs, 7);
    // The second frame is the first moved by the shift (up to the noise, +-3 each).
    const CPoint inside = s.parts[0].box.CenterPoint();
    const int x = int(inside.x), y = int(s.parts[0].box.top) + 3;
    EXPECT_LE(std::abs(*s.shifted.GetAt(x + s.shiftX, y + s.shiftY) - *s.image.GetAt(x, y)), 6);
    // Just above the plate, in the moved frame: background.
    EXPECT_LT(*s.shifted.GetAt(x + s.shiftX, int(s.parts[0].box.top) + s.shiftY - 2), 120);
    // The background frame holds no part; truth marks the part pixels only.
    EXPECT_LT(*s.background.GetAt(x, y), 120);
    EXPECT_EQ(s.truth.GetAt(x, y), 255);
    EXPECT_EQ(s.truth.GetAt(int(s.parts[0].box.left) - 1, y), 0);

    px::DemoSceneOptions fewer = o;
    fewer.omit = "cam";
    fewer.bracketHoles = 2;
    fewer.pairSpacing = 2.5;
    const px::DemoScene f = px::BuildDemoScene(fewer);
    EXPECT_TRUE(f.parts[4].box.IsRectEmpty());
    EXPECT_EQ(f.parts[4].blob, -1);
    EXPECT_EQ(f.parts[5].holes, 2);
    EXPECT_NE(f.parts[2].blob, f.parts[3].blob);  // the discs apart: two blobs
    EXPECT_EQ(f.blobs, 7);                        // one part fewer, one blob more
    EXPECT_EQ(px::BuildDemoScene(o).image.GetDataSizeBytes(), s.image.GetDataSizeBytes());
    EXPECT_TRUE(samePixels(px::BuildDemoScene(o).image, s.image));
}

}  // namespace
