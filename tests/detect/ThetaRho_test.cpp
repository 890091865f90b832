// CPxThetaRho::RefineRhoSameDivision: spacing, phase selection and gap filling on ρ lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pxvision/detect/PxThetaRho.h"

namespace {

std::vector<int> Refine(const std::vector<int>& rho, int* result = nullptr) {
    CPxThetaRho set;
    set.m_nTheta = 7;
    for (int r : rho) set.m_RhoArray.Add(r);
    set.m_PtArray[0].Add(CPxPointF(1.0f, 2.0f));
    const int rc = set.RefineRhoSameDivision();
    if (result) *result = rc;
    EXPECT_EQ(set.m_nTheta, 7);                 // direction and end points are not touched
    EXPECT_EQ(set.m_PtArray[0].GetSize(), 1);
    return std::vector<int>(set.m_RhoArray.begin(), set.m_RhoArray.end());
}

struct RefineCase {
    const char* what;
    std::vector<int> in;
    int result;
    std::vector<int> out;
};

TEST(ThetaRho, RefineCases) {
    const RefineCase cases[] = {
        {"empty", {}, 0, {}},
        {"one", {12}, 0, {12}},
        {"two, left as they are", {30, 5}, 0, {30, 5}},
        {"missing line inserted", {5, 15, 25, 45, 55}, 1, {5, 15, 25, 35, 45, 55}},
        {"descending list is ordered first and ends", {55, 45, 25, 15, 5}, 1,
         {5, 15, 25, 35, 45, 55}},
        {"unordered list", {25, 5, 55, 15, 45}, 1, {5, 15, 25, 35, 45, 55}},
        {"exact multiples: phase 0, nothing selected", {10, 20, 30, 40}, 1, {}},
        {"median gap below 5: no spacing", {1, 2, 3, 4, 6}, 1, {}},
        {"off-grid line dropped by its phase", {5, 15, 25, 28, 35, 45}, 1, {5, 15, 25, 35, 45}},
        // A gap of four spacings: backward pass 55, forward 35, then backward 45.
        {"wide gap filled from both ends", {5, 15, 25, 65, 75}, 1, {5, 15, 25, 35, 45, 55, 65, 75}},
        // Gaps 10, 11, 10, 11: u = 10.5, the phases of 13 and 34 (0.238) miss the window
        // around the median 0.2857; the gaps of 21 left get round(24 - 10.5) = 14 and 35.
        {"jittered lines re-placed on the spacing", {3, 13, 24, 34, 45}, 1, {3, 14, 24, 35, 45}},
    };
    for (const RefineCase& c : cases) {
        int rc = -1;
        EXPECT_EQ(Refine(c.in, &rc), c.out) << c.what;
        EXPECT_EQ(rc, c.result) << c.what;
    }
}

// Beyond 2^24 single precision cannot tell neighbouring bins apart; the filling must still
// end, and what it keeps stays ascending.
TEST(ThetaRho, RefineEndsForHugeIndices) {
    int rc = 0;
    const std::vector<int> out =
        Refine({500000005, 500000015, 500000025, 500000045, 500000055, 500000095}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

}  // namespace
