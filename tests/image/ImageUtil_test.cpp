// CPxImageUtil: copies and layout, channels, model change, inversion, border erasing, extended
// copies and per-channel histograms.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "ImageUtilTestHelpers.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxException.h"

using pxtest::FillRandom;
using pxtest::SamePixels;

namespace {

// A model-130 image whose pixel (x, y) is blue x + 10 y, green 100 + x, red 200 + y.
CPxImage MakeRGB(int w, int h) {
    CPxImage img(PXCM_RGB24, w, h, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            BYTE* p = img.GetAt(x, y);
            // Pixel (2, 1) is blue 12, green 102, red 201. Green depends on the column alone and
            // red on the row alone, which makes the histogram counts below easy to predict. The
            // sizes used here are small enough that no value wraps past 255.
            p[0] = BYTE(x + 10 * y);
            p[1] = BYTE(100 + x);
            p[2] = BYTE(200 + y);
        }
    }
    return img;
}

TEST(ImageUtil, CopyImageCopiesTheRectangleInPlaceOrAtAPoint) {
    CPxImage src(PXCM_GRAY8, 6, 5, 1);
    FillRandom(src, 1);
    CPxImage dst(PXCM_GRAY8, 6, 5, 1);
    // The right and bottom edges are exclusive: (1, 2, 4, 4) covers columns 1 to 3 and rows 2 to
    // 3. Pixels outside it must keep the zeros of the new target.
    EXPECT_EQ(CPxImageUtil::CopyImage(dst, src, CRect(1, 2, 4, 4)), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool in = x >= 1 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(*dst.GetAt(x, y), in ? *src.GetAt(x, y) : 0) << x << "," << y;
        }
    }
    // At a point: rectangle (1, 2, 4, 4) lands with its corner at (0, 1).
    CPxImage moved(PXCM_GRAY8, 6, 5, 1);
    EXPECT_EQ(CPxImageUtil::CopyImage(moved, src, CPoint(0, 1), CRect(1, 2, 4, 4)), 1);
    // Source and target differ by (-1, -1), so source (3, 3) lands on (2, 2). The block is three
    // columns wide, which leaves target column 3 untouched.
    EXPECT_EQ(*moved.GetAt(0, 1), *src.GetAt(1, 2));
    EXPECT_EQ(*moved.GetAt(2, 2), *src.GetAt(3, 3));
    EXPECT_EQ(*moved.GetAt(3, 1), 0);
    // Rectangles and points reaching outside either image are clipped, not followed.
    CPxImage clipped(PXCM_GRAY8, 3, 3, 1);
    EXPECT_EQ(CPxImageUtil::CopyImage(clipped, src, CPoint(-1, 1), CRect(0, 0, 6, 5)), 1);
    // With the corner at (-1, 1), target (x, y) comes from source (x + 1, y - 1). Source column 0
    // falls off the left edge, and target row 0 receives nothing.
    EXPECT_EQ(*clipped.GetAt(0, 1), *src.GetAt(1, 0));
    EXPECT_EQ(*clipped.GetAt(2, 2), *src.GetAt(3, 1));
    EXPECT_EQ(*clipped.GetAt(0, 0), 0);
    EXPECT_EQ(CPxImageUtil::CopyImage(clipped, src, CRect(-5, -5, 50, 50)), 1);
    EXPECT_EQ(*clipped.GetAt(2, 2), *src.GetAt(2, 2));
    // Coordinates at the ends of the integer range neither overflow nor copy anything wrong.
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    CPxImage all(PXCM_GRAY8, 6, 5, 1);
    // The width of this rectangle, hi - lo, does not fit an int, so the clipping must not depend
    // on computing it in that type.
    EXPECT_EQ(CPxImageUtil::CopyImage(all, src, CRect(lo, lo, hi, hi)), 1);
    EXPECT_TRUE(SamePixels(all, src));
    EXPECT_EQ(CPxImageUtil::CopyImage(all, src, CPoint(hi, lo), CRect(lo, 0, hi, 5)), 1);
    // The points lie far outside both images, yet the call succeeds and still replaces the target
    // with a 3 x 3 canvas.
    EXPECT_EQ(CPxImageUtil::Arrange(all, src, CSize(3, 3), CPoint(lo, hi), CPoint(hi, lo)), 1);
    EXPECT_EQ(all.GetSize(), CSize(3, 3));
}

