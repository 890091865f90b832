// The processing base: the three binding forms and their ownership, the area of interest,
// ApplyImage and UpdateImage, channel work images, copies of the base, and a small operator
// written on the base to show the operator shape end to end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "pxvision/frame/PxIPBase.h"
#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxRowLoop.h"
#include "pxvision/platform/PxWindow.h"

namespace {

// A deterministic picture: every byte of pixel (x, y) differs from its neighbours.
void Fill(CPxImage& image, int seed = 0) {
    const int bytes = image.GetByteCount();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* row = image.GetLineData(y);
        for (int i = 0; i < image.Width() * bytes; ++i) {
            row[i] = static_cast<BYTE>(i * 7 + y * 13 + seed * 31 + 1);
        }
    }
}

CPxImage Picture(PXT_ColorModel model, int width, int height, int seed = 0) {
    CPxImage image(model, width, height, 1);
    Fill(image, seed);
    return image;
}

bool SamePixels(const CPxImage& a, const CPxImage& b) {
    if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
        a.Height() != b.Height()) {
        return false;
    }
    const size_t n = static_cast<size_t>(a.Width()) * a.GetByteCount();
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), n) != 0) return false;
    }
    return true;
}

// The plain oracle of the test operator: 255 - value for every byte of the pixels inside
// rect whose mask byte is non-zero.
CPxImage InvertOracle(const CPxImage& src, const CRect& rect, const CPxBImage& mask) {
    CPxImage out(src);
    const int bytes = src.GetByteCount();
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            if (mask.GetAt(x, y) == 0) continue;
            for (int b = 0; b < bytes; ++b) out.GetAt(x, y)[b] = BYTE(255 - src.GetAt(x, y)[b]);
        }
    }
    return out;
}

// An operator written on the base: inverts the 8-bit samples of the area of interest, reading
// the source and writing the destination, through the one dispatch point, the row loop and the
// mask spans. Also opens the protected slots to the tests.
class CInvertOp : public CPxIPBase {
public:
    using CPxIPBase::CheckDstFits;
    using CPxIPBase::CPxIPBase;
    using CPxIPBase::CreateAOI;
    using CPxIPBase::CreateChImage;

    int Invert() {
        if (!CheckDstFits() || m_pDstImage->GetColorModel() != m_pSrcImage->GetColorModel()) {
            return 0;
        }
        CPxImage& src = *m_pSrcImage;
        CPxImage& dst = *m_pDstImage;
        const CRect r = m_rectAOI;
        return px::DispatchImage<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, [&](auto tag) {
            constexpr int C = decltype(tag)::kChannels;
            const bool done = px::ForEachRow(src.GetImageInfo(), r.top, r.bottom, [&](int y) {
                const uint8_t* s = px::RowPtr<uint8_t>(src, y);
                uint8_t* d = px::RowPtr<uint8_t>(dst, y);
                px::ForEachSpan(GetAOIMask().GetLineData(y), r.left, r.right, [&](int x0, int x1) {
                    for (int i = x0 * C; i < x1 * C; ++i) d[i] = uint8_t(255 - s[i]);
                });
            });
            return done ? 1 : 0;
        });
    }
};

// Counting targets for UpdateImage.
class CountingDocument : public CDocument {
public:
    int updates = 0;
    CView* lastSender = reinterpret_cast<CView*>(1);
    LPARAM lastHint = -1;
    CObject* lastObject = reinterpret_cast<CObject*>(1);
    void UpdateAllViews(CView* sender, LPARAM hint, CObject* object) override {
        ++updates;
        lastSender = sender;
        lastHint = hint;
        lastObject = object;
    }
};

class CountingWnd : public CWnd {
public:
    int invalidates = 0;
    BOOL lastErase = FALSE;
    void Invalidate(BOOL erase) override {
        ++invalidates;
        lastErase = erase;
    }
};

