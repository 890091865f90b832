// CPxImage and CPxBImage: layout, creation, pixel access, sub-images and byte-image operations.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace {

// Fills every pixel byte (not the padding) with a pattern that differs per position.
void fillPattern(CPxImage& img, int seed = 0) {
    // GetByteCount is the size of a whole pixel, so n covers the pixel bytes of a row and stops
    // before the padding. The sum wraps at 256 in the cast. With seed 0, byte 2 of row 1 gets 14 +
    // 31 = 45.
    const int n = img.GetByteCount() * img.Width();
    for (int y = 0; y < img.Height(); ++y) {
        for (int i = 0; i < n; ++i)
            img.GetLineData(y)[i] = static_cast<BYTE>(i * 7 + y * 31 + seed);
    }
}

// Five grey bytes per row are padded to a multiple of 4, giving a stride of 8 and 3 * 8 = 24 pixel
// bytes. The block adds a 40-byte header and 256 palette entries of 4 bytes, 1088 bytes in total.
TEST(Image, LayoutOfA5x3GreyImage) {
    CPxImage img(PXCM_GRAY8, 5, 3, 1);
    EXPECT_EQ(img.GetColorModel(), PXCM_GRAY8);
    EXPECT_EQ(img.GetDataWidthBytes(), 8u);
    EXPECT_EQ(img.GetDataSizeBytes(), 24u);
    EXPECT_EQ(img.GetBlockSize(), 40u + 1024u + 24u);
    // The block: header, palette, bottom-up rows.
    const BYTE* block = reinterpret_cast<const BYTE*>(img.GetBIH());
    EXPECT_EQ(reinterpret_cast<const BYTE*>(img.GetPalette()), block + 40);
    EXPECT_EQ(img.GetData(), block + 40 + 1024);
    // y counts from the top while storage starts at the bottom row, so row 0 lies (3 - 1) * 8 = 16
    // bytes into the data and row 2 at its start.
    EXPECT_EQ(img.GetLineData(0), img.GetData() + 16);
    EXPECT_EQ(img.GetLineData(2), img.GetData());
    const BITMAPINFOHEADER& h = *img.GetBIH();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 24u);
    // 3780 pixels per metre is the default resolution, 96 DPI: 96 / 0.0254 = 3779.5, rounded.
    EXPECT_EQ(h.biXPelsPerMeter, 3780);
    EXPECT_EQ(h.biYPelsPerMeter, 3780);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 0u);
    // Grey ramp: entry i is i, i, i, i.
    uint32_t e255, e7;
    // Copying the four bytes into an integer checks the reserved byte together with the colours.
    // As the bytes of an entry are equal, the expected number does not depend on byte order.
    std::memcpy(&e255, &img.GetPalette()[255], 4);
    std::memcpy(&e7, &img.GetPalette()[7], 4);
    EXPECT_EQ(e255, 0xFFFFFFFFu);
    EXPECT_EQ(e7, 0x07070707u);
    // The last constructor argument, 1, asks for zeroed pixels. The loop runs over the data size,
    // so the three padding bytes of each row are checked too.
    for (DWORD i = 0; i < img.GetDataSizeBytes(); ++i) ASSERT_EQ(img.GetData()[i], 0);
    // Size counts pixels, 5 * 3, not bytes. The rectangle's right and bottom edges are exclusive.
    EXPECT_EQ(img.Size(), 15);
    EXPECT_EQ(img.GetRect(), CRect(0, 0, 5, 3));
    EXPECT_EQ(img.CheckCreated(), 3);
}