TEST(ImageUtil, CopyImageRefusals) {
    CPxImage grey(PXCM_GRAY8, 4, 4, 1), rgb(PXCM_RGB24, 4, 4, 1), none;
    CPxImage index(PXCM_INDEX8, 4, 4, 1);
    // The rectangle form compares the colour models, not just the pixel sizes: the index and grey
    // images both use one byte per pixel and are refused all the same. An image without pixels is
    // refused as a target too.
    EXPECT_EQ(CPxImageUtil::CopyImage(rgb, grey, CRect(0, 0, 4, 4)), 0);
    EXPECT_EQ(CPxImageUtil::CopyImage(index, grey, CRect(0, 0, 4, 4)), 0);  // models differ
    EXPECT_EQ(CPxImageUtil::CopyImage(none, grey, CRect(0, 0, 4, 4)), 0);
    EXPECT_EQ(CPxImageUtil::CopyImage(rgb, grey, CPoint(0, 0), CRect(0, 0, 4, 4)), 0);
    // The point form needs equal pixel sizes only.
    EXPECT_EQ(CPxImageUtil::CopyImage(index, grey, CPoint(0, 0), CRect(0, 0, 4, 4)), 1);
}

TEST(ImageUtil, ArrangeMakesAClearedCanvasWithTheBlockThatFits) {
    CPxImage src(PXCM_RGB24, 5, 4, 1);
    FillRandom(src, 2);
    CPxImage canvas(PXCM_GRAY8, 2, 2, 1);
    // Origin block from (1, 1): 4 x 3 available; the canvas 6 x 3 from (3, 1) takes 3 x 2.
    EXPECT_EQ(CPxImageUtil::Arrange(canvas, src, CSize(6, 3), CPoint(3, 1), CPoint(1, 1)), 1);
    // The canvas started as a 2 x 2 grey image, so these checks show that the model comes from the
    // source and the size from the argument.
    ASSERT_EQ(canvas.GetColorModel(), PXCM_RGB24);
    ASSERT_EQ(canvas.Width(), 6);
    ASSERT_EQ(canvas.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The block also ends at the canvas edge. Canvas column 5 shows source column 3, and
            // source column 4 no longer fits.
            const bool in = x >= 3 && y >= 1;
            for (int c = 0; c < 3; ++c) {
                const BYTE want = in ? src.GetAt(x - 3 + 1, y - 1 + 1)[c] : 0;
                EXPECT_EQ(canvas.GetAt(x, y)[c], want) << x << "," << y;
            }
        }
    }
    // Nothing fits: a cleared canvas. Onto itself: refused.
    EXPECT_EQ(CPxImageUtil::Arrange(canvas, src, CSize(2, 2), CPoint(5, 5), CPoint(0, 0)), 1);
    EXPECT_EQ(canvas.GetAt(1, 1)[0], 0);
    // The target would be replaced while it is still being read, so the call is refused and the
    // source keeps its size.
    EXPECT_EQ(CPxImageUtil::Arrange(src, src, CSize(2, 2), CPoint(0, 0), CPoint(0, 0)), 0);
    EXPECT_EQ(src.Width(), 5);
}