// An area of interest that is not a rectangle: two overlapping boxes.
void SetTwoBoxes(CPxImage& image) {
    CRgn a, b;
    a.CreateRectRgn(1, 1, 5, 3);
    b.CreateRectRgn(3, 2, 8, 6);
    image.GetImageInfo().SetAOIRgn(&a);
    image.GetImageInfo().CombineAOIRgn(&b, RGN_OR);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Binding with a private copy, then ApplyImage

TEST(IPBase, InPlaceZeroLeavesCallerUnchangedUntilApply) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32}) {
        SCOPED_TRACE(model);
        CPxImage image = Picture(model, 11, 7);
        SetTwoBoxes(image);
        const CPxImage original(image);

        CInvertOp op(image, 0);
        EXPECT_EQ(op.GetSrcImage(), &image);
        ASSERT_NE(op.GetDstImage(), nullptr);
        EXPECT_NE(op.GetDstImage(), &image);
        EXPECT_EQ(op.CheckSrcOwner(), 0);
        EXPECT_EQ(op.CheckDstOwner(), 1);
        EXPECT_EQ(op.GetAOIRect(), CRect(1, 1, 8, 6));

        ASSERT_EQ(op.Invert(), 1);
        EXPECT_TRUE(SamePixels(image, original));  // the caller's image is untouched
        CPxBImage mask;
        CRect rect;
        original.GetAOIInfo(rect, mask);
        const CPxImage expected = InvertOracle(original, rect, mask);
        EXPECT_TRUE(SamePixels(*op.GetDstImage(), expected));

        // Apply copies the whole AOI rectangle; the copy's pixels outside the mask are the
        // original ones, so the caller's image now equals the operator's result.
        ASSERT_EQ(op.ApplyImage(), 1);
        EXPECT_TRUE(SamePixels(image, expected));
        // The row loop left the completion mark on the source's info.
        EXPECT_EQ(image.GetImageInfo().GetRowTotal(), 5);
        EXPECT_EQ(image.GetImageInfo().GetRowPos(), 5);
    }
}

TEST(IPBase, ApplyCopiesOnlyTheSourceAOIRectangle) {
    CPxImage image = Picture(PXCM_GRAY8, 9, 6);
    const CPxImage original(image);
    CInvertOp op(image, 0);
    CRect all(0, 0, 9, 6);
    ASSERT_EQ(op.SetAOI(all), 1);  // the operator works on everything ...
    ASSERT_EQ(op.Invert(), 1);
    CRect part(2, 1, 5, 4);
    image.GetImageInfo().SetAOIRect(part);  // ... but only the image's own area is applied
    ASSERT_EQ(op.ApplyImage(), 1);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = part.PtInRect(CPoint(x, y));
            const BYTE want =
                inside ? BYTE(255 - original.GetAt(x, y)[0]) : original.GetAt(x, y)[0];
            ASSERT_EQ(image.GetAt(x, y)[0], want) << x << "," << y;
        }
    }
}

TEST(IPBase, InPlaceOneWritesCallerAtOnceAndApplyCopiesIntoPrivateCopy) {
    CPxImage image = Picture(PXCM_GRAY8, 8, 5);
    CRect box(1, 1, 6, 4);
    image.GetImageInfo().SetAOIRect(box);
    const CPxImage original(image);

    CInvertOp op(image, 1);
    EXPECT_EQ(op.GetDstImage(), &image);
    ASSERT_NE(op.GetSrcImage(), nullptr);
    EXPECT_NE(op.GetSrcImage(), &image);
    EXPECT_EQ(op.CheckSrcOwner(), 1);
    EXPECT_EQ(op.CheckDstOwner(), 0);
    // The private copy carries the caller's area of interest.
    EXPECT_EQ(op.GetAOIRect(), box);

    ASSERT_EQ(op.Invert(), 1);
    CPxBImage mask;
    CRect rect;
    original.GetAOIInfo(rect, mask);
    const CPxImage expected = InvertOracle(original, rect, mask);
    EXPECT_TRUE(SamePixels(image, expected));              // result in the caller's image
    EXPECT_TRUE(SamePixels(*op.GetSrcImage(), original));  // the copy still holds the input
    ASSERT_EQ(op.ApplyImage(), 1);
    EXPECT_TRUE(SamePixels(*op.GetSrcImage(), expected));
    EXPECT_TRUE(SamePixels(image, expected));
}

// ---------------------------------------------------------------------------------------------
// Binding two caller images, or one