TEST(Image, LayoutPerModel) {
    // The stride is width times whole bytes per pixel, rounded up to 4. Three RGB48 pixels take 18
    // bytes and get 20. GRAY10 keeps its bit count of 10 but occupies 2 bytes, so the byte count
    // cannot be had by dividing bits by 8. INT24 is one channel of 3 bytes, unlike RGB24 with
    // three channels of 1.
    struct {
        PXT_ColorModel model;
        int width;
        DWORD stride;
        int bitCount, byteCount, channelBit, channelByte;
        bool palette;
    } cases[] = {
        {PXCM_RGB24, 3, 12, 24, 3, 8, 1, false},
        {PXCM_RGBA32, 3, 12, 32, 4, 8, 1, false},
        {PXCM_GRAY10, 3, 8, 10, 2, 10, 2, false},
        {PXCM_GRAY12, 1, 4, 12, 2, 12, 2, false},
        {PXCM_GRAY16, 3, 8, 16, 2, 16, 2, false},
        {PXCM_RGB48, 3, 20, 48, 6, 16, 2, false},
        {PXCM_INT24, 2, 8, 24, 3, 24, 3, false},
        {PXCM_FLOAT96, 1, 12, 96, 12, 32, 4, false},
        {PXCM_FLOAT128_10541, 2, 32, 128, 16, 32, 4, false},
        {PXCM_DOUBLE64, 3, 24, 64, 8, 64, 8, false},
        {PXCM_INDEX8, 6, 8, 8, 1, 8, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CPxImage img(c.model, c.width, 2);
        EXPECT_EQ(img.GetDataWidthBytes(), c.stride);
        EXPECT_EQ(img.GetDataSizeBytes(), 2 * c.stride);
        EXPECT_EQ(img.GetBitCount(), c.bitCount);
        EXPECT_EQ(img.GetBIH()->biBitCount, c.bitCount);
        EXPECT_EQ(img.GetByteCount(), c.byteCount);
        EXPECT_EQ(img.GetChannelBit(), c.channelBit);
        EXPECT_EQ(img.GetChannelByte(), c.channelByte);
        EXPECT_EQ(img.GetPalette() != nullptr, c.palette);
        // A model without a palette has no gap for one: its pixels follow the 40-byte header
        // directly. The factor 2 is the image height used above.
        EXPECT_EQ(img.GetBlockSize(), 40 + (c.palette ? 1024u : 0u) + 2 * c.stride);
    }
}

// Every way of asking for an image that cannot exist leaves it empty, all pointers null.
TEST(Image, EmptyCreationsLeaveTheImageEmpty) {
    auto expectEmpty = [](const CPxImage& img) {
        EXPECT_EQ(img.GetColorModel(), PXCM_NONE);
        EXPECT_EQ(img.CheckCreated(), 0);
        EXPECT_EQ(img.GetBIH(), nullptr);
        EXPECT_EQ(img.GetPalette(), nullptr);
        EXPECT_EQ(img.GetData(), nullptr);
        EXPECT_EQ(img.Get2DData(), nullptr);
        EXPECT_EQ(img.GetDataSizeBytes(), 0u);
        EXPECT_EQ(img.GetBlockSize(), 0u);
    };
    // Starting from a filled image shows that a refused creation also drops the previous contents.
    // The return value is 1 even then, so a caller has to ask CheckCreated whether there is an
    // image.
    CPxImage img(PXCM_RGB24, 4, 4, 1);
    EXPECT_EQ(img.Create(PXCM_NONE, 4, 4, 1), 1);
    expectEmpty(img);
    struct {
        PXT_ColorModel model;
        int w, h;
    } sizes[] = {{PXCM_GRAY8, 0, 5},
                 {PXCM_GRAY8, 5, 0},
                 {PXCM_GRAY8, -3, 5},
                 {PXCM_GRAY8, 5, -1},
                 {static_cast<PXT_ColorModel>(999), 5, 5}};
    for (const auto& s : sizes) {
        // The image is rebuilt before each case; otherwise the emptiness left by the previous case
        // would satisfy the checks.
        img.Create(PXCM_RGB24, 4, 4, 1);
        EXPECT_EQ(img.Create(s.model, s.w, s.h, 0), 1);
        expectEmpty(img);
    }
    // The cast selects the overload that takes a bit count and a data pointer; a plain 0 could
    // match the one with a clear flag.
    EXPECT_EQ(img.Create(7, 4, 4, static_cast<const void*>(nullptr)), 1);  // no model for 7 bits
    expectEmpty(img);
    img.Create(PXCM_RGB24, 4, 4, 1);
    img.Destroy();
    expectEmpty(img);
}

TEST(Image, BlockTooLargeFor32BitSizesIsAnAllocationFailure) {
    CPxImage img(PXCM_GRAY8, 4, 4, 1);
    // Even at one byte per pixel this would need 10^10 bytes, beyond the 2^32 that a 32-bit size
    // can hold. A size that wrapped round would give a block far smaller than the image, so the
    // request must throw. The earlier 4 x 4 image is gone afterwards.
    EXPECT_THROW(img.Create(PXCM_FLOAT128, 100000, 100000, 0), std::bad_alloc);
    EXPECT_EQ(img.CheckCreated(), 0);
    EXPECT_EQ(img.GetData(), nullptr);
}

TEST(Image, CreateFromDataAndFromBits) {
    // The data has to come in the image's own layout: three pixels and one padding byte per row,
    // to match the stride of 4.
    const BYTE rows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    CPxImage img(PXCM_GRAY8, 3, 4, static_cast<const void*>(rows));
    // Bottom-up: the first row of the data is the bottom row.
    EXPECT_EQ(*img.GetAt(0, 3), 1);
    // The last four bytes form the top row, so its third pixel is 12.
    EXPECT_EQ(*img.GetAt(2, 0), 12);
    CPxImage fromBits(8, 3, 4, rows);
    EXPECT_EQ(fromBits.GetColorModel(), PXCM_GRAY8);
    EXPECT_EQ(std::memcmp(fromBits.GetData(), rows, 16), 0);
    CPxImage five(24, 3, 4, 2, 1);  // bits, channels, alignment in bytes, width, height
    EXPECT_EQ(five.GetColorModel(), PXCM_RGB24);
    EXPECT_EQ(five.GetDataWidthBytes(), 8u);  // 6 bytes aligned to 4
    EXPECT_EQ(five.GetChannelBit(), 8);
    // With an alignment of 1 the rows have no padding: 2 pixels * 3 bytes = 6.
    CPxImage packed(24, 3, 1, 2, 1);
    EXPECT_EQ(packed.GetDataWidthBytes(), 6u);
    CPxImage badAlign(24, 3, 3, 2, 1);  // not a power of two: nothing to build
    EXPECT_EQ(badAlign.CheckCreated(), 0);
}

TEST(Image, CreateFromHeader) {
    CPxImage img(PXCM_RGB24, 2, 2, 1);
    // Creating from a header answers 0 when it refuses and leaves the existing image alone,
    // whereas the size and model overloads answer 1 and empty it. Callers cannot treat the two
    // results alike.
    EXPECT_EQ(img.Create(static_cast<const BITMAPINFOHEADER*>(nullptr), 0), 0);
    EXPECT_EQ(img.GetColorModel(), PXCM_RGB24);  // unchanged

    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 6;
    h.biHeight = 2;
    h.biPlanes = 1;
    // Bit counts of 1 and 4 are legal in a Windows bitmap header but have no model here. Width
    // still being 2 shows that the header is checked before the old image is released.
    for (int bits : {1, 4, 0, 7}) {
        h.biBitCount = static_cast<WORD>(bits);
        EXPECT_EQ(img.Create(&h, 0), 0) << bits;
        EXPECT_EQ(img.Width(), 2);
    }
    h.biBitCount = 8;
    // A negative height marks a top-down bitmap in the Windows convention; it is refused just like
    // a zero or negative width.
    for (auto wh : {std::pair<int, int>{0, 2}, {-6, 2}, {6, 0}, {6, -2}}) {
        h.biWidth = wh.first;
        h.biHeight = wh.second;
        EXPECT_EQ(img.Create(&h, 0), 0);
        EXPECT_EQ(img.Width(), 2);
    }
    // Resolution taken from the header; the layout fields stay the block's own.
    h.biWidth = 6;
    h.biHeight = 2;
    h.biXPelsPerMeter = 11811;
    h.biYPelsPerMeter = 5000;
    h.biClrUsed = 4;
    h.biCompression = BI_RLE8;
    h.biSizeImage = 12345;
    // The second argument must be 0 here because h stands alone, with no palette or pixels behind
    // it to copy. The palette size, compression and image size given in h are replaced by the
    // block's own: 6 bytes padded to 8, times 2 rows, is 16.
    EXPECT_EQ(img.Create(&h, 0), 1);
    EXPECT_EQ(img.GetColorModel(), PXCM_GRAY8);
    EXPECT_EQ(img.GetBIH()->biXPelsPerMeter, 11811);
    EXPECT_EQ(img.GetBIH()->biYPelsPerMeter, 5000);
    EXPECT_EQ(img.GetBIH()->biClrUsed, 256u);
    EXPECT_EQ(img.GetBIH()->biCompression, 0u);
    EXPECT_EQ(img.GetBIH()->biSizeImage, 16u);

    // Copy-all takes a packed bitmap: its palette decides the model.
    CPxImage src(PXCM_GRAY8, 6, 2, 1);
    fillPattern(src);
    src.GetPalette()[3] = RGBQUAD{0, 0, 255, 0};
    // Only a header pointer is passed, so the model has to be worked out from the bytes behind it.
    // The one red entry makes the palette coloured and the result PXCM_INDEX8.
    CPxImage copy(src.GetBIH(), 1);
    EXPECT_EQ(copy.GetColorModel(), PXCM_INDEX8);
    // The comparison spans header, palette and pixels: 40 + 1024 + 16 bytes.
    EXPECT_EQ(std::memcmp(copy.GetBIH(), src.GetBIH(), src.GetBlockSize()), 0);
    // A packed bitmap that is this image's own block.
    EXPECT_EQ(copy.Create(copy.GetBIH(), 1), 1);
    // Source and destination were the same block, so its bytes have to be taken before it is
    // released or overwritten. src is a separate image and still holds the expected contents.
    EXPECT_EQ(std::memcmp(copy.GetBIH(), src.GetBIH(), src.GetBlockSize()), 0);
    // ... also when that block has rows aligned to 8 bytes (16 per row, re-created with 12).
    CPxImage wide(8, 1, 8, 9, 3);
    // Nine pixels aligned to 8 bytes take 16, and aligned to 4 they take 12. The re-creation must
    // step through the old rows by 16; stepping by 12 would read the second stored row from the
    // padding of the first.
    ASSERT_EQ(wide.GetDataWidthBytes(), 16u);
    fillPattern(wide);
    wide.GetPalette()[5] = RGBQUAD{0, 255, 0, 0};
    // This snapshot is needed because the next call replaces the block it would otherwise be
    // compared with.
    CPxImage before(wide);
    EXPECT_EQ(wide.Create(wide.GetBIH(), 1), 1);
    EXPECT_EQ(wide.GetDataWidthBytes(), 12u);
    EXPECT_EQ(wide.GetColorModel(), PXCM_INDEX8);
    // The palette edit has to survive along with the pixels, since PXCM_INDEX8 above depends on
    // it.
    EXPECT_EQ(wide.GetPalette()[5].rgbGreen, 255);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(wide.GetLineData(y), before.GetLineData(y), 9), 0) << y;
}