TEST(ImageUtil, SplitOfRGBGivesBlueGreenRedGreyImages) {
    CPxImage rgb = MakeRGB(4, 3);
    CPtrArray list;
    list.Add(nullptr);  // emptied, not deleted
    CPxImageUtil util(&rgb);
    ASSERT_EQ(util.SplitChannel(list), 1);
    ASSERT_EQ(list.GetSize(), 3);
    for (int c = 0; c < 3; ++c) {
        // The list stores untyped pointers, so each use needs a cast back to the type that was put
        // in. SplitChannel creates these images, and the caller gives them up through
        // RemoveChannel once they are no longer needed.
        const CPxImage& ch = *static_cast<CPxImage*>(list.GetAt(c));
        EXPECT_EQ(ch.GetColorModel(), PXCM_GRAY8);
        EXPECT_EQ(ch.GetSize(), rgb.GetSize());
        for (int y = 0; y < 3; ++y) {
            // Channel c holds byte c of each pixel, so the list order is the memory order: blue,
            // green, red.
            for (int x = 0; x < 4; ++x) EXPECT_EQ(*ch.GetAt(x, y), rgb.GetAt(x, y)[c]);
        }
    }
    CPxImage merged;
    EXPECT_EQ(CPxImageUtil::MergeChannel(merged, list), 1);
    EXPECT_TRUE(SamePixels(merged, rgb));
    EXPECT_EQ(CPxImageUtil::RemoveChannel(list), 1);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(ImageUtil, SplitAndMergeModels) {
    // Model, the channel images' model, the merged model (named by the bit count alone).
    struct Case {
        // Merging sees only the total number of bits, so the original model can be lost: HSI24
        // returns as RGB24, and three 32-bit channels give the 96-bit model. Likewise a channel of
        // 32-bit samples is labelled RGBA32, although its bytes are those of the float.
        PXT_ColorModel model, channel, merged;
        int channels;
    } cases[] = {
        {PXCM_GRAY8, PXCM_GRAY8, PXCM_GRAY8, 1},
        {PXCM_RGBA32, PXCM_GRAY8, PXCM_RGBA32, 4},
        {PXCM_HSI24, PXCM_GRAY8, PXCM_RGB24, 3},
        {PXCM_GRAY16, PXCM_GRAY16, PXCM_GRAY16, 1},
        {PXCM_GRAY12, PXCM_GRAY12, PXCM_GRAY12, 1},
        {PXCM_RGB48, PXCM_GRAY16, PXCM_RGB48, 3},
        {PXCM_FLOAT32, PXCM_RGBA32, PXCM_RGBA32, 1},
        {PXCM_FLOAT96, PXCM_RGBA32, PXCM_FLOAT96_10531, 3},
        {PXCM_DOUBLE64, PXCM_RGBA64, PXCM_RGBA64, 1},
    };
    for (const Case& c : cases) {
        CPxImage img(c.model, 5, 3, 1);
        // Random bytes may form NaN in the float models. That does no harm here, because the
        // results are compared as bytes and not as numbers.
        FillRandom(img, unsigned(c.model));
        CPtrArray list;
        ASSERT_EQ(CPxImageUtil::SplitChannel(list, img), 1) << c.model;
        ASSERT_EQ(list.GetSize(), c.channels) << c.model;
        EXPECT_EQ(static_cast<CPxImage*>(list.GetAt(0))->GetColorModel(), c.channel) << c.model;
        CPxImage merged;
        ASSERT_EQ(CPxImageUtil::MergeChannel(merged, list), 1) << c.model;
        EXPECT_EQ(merged.GetColorModel(), c.merged) << c.model;
        // The bytes come back unchanged.
        ASSERT_EQ(merged.GetByteCount(), img.GetByteCount());
        // Only the five pixels of a row are compared; padding bytes are not part of the promise.
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(std::memcmp(merged.GetLineData(y), img.GetLineData(y),
                                  5 * size_t(img.GetByteCount())),
                      0);
        }
        // The list is filled anew for each model, and SplitChannel does not delete old entries, so
        // the channels have to be released in each round.
        CPxImageUtil::RemoveChannel(list);
    }
}

TEST(ImageUtil, MergeOfTwo8BitImagesIsA16BitImage) {
    CPxImage lo(PXCM_GRAY8, 3, 2, 1), hi(PXCM_GRAY8, 3, 2, 1);
    FillRandom(lo, 4);
    FillRandom(hi, 5);
    CPtrArray list;
    // The order sets the significance: the first image gives the low byte. With 0x34 in lo and
    // 0x12 in hi the merged pixel is 0x1234. Both are local variables, so the list merely borrows
    // them.
    list.Add(&lo);
    list.Add(&hi);
    CPxWImage target;
    ASSERT_EQ(CPxImageUtil::MergeChannel(target, list), 1);
    EXPECT_EQ(target.GetColorModel(), PXCM_GRAY16);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(target.GetAt(x, y), *lo.GetAt(x, y) | (*hi.GetAt(x, y) << 8));
        }
    }
    // Into one of its own channels.
    const CPxImage keepLo(lo);
    // The target is also the second channel, so its old pixels must be read before its block is
    // replaced by the 16-bit one.
    ASSERT_EQ(CPxImageUtil::MergeChannel(hi, list), 1);
    EXPECT_EQ(hi.GetColorModel(), PXCM_GRAY16);
    // Byte 0 of a merged pixel is the low byte, which came from the first image.
    EXPECT_EQ(hi.GetAt(2, 1)[0], *keepLo.GetAt(2, 1));
}

