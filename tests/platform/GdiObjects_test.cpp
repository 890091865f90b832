// Bitmap drawing on the software surface: unscaled and stretched transfers of bottom-up and
// top-down bitmaps checked pixel by pixel against the row conventions, palette bitmaps through
// their colour table and through a selected logical palette, memory surfaces with selected
// bitmaps, and the constant-opacity blend against a per-pixel oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxGdiObjects.h"

namespace {

// A device-independent bitmap in memory: header, colour table, rows in stored order.
struct Dib {
    // The 40 header bytes come first, then four bytes per table entry; 24- and 32-bit bitmaps have
    // no table, so their block is exactly 40 bytes.
    std::vector<BYTE> block;  // header + table
    std::vector<BYTE> bits;
    int w, h, bpp;
    // Bytes per stored row, rounded up to a multiple of four: 23 pixels of 24 bits are 552 bits,
    // (552 + 31) / 32 * 4 = 72 bytes, of which the last three are padding.
    size_t stride;
    // With colors left at 0 a bitmap of up to 8 bits gets the full table of 1 << bitCount entries;
    // a nonzero value shortens the table and is also written to the header. The generator is
    // seeded from size and depth alone, so the contents repeat on every run and are the same for
    // both row orders.
    Dib(int width, int height, int bitCount, bool topDown = false, int colors = 0)
        : w(width), h(height), bpp(bitCount), stride((size_t(bitCount) * width + 31) / 32 * 4) {
        const int table = bitCount <= 8 ? (colors ? colors : 1 << bitCount) : 0;
        block.assign(40 + 4 * size_t(table), 0);
        BITMAPINFOHEADER hd{40,
                            width,
                            topDown ? -height : height,
                            1,
                            WORD(bitCount),
                            BI_RGB,
                            0,
                            0,
                            0,
                            DWORD(colors),
                            0};
        std::memcpy(block.data(), &hd, 40);
        bits.assign(stride * height, 0);
        std::mt19937 rng(unsigned(width * 31 + height + bitCount));
        // Padding and the fourth byte of 32-bit pixels get random values too, so a transfer that
        // let them into a colour would fail the comparisons.
        for (auto& b : bits) b = BYTE(rng());
        for (size_t i = 40; i < block.size(); ++i) block[i] = BYTE(rng());
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
    bool topDown() const {
        return reinterpret_cast<const BITMAPINFOHEADER*>(block.data())->biHeight < 0;
    }
    // The colour of stored row s, column x.
    COLORREF stored(int s, int x) const {
        const BYTE* row = bits.data() + size_t(s) * stride;
        int index;
        switch (bpp) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 9 reads byte 1 shifted right by
                // 6.
                index = (row[x / 8] >> (7 - x % 8)) & 1;
                break;
            case 4:
                // Even columns take the high half of the byte, odd columns the low half.
                index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                break;
            case 8:
                index = row[x];
                break;
            default: {
                const BYTE* p = row + size_t(x) * (bpp / 8);
                // Pixels and table entries are stored blue, green, red, while RGB takes red first,
                // hence the reversed order here and at the table lookup.
                return RGB(p[2], p[1], p[0]);
            }
        }
        const size_t table = (block.size() - 40) / 4;
        // An index past a shortened table counts as black; with 200 entries that covers byte
        // values 200 to 255.
        if (size_t(index) >= table) return 0;
        const BYTE* q = block.data() + 40 + 4 * index;
        return RGB(q[2], q[1], q[0]);
    }
    // The colour of image row y counted from the top.
    COLORREF at(int x, int y) const { return stored(topDown() ? y : h - 1 - y, x); }
};

// The three channels differ, so a background with exchanged channels would not compare equal.
constexpr COLORREF kBackground = 0x00123456;

// Gives the whole surface a known colour, so that pixels a transfer must leave alone can be
// checked as well as those it writes.
void Fill(CDC& dc) {
    RECT all{0, 0, dc.GetWidth(), dc.GetHeight()};
    dc.FillSolidRect(&all, kBackground);
}

TEST(GdiTransfer, UnscaledCopiesTheSourceRectangleCountedFromTheFirstStoredRow) {
    for (int bpp : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << (topDown ? " top-down" : " bottom-up"));
            const Dib d(23, 17, bpp, topDown,
                        bpp == 8 ? 200 : 0);  // 8 bits: indices past the table
            CDC dc;
            dc.CreateSurface(40, 30);
            Fill(dc);
            // Image rectangle (3, 4) .. (3 + 12, 4 + 9) drawn at (25, 26): clipped at the right
            // and bottom edges of the surface.
            const int sx = 3, sy = 4, w = 12, h = 9;
            // The API counts the source row from the first stored row, which is the image's bottom
            // row in a bottom-up bitmap. Image rows 4 to 12 of 17 are stored rows 12 down to 4, so
            // the rectangle starts at 17 - (4 + 9) = 4.
            const int ySrc = topDown ? sy : d.h - (sy + h);
            // The expected result is the number of scans supplied, 17, although only surface rows
            // 26 to 29 are left for the nine image rows.
            ASSERT_EQ(SetDIBitsToDevice(dc.GetSafeHdc(), 25, 26, w, h, sx, ySrc, 0, d.h,
                                        d.bits.data(), d.info(), DIB_RGB_COLORS),
                      d.h);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    const bool inside = x >= 25 && y >= 26 && x < 25 + w && y < 26 + h;
                    const COLORREF want = inside ? d.at(sx + x - 25, sy + y - 26) : kBackground;
                    ASSERT_EQ(dc.GetPixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(GdiTransfer, UnscaledHonoursTheScansSupplied) {
    const Dib d(8, 10, 24);
    CDC dc;
    dc.CreateSurface(8, 10);
    Fill(dc);
    // Only stored rows 2 .. 5 are supplied (bits point at row 2).
    ASSERT_EQ(SetDIBitsToDevice(dc.GetSafeHdc(), 0, 0, 8, 10, 0, 0, 2, 4,
                                d.bits.data() + 2 * d.stride, d.info(), DIB_RGB_COLORS),
              4);
    for (int y = 0; y < 10; ++y) {
        // The bitmap is bottom-up and ten rows high, so surface row y shows stored row 9 - y.
        // Stored rows 2 to 5 therefore land on y = 7 down to 4, and the six other rows must keep
        // the background.
        const int stored = 9 - y;
        const COLORREF want = stored >= 2 && stored < 6 ? d.stored(stored, 5) : kBackground;
        EXPECT_EQ(dc.GetPixel(5, y), want) << y;
    }
}

TEST(GdiTransfer, StretchSamplesNearestPixelCentres) {
    // Destination rectangle, then source rectangle, the latter in image coordinates counted from
    // the top; the stored-row form is derived for each bitmap below.
    struct Case {
        int dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {0, 0, 40, 20, 0, 0, 20, 10},   // 2x: every source pixel a 2 x 2 block
        {5, 3, 13, 7, 2, 1, 17, 9},     // shrink, uneven
        {-4, -2, 50, 33, 6, 5, 7, 11},  // enlarge, clipped at the top-left
        {0, 0, 30, 30, 15, 0, 10, 10},  // source partly outside the bitmap: those pixels stay
    };
    for (bool topDown : {false, true}) {
        const Dib d(20, 14, 24, topDown);
        for (const Case& c : cases) {
            CDC dc;
            dc.CreateSurface(36, 28);
            Fill(dc);
            const int ySrc = topDown ? c.sy : d.h - (c.sy + c.sh);
            // The result is the full source height even when the destination is clipped or part of
            // the source lies outside the bitmap.
            ASSERT_EQ(StretchDIBits(dc.GetSafeHdc(), c.dx, c.dy, c.dw, c.dh, c.sx, ySrc, c.sw, c.sh,
                                    d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY),
                      c.sh);
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 36; ++x) {
                    const int i = x - c.dx, j = y - c.dy;
                    COLORREF want = kBackground;
                    if (i >= 0 && j >= 0 && i < c.dw && j < c.dh) {
                        // The centre of destination pixel i is (i + 0.5) * sw / dw in source
                        // units; doubling both sides keeps it in integers, and the division rounds
                        // down. In the shrinking case, i = 12 gives 25 * 17 / 26 = 16, so px = 18,
                        // the last column of the source rectangle.
                        const int px = c.sx + (2 * i + 1) * c.sw / (2 * c.dw);
                        const int py = c.sy + (2 * j + 1) * c.sh / (2 * c.dh);
                        // No case has a negative source origin, so the upper bounds suffice. In
                        // the last case px reaches 20 at i = 15, so columns 0 to 14 are drawn and
                        // the rest stay background.
                        if (px < d.w && py < d.h) want = d.at(px, py);
                    }
                    ASSERT_EQ(dc.GetPixel(x, y), want) << x << "," << y << " case " << c.dw;
                }
        }
    }
    // 2x enlargement: pixel (2k, 2k+1) equals source (k, k).
    const Dib d(20, 14, 24);
    CDC dc;
    dc.CreateSurface(40, 28);
    StretchDIBits(dc.GetSafeHdc(), 0, 0, 40, 28, 0, 0, 20, 14, d.bits.data(), d.info(),
                  DIB_RGB_COLORS, SRCCOPY);
    // Here k = 3: the column is 13 * 20 / 80 = 3 and the row 15 * 14 / 56 = 3, both rounded down.
    EXPECT_EQ(dc.GetPixel(6, 7), d.at(3, 3));
}

TEST(GdiTransfer, RefusesWhatItDoesNotRead) {
    Dib d(4, 4, 24);
    CDC dc;
    dc.CreateSurface(4, 4);
    HDC h = dc.GetSafeHdc();
    // A raster operation other than SRCCOPY is refused with 0, as is the negative destination
    // width that follows.
    EXPECT_EQ(StretchDIBits(h, 0, 0, 4, 4, 0, 0, 4, 4, d.bits.data(), d.info(), DIB_RGB_COLORS,
                            0x00EE0086),
              0);
    EXPECT_EQ(
        StretchDIBits(h, 0, 0, -4, 4, 0, 0, 4, 4, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 4, 4, 0, 0, 0, 4, d.bits.data(), d.info(), 0), 0);
    EXPECT_EQ(SetDIBitsToDevice(h, 0, 0, 4, 4, 0, 0, 0, 4, nullptr, d.info(), 0), 0);
    // d.info() points at this same block, so each edit below is seen by the calls without building
    // a new bitmap.
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(d.block.data());
    // The unary plus turns each lambda into a plain function pointer; without it the four would
    // have different types and could not share one list. INT32_MIN is included because its
    // negation does not fit in 32 bits.
    for (auto edit : {+[](BITMAPINFOHEADER* x) { x->biBitCount = 16; },
                      +[](BITMAPINFOHEADER* x) { x->biCompression = BI_RLE8; },
                      +[](BITMAPINFOHEADER* x) { x->biWidth = 0; },
                      +[](BITMAPINFOHEADER* x) { x->biHeight = INT32_MIN; }}) {
        // The header is put back after each edit, so every refusal is due to one changed field
        // alone.
        const BITMAPINFOHEADER keep = *hd;
        edit(hd);
        EXPECT_EQ(SetDIBitsToDevice(h, 0, 0, 4, 4, 0, 0, 0, 4, d.bits.data(), d.info(), 0), 0);
        EXPECT_EQ(CreateDIBitmap(h, hd, CBM_INIT, d.bits.data(), d.info(), 0), nullptr);
        *hd = keep;
    }
}

TEST(GdiTransfer, PlainBitFieldsReadAsTheirBytes) {
    const Dib d(6, 4, 32);
    // Room for the header and three 32-bit channel masks, which follow it directly when the
    // compression is BI_BITFIELDS.
    std::vector<BYTE> block(40 + 12);
    std::memcpy(block.data(), d.block.data(), 40);
    reinterpret_cast<BITMAPINFOHEADER*>(block.data())->biCompression = BI_BITFIELDS;
    // These masks describe the blue, green, red byte order that a BI_RGB pixel already has, so
    // both surfaces must end up with identical bytes.
    const DWORD masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    std::memcpy(block.data() + 40, masks, 12);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(block.data());
    CDC plain, fields;
    plain.CreateSurface(6, 4);
    fields.CreateSurface(6, 4);
    ASSERT_EQ(
        SetDIBitsToDevice(plain.GetSafeHdc(), 0, 0, 6, 4, 0, 0, 0, 4, d.bits.data(), d.info(), 0),
        4);
    ASSERT_EQ(
        SetDIBitsToDevice(fields.GetSafeHdc(), 0, 0, 6, 4, 0, 0, 0, 4, d.bits.data(), info, 0), 4);
    EXPECT_EQ(std::memcmp(plain.GetBits(), fields.GetBits(), 6 * 4 * 4), 0);
    const DWORD swapped = 0x000000FF;  // red in the low byte: not read
    std::memcpy(block.data() + 40, &swapped, 4);
    // Only the red mask was replaced, and that is enough for the transfer to be refused.
    EXPECT_EQ(
        SetDIBitsToDevice(fields.GetSafeHdc(), 0, 0, 6, 4, 0, 0, 0, 4, d.bits.data(), info, 0), 0);
}

TEST(GdiPalette, PaletteIndicesGoThroughTheSelectedLogicalPalette) {
    // An 8-bit bitmap whose table holds palette indices (DIB_PAL_COLORS): index k names
    // logical palette entry (k * 7) % 20.
    Dib d(16, 4, 8);
    // With DIB_PAL_COLORS the table holds 16-bit indices instead of four-byte colours, so 256
    // entries take 512 bytes.
    std::vector<BYTE> block(40 + 2 * 256);
    std::memcpy(block.data(), d.block.data(), 40);
    for (int k = 0; k < 256; ++k) {
        // 7 and 20 share no factor, so all twenty logical entries are named by the table; k = 3
        // gives 21 % 20 = 1.
        const WORD idx = WORD((k * 7) % 20);
        std::memcpy(block.data() + 40 + 2 * k, &idx, 2);
    }
    std::vector<BYTE> logBlock(sizeof(LOGPALETTE) + 20 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(logBlock.data());
    log->palVersion = 0x300;
    log->palNumEntries = 20;
    for (int i = 0; i < 20; ++i)
        log->palPalEntry[i] = PALETTEENTRY{BYTE(i * 10), BYTE(200 - i), BYTE(i), 0};
    CPalette pal;
    ASSERT_TRUE(pal.CreatePalette(log));
    CDC dc;
    dc.CreateSurface(16, 4);
    // The palette must be selected before the transfer, because the indices are resolved through
    // the surface's current palette. The null result says that none was selected before.
    EXPECT_EQ(dc.SelectPalette(&pal, TRUE), nullptr);
    EXPECT_EQ(dc.RealizePalette(), 20u);
    ASSERT_EQ(SetDIBitsToDevice(dc.GetSafeHdc(), 0, 0, 16, 4, 0, 0, 0, 4, d.bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(block.data()), DIB_PAL_COLORS),
              4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            // Row 3 - y undoes the bottom-up order. A stored byte of 3 leads to entry 1, so the
            // pixel must be RGB(10, 199, 1).
            const int e = (d.bits[size_t(3 - y) * d.stride + x] * 7) % 20;
            ASSERT_EQ(dc.GetPixel(x, y), RGB(e * 10, 200 - e, e));
        }
    // Selecting null takes the palette off again and hands back the previous handle, after which
    // there are no entries left to realize.
    EXPECT_EQ(SelectPalette(dc.GetSafeHdc(), nullptr, TRUE), pal.GetSafeHandle());
    EXPECT_EQ(dc.RealizePalette(), 0u);
    log->palVersion = 0x200;
    CPalette bad;
    EXPECT_FALSE(bad.CreatePalette(log));
}

TEST(GdiBitmap, MemorySurfaceDrawsIntoTheSelectedBitmap) {
    CDC screen;
    screen.CreateSurface(10, 10);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    // A fresh memory surface is one pixel in size until a bitmap is selected, and it returns to
    // that size when the bitmap goes.
    EXPECT_EQ(memory.GetWidth(), 1);
    CBitmap bmp, other;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 6, 4));
    ASSERT_TRUE(other.CreateCompatibleBitmap(&screen, 2, 2));
    EXPECT_EQ(memory.SelectObject(&bmp), nullptr);
    EXPECT_EQ(memory.GetWidth(), 6);
    RECT r{1, 1, 3, 2};
    // Right and bottom edges are exclusive, so only pixels (1, 1) and (2, 1) are set.
    memory.FillSolidRect(&r, RGB(1, 2, 3));
    EXPECT_EQ(bmp.GetPixel(2, 1), RGB(1, 2, 3));  // read while selected
    CDC third;
    third.CreateCompatibleDC(&screen);
    EXPECT_EQ(third.SelectObject(&bmp), nullptr);  // selected elsewhere: refused
    EXPECT_EQ(third.GetWidth(), 1);
    // Selecting another bitmap returns the one it replaces, here the same object that was passed
    // in earlier.
    EXPECT_EQ(memory.SelectObject(&other), &bmp);
    EXPECT_EQ(memory.GetWidth(), 2);
    EXPECT_EQ(bmp.GetPixel(1, 1), RGB(1, 2, 3));  // kept its pixels after deselection
    EXPECT_EQ(bmp.GetPixel(0, 0), 0u);
    other.DeleteObject();  // deleting the selected bitmap deselects it first
    EXPECT_EQ(memory.GetWidth(), 1);
    {
        CDC moved;
        moved.CreateCompatibleDC(&screen);
        moved.SelectObject(&bmp);
        CDC target(std::move(moved));
        // Moving the surface carries its selected bitmap along.
        EXPECT_EQ(target.GetWidth(), 6);
    }  // the surface holding bmp is gone: bmp got its pixels back
    EXPECT_EQ(bmp.GetPixel(2, 1), RGB(1, 2, 3));
    BITMAP bm;
    ASSERT_EQ(bmp.GetBitmap(&bm), int(sizeof(BITMAP)));
    // Six pixels of four bytes each; the 6 x 4 image is therefore 24 DWORDs, or 96 bytes, in the
    // transfers below.
    EXPECT_EQ(bm.bmWidthBytes, 24);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CBitmap copy;
    EXPECT_FALSE(copy.CreateBitmap(6, 4, 1, 24, nullptr));
    ASSERT_TRUE(copy.CreateBitmapIndirect(&bm));
    std::vector<DWORD> px(24);
    EXPECT_EQ(bmp.GetBitmapBits(96, px.data()), 96u);
    EXPECT_EQ(copy.SetBitmapBits(96, px.data()), 96u);
    EXPECT_EQ(copy.GetPixel(2, 1), RGB(1, 2, 3));
}

TEST(GdiBitmap, DeviceBitmapOfADibShowsItsImage) {
    for (bool topDown : {false, true}) {
        const Dib d(9, 7, 8, topDown);
        CDC dc;
        dc.CreateSurface(1, 1);
        // The bitmap takes its 9 x 7 size from the header, not from the one-pixel surface. Each
        // 9-byte row is padded to 12, so the row stride matters here as well.
        HBITMAP h = CreateDIBitmap(dc.GetSafeHdc(), &d.info()->bmiHeader, CBM_INIT, d.bits.data(),
                                   d.info(), DIB_RGB_COLORS);
        ASSERT_NE(h, nullptr);
        CBitmap bmp;
        bmp.Attach(h);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(bmp.GetPixel(x, y), d.at(x, y));
    }
}

TEST(GdiBlend, ConstantOpacityMatchesThePerPixelFormula) {
    std::mt19937 rng(5);
    CDC src, dst;
    src.CreateSurface(12, 9);
    dst.CreateSurface(20, 16);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) src.SetPixel(x, y, rng() & 0xFFFFFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) dst.SetPixel(x, y, rng() & 0xFFFFFF);
    // The ends of the range, their neighbours and the middle: 0 must leave the destination
    // unchanged and 255 must give the source exactly.
    for (int alpha : {0, 1, 128, 254, 255}) {
        for (int scale : {1, 2}) {
            CDC out;
            out.CreateSurface(20, 16);
            // Each round starts from a fresh copy of dst, which itself stays untouched and
            // supplies the colours from before the blend.
            std::memcpy(out.GetBits(), dst.GetBits(), 20 * 16 * 4);
            const BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(alpha), 0};
            // At scale 2 the target is 20 x 14 at (3, 2), so columns from 20 on are clipped while
            // the bottom edge just fits.
            ASSERT_TRUE(out.AlphaBlend(3, 2, 10 * scale, 7 * scale, &src, 1, 1, 10, 7, bf));
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x) {
                    const COLORREF d = dst.GetPixel(x, y);
                    COLORREF want = d;
                    const int i = x - 3, j = y - 2;
                    if (i >= 0 && j >= 0 && i < 10 * scale && j < 7 * scale) {
                        const COLORREF s = src.GetPixel(1 + i / scale, 1 + j / scale);
                        want = 0;
                        for (int sh = 0; sh < 24; sh += 8) {
                            // Adding 127 before dividing by 255 rounds to the nearest value.
                            // Source 200 over destination 100 at opacity 128 gives (25600 + 12700
                            // + 127) / 255 = 150.
                            const int c =
                                ((s >> sh & 255) * alpha + (d >> sh & 255) * (255 - alpha) + 127) /
                                255;
                            want |= COLORREF(c) << sh;
                        }
                    }
                    ASSERT_EQ(out.GetPixel(x, y), want) << alpha << " " << x << "," << y;
                }
        }
    }
    const BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    // Opacity taken from the source pixels is refused; only the constant kind is accepted.
    EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, &src, 0, 0, 4, 4, perPixel));
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
    // Columns 10 to 13 are asked of a source 12 wide, and the call fails instead of clipping.
    EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, &src, 10, 0, 4, 4, bf));  // source rectangle outside
    EXPECT_FALSE(dst.AlphaBlend(0, 0, 4, 4, nullptr, 0, 0, 4, 4, bf));
}

TEST(GdiSurface, StretchModeAndHandles) {
    CDC dc;
    dc.CreateSurface(2, 2);
    // The handle leads back to the very same object, not to a new wrapper.
    EXPECT_EQ(CDC::FromHandle(dc.GetSafeHdc()), &dc);
    EXPECT_EQ(dc.GetStretchBltMode(), BLACKONWHITE);
    // Setting a mode returns the previous one; the unknown mode 9 returns 0 and leaves HALFTONE in
    // force.
    EXPECT_EQ(SetStretchBltMode(dc.GetSafeHdc(), HALFTONE), BLACKONWHITE);
    EXPECT_EQ(dc.SetStretchBltMode(9), 0);
    EXPECT_EQ(dc.GetStretchBltMode(), HALFTONE);
}

}  // namespace