TEST(Image, CheckColorModelFollowsThePalette) {
    CPxImage img(PXCM_GRAY8, 4, 4, 1);
    EXPECT_EQ(img.CheckGray(), 1);
    img.GetPalette()[200] = RGBQUAD{1, 2, 3, 0};
    img.CheckColorModel();
    EXPECT_EQ(img.GetColorModel(), PXCM_INDEX8);
    // The reserved byte is not examined.
    img.GetPalette()[200] = RGBQUAD{9, 9, 9, 77};
    // Equal blue, green and red are enough to count as grey. Entry 200 now holds 9 rather than
    // 200, and the model still returns to PXCM_GRAY8, so that model does not promise an untouched
    // ramp.
    img.CheckColorModel();
    EXPECT_EQ(img.GetColorModel(), PXCM_GRAY8);
    CPxImage rgb(PXCM_RGB24, 2, 2);
    // Without a palette the answer is 0, and CheckColorModel then keeps the model as it is.
    EXPECT_EQ(rgb.CheckGray(), 0);
    rgb.CheckColorModel();
    EXPECT_EQ(rgb.GetColorModel(), PXCM_RGB24);
}

TEST(Image, CopyTakesPixelsAndAreaButNotPaletteOrResolution) {
    CPxImage src(PXCM_GRAY8, 5, 3, 1);
    fillPattern(src);
    src.GetPalette()[1] = RGBQUAD{0, 0, 255, 0};
    src.CheckColorModel();
    ASSERT_EQ(src.GetColorModel(), PXCM_INDEX8);
    src.SetXDPI(300);
    CRect aoi(1, 1, 3, 2);
    src.GetImageInfo().SetAOIRect(aoi);
    src.GetImageInfo().SetRowTotal(17);

    // The copy keeps the model PXCM_INDEX8 but gets a fresh grey ramp, so a caller who needs the
    // colours has to copy the palette as well.
    CPxImage copy(src);
    EXPECT_EQ(copy.GetColorModel(), PXCM_INDEX8);
    EXPECT_EQ(std::memcmp(copy.GetData(), src.GetData(), src.GetDataSizeBytes()), 0);
    EXPECT_EQ(copy.GetPalette()[1].rgbRed, 1);  // the generated ramp
    EXPECT_EQ(copy.GetBIH()->biXPelsPerMeter, 3780);
    EXPECT_EQ(copy.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(copy.GetImageInfo().GetAOIRect(0), aoi);
    EXPECT_EQ(copy.GetImageInfo().GetRowTotal(), 17);
    // The area and row total are copied, but the owner must be the new image; a copied owner would
    // still point at src.
    EXPECT_EQ(copy.GetImageInfo().GetOwner(), &copy);

    CPxImage assigned;
    assigned = src;
    EXPECT_EQ(std::memcmp(assigned.GetData(), src.GetData(), src.GetDataSizeBytes()), 0);
    // Creating an image from itself answers 0 and keeps it, as releasing the old block first would
    // destroy the source.
    EXPECT_EQ(src.Create(src), 0);  // self
    EXPECT_EQ(src.CheckCreated(), 3);

    // An image built with another row alignment is copied row by row.
    CPxImage packed(24, 3, 1, 3, 2);
    fillPattern(packed, 5);
    CPxImage fromPacked(packed);
    // The source rows are 9 bytes and the new ones 12. A single copy of the whole data would shift
    // the rows after the first by 3 bytes more each time.
    ASSERT_EQ(fromPacked.GetDataWidthBytes(), 12u);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(fromPacked.GetLineData(y), packed.GetLineData(y), 9), 0);
}