TEST(ImageUtil, MergeRefusals) {
    CPtrArray empty;
    CPxImage target(PXCM_GRAY8, 2, 2, 1);
    // An empty list is treated as a misuse of the call and throws, whereas the unsuitable lists
    // below just return 0.
    EXPECT_THROW(CPxImageUtil::MergeChannel(target, empty), CInvalidArgException);
    CPxImage a(PXCM_GRAY8, 3, 2, 1), b(PXCM_GRAY8, 2, 3, 1), w16(PXCM_GRAY16, 3, 2, 1);
    // In order: sizes that differ although both images have six pixels, pixel sizes that differ, a
    // null entry, and five channels, one more than the largest merge tested above.
    struct {
        std::vector<CPxImage*> list;
    } cases[] = {{{&a, &b}}, {{&a, &w16}}, {{&a, nullptr}}, {{&a, &a, &a, &a, &a}}};
    for (auto& c : cases) {
        CPtrArray list;
        for (CPxImage* p : c.list) list.Add(p);
        EXPECT_EQ(CPxImageUtil::MergeChannel(target, list), 0) << c.list.size();
        EXPECT_EQ(target.Width(), 2);  // unchanged
        EXPECT_EQ(target.GetColorModel(), PXCM_GRAY8);
    }
}

TEST(ImageUtil, ChangeCMConversionsAndRefusals) {
    CPxImage rgb = MakeRGB(3, 2);
    CPxImage grey(PXCM_GRAY8, 3, 2, 1);
    FillRandom(grey, 6);
    CPxWImage w16;
    w16.Create(3, 2, 1);
    // 1000 becomes the maximum of this image, which the 16 to 8 bit change uses as its scale.
    w16.SetAt(0, 0, 1000);
    w16.SetAt(1, 0, 500);

    CPxImage out;
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_GRAY8, rgb), 1);
    const BYTE* p = rgb.GetAt(2, 1);
    // The weights add up to 1024, so the shift by 10 divides by their sum. Pixel (2, 1) is 12,
    // 102, 201: 1404 + 61302 + 61506 = 124212, and shifted this gives 121.
    EXPECT_EQ(*out.GetAt(2, 1), (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10);
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_RGBA32, grey), 1);
    EXPECT_EQ(out.GetColorModel(), PXCM_RGBA32);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.GetAt(1, 1)[c], *grey.GetAt(1, 1));
    EXPECT_EQ(out.GetAt(1, 1)[3], 0);  // alpha as on a cleared image
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_GRAY16, grey), 1);
    // Widening keeps the value and does not stretch it: a grey 200 stays 200 in 16 bits. Line data
    // is addressed in bytes, hence the cast before indexing by pixel.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(out.GetLineData(0))[2], *grey.GetAt(2, 0));
    // 16 -> 8 bits is scaled by the maximum.
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_GRAY8, w16), 1);
    EXPECT_EQ(*out.GetAt(0, 0), 255);
    // Integer division truncates: 127500 / 1000 gives 127, not 128.
    EXPECT_EQ(*out.GetAt(1, 0), 500 * 255 / 1000);
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_RGB24, rgb), 1);
    EXPECT_TRUE(SamePixels(out, rgb));

    // Refusals leave the target as it was.
    const CPxImage before(out);
    // A null origin stands for an image without pixels. HSI24 is refused even from RGB24, which
    // has the same pixel size, so equal size alone does not make a conversion possible.
    struct {
        PXT_ColorModel model;
        const CPxImage* origin;
    } refused[] = {{PXCM_GRAY16, &rgb},
                   {PXCM_RGB24, &w16},
                   {PXCM_RGBA32, &w16},
                   {PXCM_HSI24, &rgb},
                   {PXCM_GRAY8, nullptr}};
    const CPxImage none;
    const CPxImage floats(PXCM_FLOAT32, 3, 2, 1);
    for (const auto& r : refused) {
        EXPECT_EQ(CPxImageUtil::ChangeCM(out, r.model, r.origin ? *r.origin : none), 0) << r.model;
        // The target is compared after each refusal, so a call that cleared or resized it before
        // refusing would fail here.
        EXPECT_TRUE(SamePixels(out, before));
    }
    EXPECT_EQ(CPxImageUtil::ChangeCM(out, PXCM_GRAY8, floats), 0);

    // In place, through the bound form.
    CPxImage inPlace(grey);
    CPxImageUtil util(&inPlace);
    // The bound image is also the target and grows from one to three bytes per pixel, so its grey
    // values must be read before the block is replaced. The untouched original, grey, supplies the
    // expected value.
    EXPECT_EQ(util.ChangeCM(inPlace, PXCM_RGB24), 1);
    EXPECT_EQ(inPlace.GetColorModel(), PXCM_RGB24);
    EXPECT_EQ(inPlace.GetAt(2, 1)[1], *grey.GetAt(2, 1));
}