TEST(IPBase, PairCreatesAnEmptyDestinationLikeTheSourceCleared) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_GRAY16, PXCM_FLOAT32}) {
        SCOPED_TRACE(model);
        CPxImage src = Picture(model, 6, 4);
        CPxImage dst;
        CInvertOp op(dst, src);
        EXPECT_EQ(op.GetSrcImage(), &src);
        EXPECT_EQ(op.GetDstImage(), &dst);
        EXPECT_EQ(op.CheckSrcOwner() + op.CheckDstOwner(), 0);
        ASSERT_EQ(dst.GetColorModel(), model);
        ASSERT_EQ(dst.GetSize(), CSize(6, 4));
        CPxImage zero(model, 6, 4, 1);
        EXPECT_TRUE(SamePixels(dst, zero));
    }
    // A destination that is already created is left as it is, whatever its model.
    CPxImage src = Picture(PXCM_GRAY8, 6, 4);
    CPxImage dst = Picture(PXCM_RGB24, 3, 3, 5);
    const CPxImage before(dst);
    CInvertOp op;
    EXPECT_EQ(op.SetImage(dst, src), 1);
    EXPECT_TRUE(SamePixels(dst, before));
    EXPECT_EQ(op.Invert(), 0);      // the operator refuses a destination that does not fit
    EXPECT_EQ(op.ApplyImage(), 0);  // models differ
}

TEST(IPBase, PairWithTypedDestinationKeepsItsClassAndWritesIt) {
    CPxImage src = Picture(PXCM_GRAY8, 7, 5);
    CRect box(2, 0, 7, 3);
    src.GetImageInfo().SetAOIRect(box);
    CPxBImage dst;  // created through its own virtual Create
    CInvertOp op;
    ASSERT_EQ(op.SetImage(dst, src), 1);
    ASSERT_EQ(op.Invert(), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const BYTE want = box.PtInRect(CPoint(x, y)) ? BYTE(255 - src.GetAt(x, y)[0]) : 0;
            ASSERT_EQ(dst.GetAt(x, y), want);
        }
    }
}

TEST(IPBase, ApplyIntoSmallerDestinationStaysInsideBoth) {
    // A caller destination smaller than the source: apply copies only what both images hold.
    CPxImage src = Picture(PXCM_GRAY8, 10, 8);
    CPxImage dst = Picture(PXCM_GRAY8, 4, 3, 9);
    CInvertOp op(dst, src);
    EXPECT_EQ(op.CheckDstFits(), 0);
    ASSERT_EQ(op.ApplyImage(), 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) ASSERT_EQ(src.GetAt(x, y)[0], dst.GetAt(x, y)[0]);
    }
    const CPxImage fresh = Picture(PXCM_GRAY8, 10, 8);
    EXPECT_EQ(src.GetAt(4, 0)[0], fresh.GetAt(4, 0)[0]);
    EXPECT_EQ(src.GetAt(0, 3)[0], fresh.GetAt(0, 3)[0]);
}

TEST(IPBase, SingleImageWorksInPlace) {
    CInvertOp op;
    CPxImage empty;
    EXPECT_EQ(op.SetSingleImage(empty), 0);
    EXPECT_EQ(op.GetSrcImage(), nullptr);

    CPxImage image = Picture(PXCM_GRAY8, 5, 5);
    const CPxImage original(image);
    ASSERT_EQ(op.SetSingleImage(image), 1);
    EXPECT_EQ(op.GetSrcImage(), &image);
    EXPECT_EQ(op.GetDstImage(), &image);
    ASSERT_EQ(op.Invert(), 1);
    CPxBImage mask;
    CRect rect;
    original.GetAOIInfo(rect, mask);
    EXPECT_TRUE(SamePixels(image, InvertOracle(original, rect, mask)));
    EXPECT_EQ(op.ApplyImage(), 1);  // nothing to copy onto itself
    EXPECT_TRUE(SamePixels(image, InvertOracle(original, rect, mask)));
}