TEST(Image, RecreationResetsTheAreaButCreateWithInfoCopiesIt) {
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    CRect r(2, 2, 5, 5);
    img.GetImageInfo().SetAOIRect(r);
    img.Create(PXCM_GRAY8, 8, 6, 0);
    // The old area belonged to the 10 x 10 image. After the new creation the area is unset and
    // GetAOIRect answers the full 8 x 6 rectangle.
    EXPECT_EQ(img.GetImageInfo().CheckAOI(), 0);
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), CRect(0, 0, 8, 6));

    CPxImage other(PXCM_GRAY8, 10, 10, 1);
    other.GetImageInfo().SetAOIRect(r);
    img.Create(PXCM_RGB24, 10, 10, other.GetImageInfo());
    EXPECT_EQ(img.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), r);
    EXPECT_EQ(img.GetImageInfo().GetOwner(), &img);
    // The image's own info passed in survives the re-creation.
    img.Create(PXCM_GRAY8, 10, 10, img.GetImageInfo());
    // Creation normally resets the area, so the values passed in have to be kept aside when they
    // are the image's own.
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), r);
}

TEST(Image, PixelAccess) {
    CPxImage img(PXCM_RGB48, 10, 10, 1);
    const uint16_t px3[3] = {100, 200, 300};
    img.SetAt(4, 7, px3);
    // A pixel here is 3 channels of 2 bytes: x = 4 starts 24 bytes into the row, and channel 2
    // lies 4 bytes into the pixel.
    EXPECT_EQ(img.GetAt(4, 7), img.GetLineData(7) + 4 * 6);
    EXPECT_EQ(img.GetAt(CPoint(4, 7)), img.GetAt(4, 7));
    EXPECT_EQ(img.GetAt(2, 4, 7), img.GetAt(4, 7) + 4);
    uint16_t v;
    // GetAt gives a byte pointer, so the 16-bit value is copied out instead of being read through
    // a cast.
    std::memcpy(&v, img.GetAt(2, 4, 7), 2);
    EXPECT_EQ(v, 300);
    const uint16_t one = 7;
    img.SetAt(1, 4, 7, &one);
    std::memcpy(&v, img.GetAt(1, 4, 7), 2);
    EXPECT_EQ(v, 7);

    // GetAtSafe clamps x and y separately to the nearest edge: (-5, 1000) becomes (0, 9). It
    // therefore yields a real pixel for coordinates outside the image, with no sign that they were
    // moved.
    const struct {
        int x, y, cx, cy;
    } safe[] = {{-5, 1000, 0, 9}, {3, 4, 3, 4}, {10, -1, 9, 0}, {-1, 9, 0, 9}, {99, 99, 9, 9}};
    for (const auto& s : safe) {
        EXPECT_EQ(img.GetAtSafe(s.x, s.y), img.GetAt(s.cx, s.cy));
        EXPECT_EQ(img.GetAtSafe(1, s.x, s.y), img.GetAt(1, s.cx, s.cy));
    }
    // The upper bounds are exclusive: 9 is inside a 10-pixel side and 10 is not.
    const struct {
        int x, y, in;
    } pts[] = {{0, 0, 1}, {9, 9, 1}, {10, 0, 0}, {0, 10, 0}, {-1, 3, 0}, {3, -1, 0}};
    for (const auto& p : pts) {
        EXPECT_EQ(img.PtInImage(p.x, p.y), p.in);
        EXPECT_EQ(img.PtInImage(CPoint(p.x, p.y)), p.in);
    }
}