TEST(ImageUtil, InvertFollowsTheAreaOfInterest) {
    CPxImage grey(PXCM_GRAY8, 5, 4, 1);
    FillRandom(grey, 7);
    CRect aoi(1, 1, 4, 3);
    grey.GetImageInfo().SetAOIRect(aoi);
    // The target is one column wider than the source, which is allowed; a narrower one is refused
    // below.
    CPxImage target(PXCM_GRAY8, 6, 4, 1);
    CPxImageUtil util(&grey);
    ASSERT_EQ(util.Invert(target), 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool in = x >= 1 && x < 4 && y >= 1 && y < 3;
            // Outside the area the target is left alone. It shows 0 only because it was created
            // cleared; the source value is not copied there.
            EXPECT_EQ(*target.GetAt(x, y), in ? 255 - *grey.GetAt(x, y) : 0);
        }
    }
    // The first is one column too narrow, the second has the right size but two bytes per pixel.
    CPxImage small(PXCM_GRAY8, 4, 4, 1), wide(PXCM_GRAY16, 5, 4, 1);
    EXPECT_EQ(util.Invert(small), 0);
    EXPECT_EQ(util.Invert(wide), 0);

    // Colour: the bound image itself, alpha untouched.
    CPxImage rgba(PXCM_RGBA32, 3, 2, 1);
    FillRandom(rgba, 8);
    const CPxImage before(rgba);
    CPxImageUtil colour(&rgba);
    CPxImage unused;
    ASSERT_EQ(colour.Invert(unused), 1);
    // For a colour image the result goes into the bound image, and the argument is not even
    // created. Callers must therefore look for the result in a different place than for grey
    // images.
    EXPECT_FALSE(unused.CheckCreated());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(rgba.GetAt(2, 1)[c], c < 3 ? 255 - before.GetAt(2, 1)[c] : before.GetAt(2, 1)[c]);
    }
    CPxImage w16(PXCM_GRAY16, 2, 2, 1);
    // The bound image decides here: 16-bit pixels are refused whatever the target is.
    EXPECT_EQ(CPxImageUtil(&w16).Invert(target), 0);
    EXPECT_EQ(CPxImageUtil().Invert(target), 0);
}

