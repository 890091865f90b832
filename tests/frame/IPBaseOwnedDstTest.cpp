// The processing base's adopted typed destination: ownership, copies keeping the type, and
// later bindings releasing it.
#include <gtest/gtest.h>

#include <memory>

#include "pxvision/frame/PxIPBase.h"

namespace {

// An operator whose destination is a work image of its own.
class CountingOp : public CPxIPBase {
public:
    using CPxIPBase::CPxIPBase;
    int Bind(CPxImage& src, int w, int h) {
        auto work = std::make_unique<CPxDWImage>();
        work->Create(w, h, 1);
        return BindOwnedDst(src, std::move(work));
    }
    using CPxIPBase::GetOwnedDWDst;
};

TEST(IPBaseOwnedDst, AdoptsCopiesWithItsTypeAndReleasesOnRebinding) {
    CPxImage src(PXCM_GRAY8, 6, 4, 1);
    CountingOp op;
    ASSERT_EQ(op.Bind(src, 9, 3), 1);
    CPxDWImage* work = op.GetOwnedDWDst();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(op.GetDstImage(), work);
    EXPECT_EQ(op.GetSrcImage(), &src);
    EXPECT_EQ(op.CheckDstOwner(), 1);
    EXPECT_EQ(op.CheckSrcOwner(), 0);
    EXPECT_EQ(op.GetAOIRect(), CRect(0, 0, 6, 4));
    work->SetAt(8, 2, 77u);

    // A copy owns a CPxDWImage of its own with the same counts.
    CountingOp copy(op);
    CPxDWImage* copied = copy.GetOwnedDWDst();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, work);
    EXPECT_EQ(copy.GetDstImage(), copied);
    EXPECT_EQ(copied->GetAt(8, 2), 77u);
    EXPECT_EQ(copied->Width(), 9);
    CountingOp assigned;
    assigned = op;
    ASSERT_NE(assigned.GetOwnedDWDst(), nullptr);
    EXPECT_EQ(assigned.GetOwnedDWDst()->GetAt(8, 2), 77u);

    // Adopting again frees the first work image; any other binding releases the adoption.
    ASSERT_EQ(op.Bind(src, 2, 2), 1);
    EXPECT_EQ(op.GetOwnedDWDst()->Width(), 2);
    op.SetImage(src, 0);
    EXPECT_EQ(op.GetOwnedDWDst(), nullptr);
    EXPECT_EQ(op.CheckDstOwner(), 1);  // the private copy of the ordinary binding
    ASSERT_EQ(copy.Bind(src, 3, 3), 1);
    copy.SetSingleImage(src);
    EXPECT_EQ(copy.GetOwnedDWDst(), nullptr);
    EXPECT_EQ(copy.CheckDstOwner(), 0);
}

}  // namespace