TEST(Image, SetAllLeavesPaddingAndClearZeroesIt) {
    CPxImage img(PXCM_RGB24, 3, 2, 0);
    // The marker goes into the padding as well, so a write past the 9 pixel bytes of a row would
    // show in bytes 9 to 11.
    std::memset(img.GetData(), 0xEE, img.GetDataSizeBytes());
    const BYTE bgr[3] = {1, 2, 3};
    img.SetAll(bgr);
    for (int y = 0; y < 2; ++y) {
        for (int i = 0; i < 9; ++i) EXPECT_EQ(img.GetLineData(y)[i], bgr[i % 3]);
        for (int i = 9; i < 12; ++i) EXPECT_EQ(img.GetLineData(y)[i], 0xEE);
    }
    img.Clear();
    for (DWORD i = 0; i < img.GetDataSizeBytes(); ++i) EXPECT_EQ(img.GetData()[i], 0);
}

TEST(Image, Resolution) {
    CPxImage img(PXCM_GRAY8, 2, 2);
    img.SetXDPI(300);
    img.SetYDPI(72);
    // Conversion rounds to the nearest integer: 72 / 0.0254 = 2834.6 gives 2835. Truncation would
    // also break the way back, as 11811 * 0.0254 is 299.9994 and has to read as 300.
    EXPECT_EQ(img.GetBIH()->biXPelsPerMeter, 11811);
    EXPECT_EQ(img.GetBIH()->biYPelsPerMeter, 2835);
    EXPECT_EQ(px::PelsPerMeterToDPI(11811), 300);
    EXPECT_EQ(px::PelsPerMeterToDPI(3780), 96);
    CPxImage empty;
    empty.SetXDPI(300);  // no image: nothing to write
    EXPECT_EQ(empty.GetBIH(), nullptr);
}