TEST(ImageUtil, EraseBorderWritesTheBackgroundColour) {
    EXPECT_EQ(CPxImageUtil().GetBKColor(), px::kDefaultBackgroundColor);
    CPxImage rgb(PXCM_RGB24, 6, 5, 1);
    FillRandom(rgb, 9);
    const CPxImage before(rgb);
    CPxImageUtil util(&rgb);
    util.SetBKColor(0x00332211);  // red 0x11, green 0x22, blue 0x33
    // The colour keeps red in its lowest byte, while the pixels store blue first, so the bytes
    // appear in reverse: 0x33, 0x22, 0x11.
    ASSERT_EQ(util.EraseBorder(2), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // A border of 2 on a 6 x 5 image leaves only columns 2 and 3 of row 2.
            const bool border = x < 2 || x >= 4 || y < 2 || y >= 3;
            const BYTE* p = rgb.GetAt(x, y);
            if (border) {
                EXPECT_EQ(p[0], 0x33);
                EXPECT_EQ(p[1], 0x22);
                EXPECT_EQ(p[2], 0x11);
            } else {
                EXPECT_EQ(std::memcmp(p, before.GetAt(x, y), 3), 0);
            }
        }
    }
    // Grey takes the luma; the default colour erases to zero; a border wider than the image
    // covers all of it.
    CPxImage grey(PXCM_GRAY8, 3, 3, 1);
    FillRandom(grey, 10);
    CPxImageUtil g(&grey);
    g.SetBKColor(0x00FFFFFF);
    g.EraseBorder(1);
    // The weights sum to 1024, so white gives exactly 255. A border of 1 on a 3 x 3 image spares
    // just the centre pixel.
    EXPECT_EQ(*grey.GetAt(0, 2), (306 * 255 + 601 * 255 + 117 * 255) >> 10);
    g.SetBKColor(px::kDefaultBackgroundColor);
    EXPECT_EQ(g.EraseBorder(9), 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(*grey.GetAt(x, y), 0);
    }
    EXPECT_EQ(CPxImageUtil().EraseBorder(1), 0);
}

TEST(ImageUtil, GetDeltaImageOf2x2HasTheCornersInItsCorners) {
    CPxImage img(PXCM_GRAY8, 2, 2, 1);
    *img.GetAt(0, 0) = 1;
    *img.GetAt(1, 0) = 2;
    *img.GetAt(0, 1) = 3;
    *img.GetAt(1, 1) = 4;
    CPxImage out;
    // The arguments are the margins on each side, so 2 x 2 pixels with margins of 1 become 2 + 2 *
    // 1 = 4 in both directions.
    ASSERT_EQ(CPxImageUtil(&img).GetDeltaImage(out, 1, 1), 1);
    ASSERT_EQ(out.Width(), 4);
    ASSERT_EQ(out.Height(), 4);
    const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*out.GetAt(x, y), want[y][x]) << x << "," << y;
    }
}

TEST(ImageUtil, GetDeltaImageMatchesThePerPixelRule) {
    // The rule written out per pixel: margins repeat the first / last bx columns and by rows
    // in their order, corner blocks take the corner pixel.
    CPxImage img(PXCM_RGB24, 5, 4, 1);
    FillRandom(img, 11);
    CRect aoi(1, 1, 3, 3);
    img.GetImageInfo().SetAOIRect(aoi);
    const int W = 5, H = 4;
    // The margins run from none to the full width and height, the largest that can be filled from
    // the image's own columns and rows. One more, 6 for a width of 5, is refused below.
    for (int bx : {0, 2, 5}) {
        for (int by : {0, 1, 4}) {
            CPxImage out;
            ASSERT_EQ(CPxImageUtil(&img).GetDeltaImage(out, bx, by), 1);
            ASSERT_EQ(out.Width(), W + 2 * bx);
            ASSERT_EQ(out.Height(), H + 2 * by);
            // The area of interest is carried over with its old coordinates and is not shifted by
            // the margins, so in the larger image it covers other pixels than before.
            EXPECT_EQ(out.GetImageInfo().GetAOIRect(), aoi);
            for (int y = 0; y < out.Height(); ++y) {
                for (int x = 0; x < out.Width(); ++x) {
                    const int cx = x - bx, cy = y - by;
                    const bool cornerRow = cy < 0 || cy >= H, cornerCol = cx < 0 || cx >= W;
                    // Margins repeat columns in order and are not mirrored. With bx = 2 the output
                    // columns 0 to 8 read, beside the image rows, source columns 0 1, 0 1 2 3 4, 3
                    // 4. In a corner block both coordinates are fixed to the corner pixel instead.
                    int sx = cx, sy = cy;
                    if (cx < 0) sx = cornerRow ? 0 : x;             // left margin: column x
                    if (cx >= W) sx = cornerRow ? W - 1 : cx - bx;  // right: columns W - bx ..
                    if (cy < 0) sy = cornerCol ? 0 : y;
                    if (cy >= H) sy = cornerCol ? H - 1 : cy - by;
                    ASSERT_EQ(std::memcmp(out.GetAt(x, y), img.GetAt(sx, sy), 3), 0)
                        << bx << " " << by << " at " << x << "," << y;
                }
            }
        }
    }
    CPxImage out;
    EXPECT_EQ(CPxImageUtil(&img).GetDeltaImage(out, 6, 0), 0);
    EXPECT_EQ(CPxImageUtil(&img).GetDeltaImage(out, 0, -1), 0);
    // The sizes are checked before the target is created, so a refusal leaves it empty.
    EXPECT_FALSE(out.CheckCreated());
}