TEST(IPBase, NothingBoundRefuses) {
    CInvertOp op;
    EXPECT_EQ(op.GetSrcImage(), nullptr);
    EXPECT_EQ(op.GetDstImage(), nullptr);
    EXPECT_TRUE(op.GetAOIRect().IsRectEmpty());
    EXPECT_EQ(op.GetAOIMask().CheckCreated(), 0);
    EXPECT_EQ(op.ApplyImage(), 0);
    EXPECT_EQ(op.UpdateImage(), 0);
    EXPECT_EQ(op.CreateAOI(), 0);
    CRect r(0, 0, 5, 5);
    EXPECT_EQ(op.SetAOI(r), 0);
    EXPECT_EQ(r, CRect(0, 0, 5, 5));
    EXPECT_EQ(op.SetAOI(static_cast<CPxBImage*>(nullptr)), 0);
    EXPECT_EQ(op.CreateChImage(2), 0);
    EXPECT_EQ(op.GetChImage(0), nullptr);

    // Binding an image that is not created still binds (1) but gives no area.
    CPxImage empty;
    EXPECT_EQ(op.SetImage(empty, 0), 1);
    EXPECT_EQ(op.GetSrcImage(), &empty);
    EXPECT_TRUE(op.GetAOIRect().IsRectEmpty());
    EXPECT_EQ(op.ApplyImage(), 0);  // neither image is created
}

// ---------------------------------------------------------------------------------------------
// Area of interest

TEST(IPBase, SetAOIRectClipsAndWritesBack) {
    struct Case {
        CRect in, out;
        int inside;  // mask bytes set
    } cases[] = {
        {CRect(-3, 2, 1000, 1000), CRect(0, 2, 100, 50), 100 * 48},
        {CRect(10, 5, 20, 8), CRect(10, 5, 20, 8), 10 * 3},
        {CRect(-10, -10, 0, 0), CRect(0, 0, 0, 0), 0},
        // Wholly outside: the clipped rectangle is inverted and selects nothing.
        {CRect(200, 60, 300, 70), CRect(200, 60, 100, 50), 0},
        // Coordinates at the ends of the integer range clip without overflowing.
        {CRect(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX), CRect(INT32_MAX, 0, INT32_MIN, 50), 0},
    };
    CPxImage image = Picture(PXCM_GRAY8, 100, 50);
    CRect own(5, 5, 9, 9);
    image.GetImageInfo().SetAOIRect(own);
    for (const Case& c : cases) {
        CInvertOp op(image, 0);
        CRect r = c.in;
        ASSERT_EQ(op.SetAOI(r), 1);
        EXPECT_EQ(r, c.out);
        EXPECT_EQ(op.GetAOIRect(), c.out);
        const CPxBImage& mask = op.GetAOIMask();
        ASSERT_EQ(mask.GetSize(), CSize(100, 50));
        int inside = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                const int v = mask.GetAt(x, y);
                ASSERT_TRUE(v == 0 || v == 255);
                if (v) {
                    ++inside;
                    ASSERT_TRUE(c.out.PtInRect(CPoint(x, y)));
                }
            }
        }
        EXPECT_EQ(inside, c.inside);
        // The image's own area is not changed.
        EXPECT_EQ(image.GetImageInfo().GetAOIRect(1), own);
    }
}

TEST(IPBase, SetAOIRectReplacesAMaskOfAnotherSize) {
    CPxImage image = Picture(PXCM_GRAY8, 12, 9);
    CInvertOp op(image, 0);
    CPxBImage small;
    small.Create(4, 4, 1);
    ASSERT_EQ(op.SetAOI(&small), 1);
    CRect r(6, 5, 12, 9);  // outside the small mask
    ASSERT_EQ(op.SetAOI(r), 1);
    ASSERT_EQ(op.GetAOIMask().GetSize(), CSize(12, 9));
    ASSERT_EQ(op.Invert(), 1);
    const CPxImage& dst = *op.GetDstImage();
    EXPECT_EQ(dst.GetAt(11, 8)[0], BYTE(255 - image.GetAt(11, 8)[0]));
    EXPECT_EQ(dst.GetAt(5, 5)[0], image.GetAt(5, 5)[0]);
}