TEST(Image, ChannelExchangeCopiesNothing) {
    CPxImage img(PXCM_RGB24, 2, 2, 1), other(PXCM_GRAY8, 2, 2, 1);
    CPxImage* p = nullptr;
    EXPECT_EQ(img.GetChannel(0, other), 0);
    // The output pointer is left as it was, so a caller has to set it to null first and test it
    // before use.
    EXPECT_EQ(img.GetChannelImage(p, 0), 0);
    EXPECT_EQ(img.SetChannel(0, other), 0);
    EXPECT_EQ(img.SetChannelImage(&other, 0), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(other.GetColorModel(), PXCM_GRAY8);
}

// Counts the virtual creations an operation makes on its destination.
class CountingImage : public CPxImage {
public:
    using CPxImage::Create;
    // Declaring this override hides the base's other Create overloads, which is why the
    // using-declaration above is needed. The call is passed on so that the image is really built.
    int Create(PXT_ColorModel model, int width, int height, int clear) override {
        ++calls;
        return CPxImage::Create(model, width, height, clear);
    }
    int calls = 0;
};

TEST(Image, GetImageCopiesAndZeroesTheOutside) {
    CPxImage src(PXCM_RGB24, 4, 3, 1);
    fillPattern(src);
    CountingImage dst;
    // The rectangle is 4 x 4 but covers source column -1 and rows 3 and 4, which do not exist.
    // Destination (1, 0) receives source (0, 1), while column 0 and rows 2 and 3 become zero.
    EXPECT_EQ(src.GetImage(dst, CRect(-1, 1, 3, 5)), 0);  // no failure case; answers 0
    EXPECT_EQ(dst.calls, 1);                              // through the virtual slot
    ASSERT_EQ(dst.GetColorModel(), PXCM_RGB24);
    ASSERT_EQ(dst.GetSize(), CSize(4, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int sx = x - 1, sy = y + 1;
            const bool inside = src.PtInImage(sx, sy);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(*dst.GetAt(c, x, y), inside ? *src.GetAt(c, sx, sy) : 0) << x << "," << y;
            }
        }
    }
    // Wholly outside: all zero. Onto itself: nothing happens.
    src.GetImage(dst, CRect(10, 10, 12, 11));
    EXPECT_EQ(*dst.GetAt(1, 0), 0);
    // Creating the destination would release the source's pixels when both are one image, so the
    // call has to leave it whole.
    src.GetImage(src, CRect(0, 0, 2, 2));
    EXPECT_EQ(src.Width(), 4);
}

