// The synthetic inspection scene: deterministic, parts brighter than the background around
// them, holes showing the background.
#include <gtest/gtest.h>

#include <cstring>

#include "pxvision/image/PxDemoScene.h"

namespace {

TEST(DemoScene, PartsAreBrightWithDarkHolesAndTheSceneIsDeterministic) {
    CPxImage a, b;
    const std::vector<px::DemoPart> parts = px::MakeDemoScene(a, 320, 240, 5);
    px::MakeDemoScene(b, 320, 240, 5);
    ASSERT_EQ(a.GetColorModel(), PXCM_GRAY8);
    ASSERT_EQ(a.GetSize(), CSize(320, 240));
    EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), a.GetDataSizeBytes()), 0);
    px::MakeDemoScene(b, 320, 240, 6);
    EXPECT_NE(std::memcmp(a.GetData(), b.GetData(), a.GetDataSizeBytes()), 0);  // other noise

    ASSERT_EQ(parts.size(), 4u);
    int holes = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const CRect& box = parts[i].box;
        SCOPED_TRACE(parts[i].name);
        EXPECT_FALSE(box.IsRectEmpty());
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= 320 && box.bottom <= 240);
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(CRect().IntersectRect(&box, &parts[j].box));
        holes += parts[i].holes;
        // Just outside the box: background, far darker than any part pixel.
        if (box.left > 0) {
            EXPECT_LT(*a.GetAt(box.left - 1, box.CenterPoint().y), 120);
        }
    }
    EXPECT_EQ(holes, 7);
    // The plate: bright at its top edge centre, dark in the middle of its left hole.
    const CRect plate = parts[0].box;
    EXPECT_GT(*a.GetAt(plate.CenterPoint().x, plate.top + 2), 150);
    EXPECT_LT(*a.GetAt(int(0.15 * 320), int(0.27 * 240)), 120);
}

}  // namespace