TEST(IPBase, SetAOIMaskTakesTheWholeMaskAndACopy) {
    CPxImage image = Picture(PXCM_GRAY8, 20, 15);
    CInvertOp op(image, 0);
    CPxBImage mask;
    mask.Create(10, 10, 1);
    mask.SetAt(5, 5, 255);
    ASSERT_EQ(op.SetAOI(&mask), 1);
    EXPECT_EQ(op.GetAOIRect(), CRect(0, 0, 10, 10));  // not the bounding box (5, 5, 6, 6)
    mask.SetAt(1, 1, 255);                            // the base holds its own copy
    EXPECT_EQ(op.GetAOIMask().GetAt(1, 1), 0);

    ASSERT_EQ(op.Invert(), 1);
    const CPxImage& dst = *op.GetDstImage();
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 20; ++x) {
            const BYTE s = image.GetAt(x, y)[0];
            const BYTE want = (x == 5 && y == 5) ? BYTE(255 - s) : s;
            ASSERT_EQ(dst.GetAt(x, y)[0], want) << x << "," << y;
        }
    }
    // The next binding takes the image's area again.
    op.SetImage(image, 0);
    EXPECT_EQ(op.GetAOIRect(), CRect(0, 0, 20, 15));
}

TEST(IPBase, SetAOIMaskLargerThanSourceStaysInsideSource) {
    CPxImage image = Picture(PXCM_GRAY8, 6, 4);
    CInvertOp op(image, 0);
    CPxBImage mask;
    mask.Create(10, 10, 0);
    mask.SetAll(255);
    ASSERT_EQ(op.SetAOI(&mask), 1);
    EXPECT_EQ(op.GetAOIRect(), CRect(0, 0, 6, 4));
    ASSERT_EQ(op.Invert(), 1);
    EXPECT_EQ(op.GetDstImage()->GetAt(5, 3)[0], BYTE(255 - image.GetAt(5, 3)[0]));

    // Without a source the whole mask is taken.
    CInvertOp unbound;
    ASSERT_EQ(unbound.SetAOI(&mask), 1);
    EXPECT_EQ(unbound.GetAOIRect(), CRect(0, 0, 10, 10));
}

// ---------------------------------------------------------------------------------------------
// Ownership and copies

TEST(IPBase, RebindingFreesPrivateCopiesAndNeverCallerImages) {
    // Run under AddressSanitizer: a leaked private copy, a freed caller image or a double free
    // fails the run.
    CPxImage a = Picture(PXCM_GRAY8, 6, 6);
    CPxImage b = Picture(PXCM_RGB24, 4, 3);
    {
        CInvertOp op(a, 0);
        op.SetImage(b, 1);
        op.SetImage(a, 0);
        op.SetSingleImage(b);
        op.SetImage(a, 1);
        op.SetImage(b, a);
        op.SetImage(a, 0);
    }
    // Deleted through a base pointer: the destructor is virtual.
    std::unique_ptr<CPxIPBase> base(new CInvertOp(b, 1));
    base.reset();
    EXPECT_TRUE(SamePixels(a, Picture(PXCM_GRAY8, 6, 6)));
    EXPECT_TRUE(SamePixels(b, Picture(PXCM_RGB24, 4, 3)));
}

TEST(IPBase, RebindingItsOwnPrivateCopyKeepsItAlive) {
    // Chaining a second operation on a preview: the previous private copy becomes the source.
    CPxImage image = Picture(PXCM_GRAY8, 7, 4);
    CInvertOp op(image, 0);
    ASSERT_EQ(op.Invert(), 1);
    CPxImage* preview = op.GetDstImage();
    const CPxImage once(*preview);

    ASSERT_EQ(op.SetImage(*preview, 0), 1);
    EXPECT_EQ(op.GetSrcImage(), preview);
    EXPECT_EQ(op.CheckSrcOwner(), 1);  // still this object's, freed by it later
    EXPECT_EQ(op.CheckDstOwner(), 1);
    ASSERT_EQ(op.Invert(), 1);
    EXPECT_TRUE(SamePixels(*op.GetSrcImage(), once));
    EXPECT_TRUE(SamePixels(*op.GetDstImage(), image));  // inverted twice

    // The same image in both roles is owned once.
    CPxImage* kept = op.GetDstImage();
    ASSERT_EQ(op.SetSingleImage(*kept), 1);
    EXPECT_EQ(op.GetSrcImage(), kept);
    EXPECT_EQ(op.GetDstImage(), kept);
    EXPECT_EQ(op.CheckSrcOwner() + op.CheckDstOwner(), 1);
    CInvertOp copy(op);
    EXPECT_NE(copy.GetSrcImage(), kept);
    EXPECT_EQ(copy.GetSrcImage(), copy.GetDstImage());
    EXPECT_TRUE(SamePixels(*copy.GetSrcImage(), image));
}