// Shrinking follows the stepped, rounded position; enlarging maps pixel centres onto centres.
TEST(Image, NearestIndexMapRoundsWhenShrinkingAndCentresWhenEnlarging) {
    // Shrinking rounds start + i * srcLen / dstLen. Enlarging needs the other rule: for 2 to 4 the
    // stepped positions 0, 0.5, 1, 1.5 would round to 0, 1, 1, 2, and index 2 is past the source.
    // Mapping centres gives 0, 0, 1, 1.
    struct {
        int start, srcLen, dstLen;
        std::vector<int> expected;
    } cases[] = {
        {0, 2, 4, {0, 0, 1, 1}},  // enlargement repeats in blocks
        {5, 3, 3, {5, 6, 7}},     // same size: identity
        {0, 3, 9, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        {0, 9, 4, {0, 2, 5, 7}},  // reduction: positions 0, 2.25, 4.5, 6.75 rounded
        {0, 4, 1, {0}},
        {2, 1, 3, {2, 2, 2}},
        {0, 5, 2, {0, 3}},        // 2.5 rounds away from zero
        {3, 4, 2, {3, 5}},        // the position starts at the first source index
    };
    for (const auto& c : cases) {
        // The map is written through a bare pointer, so the buffer must already hold dstLen
        // entries. The results are absolute indices, with start included.
        std::vector<int> got(c.dstLen);
        px::NearestIndexMap(c.start, c.srcLen, c.dstLen, got.data());
        EXPECT_EQ(got, c.expected) << c.srcLen << " -> " << c.dstLen;
    }
}

TEST(Image, SetImageScalesNearest) {
    CPxImage src(PXCM_GRAY8, 4, 4, 1);
    fillPattern(src);
    CPxImage dst(PXCM_GRAY8, 8, 8, 1);
    // 2 x 2 source block at (1, 1) into a 4 x 4 destination at (2, 3): 2 x 2 blocks.
    EXPECT_EQ(dst.SetImage(CRect(2, 3, 6, 7), src, CRect(1, 1, 3, 3)), 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 6 && y >= 3 && y < 7;
            // Integer division undoes the doubling: destination (5, 6) reads source (1 + 3 / 2, 1
            // + 3 / 2) = (2, 2). Pixels outside the target rectangle keep the zero from creation.
            const BYTE want = in ? *src.GetAt(1 + (x - 2) / 2, 1 + (y - 3) / 2) : 0;
            EXPECT_EQ(*dst.GetAt(x, y), want) << x << "," << y;
        }
    }
    // Same size: an exact copy, for a wider pixel too.
    CPxImage rgb(PXCM_RGBA32, 5, 3, 1), rgbCopy(PXCM_RGBA32, 5, 3, 1);
    fillPattern(rgb);
    EXPECT_EQ(rgbCopy.SetImage(rgb.GetRect(), rgb, rgb.GetRect()), 1);
    // Five pixels of 4 bytes make 20, already a multiple of 4, so there is no padding that could
    // make this whole-block comparison fail.
    EXPECT_EQ(std::memcmp(rgbCopy.GetData(), rgb.GetData(), rgb.GetDataSizeBytes()), 0);

    // Refusals: nothing written.
    CPxImage grey(PXCM_GRAY8, 4, 4, 1);
    // The check concerns bytes per pixel, 1 against 4 here. Rectangles reaching outside either
    // image are refused rather than clipped, unlike in GetImage.
    EXPECT_EQ(grey.SetImage(CRect(0, 0, 2, 2), rgb, CRect(0, 0, 2, 2)), 0);   // pixel sizes differ
    EXPECT_EQ(grey.SetImage(CRect(0, 0, 5, 2), src, CRect(0, 0, 2, 2)), 0);   // outside this image
    EXPECT_EQ(grey.SetImage(CRect(0, 0, 2, 2), src, CRect(-1, 0, 2, 2)), 0);  // outside the source
    EXPECT_EQ(grey.SetImage(CRect(0, 0, 2, 2), src, CRect(2, 0, 2, 2)), 0);   // empty source
    // An empty destination counts as done and answers 1, while an empty source is refused because
    // there is nothing to scale from.
    EXPECT_EQ(grey.SetImage(CRect(1, 1, 1, 3), src, CRect(0, 0, 2, 2)), 1);   // empty destination
    for (DWORD i = 0; i < grey.GetDataSizeBytes(); ++i) EXPECT_EQ(grey.GetData()[i], 0);
}