TEST(ImageUtil, GetHistogramPerChannelAndGrey) {
    CPxImage rgb = MakeRGB(4, 3);
    CPxImageUtil util(&rgb);
    CPtrArray list;
    // With 0 as the second argument the list holds just the channels in memory order, so green is
    // entry 1. The histograms are handed to the caller, who releases them with RemoveHistogram.
    ASSERT_EQ(util.GetHistogram(list, 0), 1);
    ASSERT_EQ(list.GetSize(), 3);
    // Green is 100 + x: one count per column and row.
    const CPxHistogram& green = *static_cast<CPxHistogram*>(list.GetAt(1));
    EXPECT_EQ(green.GetAt(100), 3);
    EXPECT_EQ(green.GetAt(103), 3);
    EXPECT_EQ(green.GetAt(104), 0);
    EXPECT_EQ(CPxImageUtil::RemoveHistogram(list), 1);
    EXPECT_EQ(list.GetSize(), 0);

    // With grey first, over the area of interest.
    CRect aoi(0, 0, 2, 1);
    rgb.GetImageInfo().SetAOIRect(aoi);
    // The grey histogram goes in front and moves the channels up by one: red is now entry 3
    // instead of 2.
    ASSERT_EQ(util.GetHistogram(list, 1), 1);
    ASSERT_EQ(list.GetSize(), 4);
    const CPxHistogram& grey = *static_cast<CPxHistogram*>(list.GetAt(0));
    const BYTE* p = rgb.GetAt(1, 0);
    // Pixel (1, 0) is 1, 101, 200 and gives 122018 >> 10 = 119; its neighbour (0, 0) gives 118.
    // The two fall into different bins, so this count is 1.
    EXPECT_EQ(grey.GetAt((117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10), 1);
    const CPxHistogram& red = *static_cast<CPxHistogram*>(list.GetAt(3));
    // The area is two pixels of row 0, where red is 200. A 201 would come from row 1, outside the
    // area.
    EXPECT_EQ(red.GetAt(200), 2);
    EXPECT_EQ(red.GetAt(201), 0);
    CPxImageUtil::RemoveHistogram(list);

    // A 16-bit image's grey histogram counts its area too (the 16 -> 8 bits change writes into
    // an image of its own).
    CPxWImage w16;
    w16.Create(3, 1, 1);
    w16.SetAt(0, 0, 1000);
    w16.SetAt(1, 0, 1000);
    w16.SetAt(2, 0, 10);
    CRect left(0, 0, 2, 1);
    w16.GetImageInfo().SetAOIRect(left);
    ASSERT_EQ(CPxImageUtil(&w16).GetHistogram(list, 1), 1);
    ASSERT_EQ(list.GetSize(), 2);
    // Scaled by the maximum, 1000 becomes 255 and 10 becomes 2. The pixel with 10 lies outside the
    // area, so bin 2 stays empty. Entry 1 counts the unscaled 16-bit values.
    EXPECT_EQ(static_cast<CPxHistogram*>(list.GetAt(0))->GetAt(255), 2);
    EXPECT_EQ(static_cast<CPxHistogram*>(list.GetAt(0))->GetAt(2), 0);
    EXPECT_EQ(static_cast<CPxHistogram*>(list.GetAt(1))->GetAt(1000), 2);
    CPxImageUtil::RemoveHistogram(list);

    // Grey refused for a float image: nothing handed out.
    CPxImage floats(PXCM_FLOAT32, 2, 2, 1);
    EXPECT_EQ(CPxImageUtil(&floats).GetHistogram(list, 1), 0);
    // The list was emptied above and must stay empty on failure, so the caller has nothing to
    // release.
    EXPECT_EQ(list.GetSize(), 0);
}

}  // namespace