TEST(IPBase, CopiesNeverShareAPrivateCopy) {
    for (int inPlace : {0, 1}) {
        SCOPED_TRACE(inPlace);
        CPxImage image = Picture(PXCM_GRAY8, 8, 6);
        CountingWnd wnd;
        auto original = std::make_unique<CInvertOp>(image, inPlace);
        original->SetWnd(&wnd);
        original->SetAutoApply(1);
        CRect r(1, 2, 5, 6);
        original->SetAOI(r);
        ASSERT_EQ(original->CreateChImage(2), 1);

        CInvertOp copied(*original);
        CInvertOp assigned;
        assigned = *original;
        for (CInvertOp* c : {&copied, &assigned}) {
            EXPECT_EQ(c->GetAOIRect(), r);
            EXPECT_TRUE(SamePixels(c->GetAOIMask(), original->GetAOIMask()));
            EXPECT_EQ(c->GetWnd(), &wnd);
            EXPECT_EQ(c->GetAutoApply(), 1);
            EXPECT_EQ(c->CheckSrcOwner(), original->CheckSrcOwner());
            EXPECT_EQ(c->CheckDstOwner(), original->CheckDstOwner());
            // The caller's image is shared; the private copy is not.
            CPxImage* mine = inPlace ? c->GetSrcImage() : c->GetDstImage();
            CPxImage* theirs = inPlace ? original->GetSrcImage() : original->GetDstImage();
            CPxImage* caller = inPlace ? c->GetDstImage() : c->GetSrcImage();
            EXPECT_EQ(caller, &image);
            EXPECT_NE(mine, theirs);
            EXPECT_TRUE(SamePixels(*mine, *theirs));
            ASSERT_EQ(c->GetChImageCount(), 2);
            EXPECT_NE(c->GetChImage(1), original->GetChImage(1));
            EXPECT_EQ(c->GetChImage(1)->GetColorModel(), PXCM_INT32);
        }
        // The copies outlive the original and still work.
        original.reset();
        EXPECT_EQ(copied.Invert(), 1);
        EXPECT_EQ(copied.ApplyImage(), 1);
        EXPECT_EQ(assigned.UpdateImage(), 1);
        EXPECT_EQ(wnd.invalidates, 1);
        const CInvertOp& same = assigned;
        assigned = same;  // self-assignment keeps everything
        EXPECT_NE(assigned.GetSrcImage(), nullptr);
        EXPECT_EQ(assigned.GetChImageCount(), 2);
    }
}