TEST(ByteImage, CreateAndAccess) {
    CPxBImage m;
    EXPECT_EQ(m.CheckCreated(), 0);
    EXPECT_EQ(m.Create(3, 2, 1), 1);
    EXPECT_EQ(m.GetColorModel(), PXCM_GRAY8);
    m.SetAt(2, 1, 200);
    EXPECT_EQ(m.GetAt(2, 1), 200);
    EXPECT_EQ(*m.GetAtPtr(2, 1), 200);
    EXPECT_EQ(m.GetAtMask(2, 1), 200);
    // Width 3 has a stride of 4, so column 3 would land on a padding byte. GetAtMask tests the
    // bounds and answers 0 instead of reading it.
    EXPECT_EQ(m.GetAtMask(3, 1), 0);
    EXPECT_EQ(m.GetAtMask(-1, 0), 0);
    CPxBImage copy(m);
    EXPECT_EQ(copy.GetAt(2, 1), 200);
    // The base slots are reachable through the byte image.
    copy.Create(PXCM_RGB24, 2, 2, 1);
    // A CPxBImage can thus hold something other than one byte per pixel; the model, not the class,
    // tells what the pixels are. Assignment brings the source's model back.
    EXPECT_EQ(copy.GetColorModel(), PXCM_RGB24);
    copy = m;
    EXPECT_EQ(copy.GetColorModel(), PXCM_GRAY8);
}

TEST(ByteImage, AddSaturatesAboveAndWrapsBelow) {
    // Sums above 255 stop at 255, while negative sums keep their low 8 bits: 5 - 10 = -5 becomes
    // 251, and -256 becomes 0. Adding 2147483647 to 10 must give 255 although the plain int sum
    // would overflow. The smallest int has zero low bits, so 10 stays 10.
    const struct {
        int pixel, add, expected;
    } cases[] = {{250, 10, 255},
                 {5, -10, 251},
                 {100, 300, 255},
                 {0, -256, 0},
                 {7, 0, 7},
                 {255, 1, 255},
                 {0, -1, 255},
                 {10, 2147483647, 255},
                 {10, -2147483647 - 1, 10}};
    for (const auto& c : cases) {
        CPxBImage m;
        m.Create(2, 1, 0);
        m.SetAt(0, 0, static_cast<unsigned char>(c.pixel));
        m.SetAt(1, 0, static_cast<unsigned char>(c.pixel));
        m += c.add;
        EXPECT_EQ(m.GetAt(0, 0), c.expected) << c.pixel << " + " << c.add;
        EXPECT_EQ(m.GetAt(1, 0), c.expected);
    }
}

TEST(ByteImage, WholeImageOperations) {
    CPxBImage m;
    m.Create(3, 2, 0);
    std::memset(m.GetData(), 0xAB, m.GetDataSizeBytes());
    // This one-byte SetAll fills whole rows, whereas the base version that takes a pixel pointer
    // leaves the padding alone.
    m.SetAll(9);  // padding included
    for (DWORD i = 0; i < m.GetDataSizeBytes(); ++i) EXPECT_EQ(m.GetData()[i], 9);
    const unsigned char vals[2][3] = {{1, 2, 3}, {3, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) m.SetAt(x, y, vals[y][x]);
    // The six pixels add up to 12, so the mean is 2. Counting the two padding bytes of 9 would
    // give 30 / 8 = 3.75.
    EXPECT_DOUBLE_EQ(m.GetMean(), 2.0);
    // Both directions have to happen in one pass. Changing 1 to 3 first and then 3 to 1 would turn
    // both values into 1.
    m.SwapValue(1, 3);
    EXPECT_EQ(m.GetAt(0, 0), 3);
    EXPECT_EQ(m.GetAt(2, 0), 1);
    EXPECT_EQ(m.GetAt(1, 0), 2);
    // The new value is the first argument and the value to look for the second.
    m.ChangeValue(7, 2);  // 2 -> 7
    EXPECT_EQ(m.GetAt(1, 0), 7);
    EXPECT_EQ(m.GetAt(1, 1), 7);
    EXPECT_EQ(m.GetAt(0, 1), 1);
    EXPECT_EQ(m.GetLineData(0)[3], 9);  // padding untouched by the pixel operations
    CPxBImage empty;
    // With no pixels there is nothing to divide by, and the mean is defined as 0.
    EXPECT_EQ(empty.GetMean(), 0.0);
}

}  // namespace