TEST(IPBase, AssignmentFreesWhatItHeldBefore) {
    CPxImage a = Picture(PXCM_GRAY8, 5, 5);
    CPxImage b = Picture(PXCM_GRAY8, 3, 3);
    CInvertOp x(a, 0);
    ASSERT_EQ(x.CreateChImage(3), 1);
    CInvertOp y(b, b);  // no private copy
    x = y;              // x's private copy and channel images are freed (checked by ASan)
    EXPECT_EQ(x.GetSrcImage(), &b);
    EXPECT_EQ(x.GetDstImage(), &b);
    EXPECT_EQ(x.CheckSrcOwner() + x.CheckDstOwner(), 0);
    EXPECT_EQ(x.GetChImageCount(), 0);
    EXPECT_EQ(x.GetChImage(0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Channel work images and display

TEST(IPBase, ChannelImagesHaveSourceSizeAndEndAtTheCount) {
    CPxImage image = Picture(PXCM_RGB24, 9, 4);
    CInvertOp op(image, 0);
    ASSERT_EQ(op.CreateChImage(3), 1);
    ASSERT_EQ(op.GetChImageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        CPxDWImage* ch = op.GetChImage(i);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->GetColorModel(), PXCM_INT32);
        EXPECT_EQ(ch->GetSize(), CSize(9, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 9; ++x) ASSERT_EQ(ch->GetAt(x, y), 0u);
        }
        ch->SetAt(8, 3, 0xFFFFFFFFu);  // writable to the last pixel
    }
    EXPECT_EQ(op.GetChImage(3), nullptr);
    EXPECT_EQ(op.GetChImage(-1), nullptr);
    ASSERT_EQ(op.CreateChImage(1), 1);  // replaces the previous ones
    EXPECT_EQ(op.GetChImageCount(), 1);
    EXPECT_EQ(op.GetChImage(0)->GetAt(8, 3), 0u);
    EXPECT_EQ(op.GetChImage(1), nullptr);
    op.SetImage(image, 1);  // binding again deletes them
    EXPECT_EQ(op.GetChImageCount(), 0);
    EXPECT_EQ(op.GetChImage(0), nullptr);
}

TEST(IPBase, UpdateImageReachesDocumentElseWindow) {
    CPxImage image = Picture(PXCM_GRAY8, 4, 4);
    CInvertOp op(image, 0);
    CountingDocument doc;
    CountingWnd wnd;
    EXPECT_EQ(op.UpdateImage(), 0);

    op.SetWnd(&wnd);
    EXPECT_EQ(op.GetWnd(), &wnd);
    EXPECT_EQ(op.UpdateImage(), 1);
    EXPECT_EQ(wnd.invalidates, 1);
    EXPECT_EQ(wnd.lastErase, TRUE);

    op.SetDocument(&doc);  // the document wins over the window
    EXPECT_EQ(op.GetDocument(), &doc);
    EXPECT_EQ(op.UpdateImage(), 1);
    EXPECT_EQ(op.UpdateImage(), 1);
    EXPECT_EQ(doc.updates, 2);
    EXPECT_EQ(doc.lastSender, nullptr);
    EXPECT_EQ(doc.lastHint, 0);
    EXPECT_EQ(doc.lastObject, nullptr);
    EXPECT_EQ(wnd.invalidates, 1);

    op.SetDocument(nullptr);
    op.SetWnd(nullptr);
    EXPECT_EQ(op.UpdateImage(), 0);
}

TEST(IPBase, UpdateImageReachesRealViewsOfADocument) {
    // Through the platform's own document: every attached view is told, with no sender.
    class CountingView : public CView {
    public:
        int updates = 0;
        void OnUpdate(CView* sender, LPARAM, CObject*) override {
            ++updates;
            EXPECT_EQ(sender, nullptr);
        }
    };
    CDocument doc;
    CountingView v1, v2;
    doc.AddView(&v1);
    doc.AddView(&v2);
    CInvertOp op;
    op.SetDocument(&doc);
    EXPECT_EQ(op.UpdateImage(), 1);
    EXPECT_EQ(v1.updates, 1);
    EXPECT_EQ(v2.updates, 1);
    doc.RemoveView(&v1);
    doc.RemoveView(&v2);
}

TEST(IPBase, UpdateImageFromAMonitorWhileAnOperationRuns) {
    // The one call allowed from another thread during a run (checked under ThreadSanitizer).
    class AtomicWnd : public CWnd {
    public:
        std::atomic<int> invalidates{0};
        void Invalidate(BOOL) override { invalidates.fetch_add(1); }
    };
    CPxImage image = Picture(PXCM_RGB24, 64, 48);
    const CPxImage original(image);
    AtomicWnd wnd;
    CInvertOp op(image, 0);
    op.SetWnd(&wnd);
    std::atomic<bool> done{false};
    std::thread monitor([&] {
        while (!done.load()) op.UpdateImage();
        op.UpdateImage();
    });
    const int result = op.Invert();
    done.store(true);
    monitor.join();
    EXPECT_EQ(result, 1);
    EXPECT_GE(wnd.invalidates.load(), 1);
    CPxBImage mask;
    CRect rect;
    original.GetAOIInfo(rect, mask);
    EXPECT_TRUE(SamePixels(*op.GetDstImage(), InvertOracle(original, rect, mask)));
}
