// CPxDib: the file form and its round trips (file, memory handle, archive), hostile files,
// top-down, run-length and long-header files kept as read, copies, the palette and drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pxvision/image/PxDib.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxDC.h"
#include "tests/image/DibTestHelpers.h"
#include "tests/image/ImageUtilTestHelpers.h"

namespace {

using pxtest::dib::put;
using pxtest::dib::saveToMemory;

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs the
// data has to check for empty itself.
std::vector<BYTE> ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// Builds the input of most tests here: a random image saved through saveToMemory, so what CPxDib
// reads is the file form that the image class writes.
std::vector<BYTE> BmpOf(PXT_ColorModel model, int w, int h, unsigned seed) {
    CPxImage img(model, w, h, 1);
    pxtest::FillRandom(img, seed);
    // The table has to be filled before saving to end up in the file. RGBQUAD lists blue first, so
    // entry 100 is blue 100, green 155, red 44 (300 wrapped to a byte); with the three channels
    // differing, a swap of red and blue shows up.
    if (img.GetBitCount() == 8)
        for (int i = 0; i < 256; ++i)
            img.GetPalette()[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    return saveToMemory(img);
}

// Reads bytes into the DIB through a caller-owned memory block (freed here).
DWORD ReadBytes(CPxDib& dib, const std::vector<BYTE>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // With no bytes the copy is skipped, because data() of an empty vector may be null and memcpy
    // must not get a null pointer.
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    // The answer is the number of bytes taken, 0 for a refusal. The block is freed right after, so
    // the DIB must hold its own copy of the data: the tests go on using it.
    const DWORD got = dib.ReadFromHandle(h);
    GlobalFree(h);
    return got;
}

// The bytes are copied out because the buffer belongs to mem, which ends with this function. The
// count that Write returns is dropped here; tests that care about it call Write directly.
std::vector<BYTE> WriteBytes(CPxDib& dib) {
    CSharedFile mem;
    dib.Write(mem);
    return std::vector<BYTE>(mem.GetBuffer(), mem.GetBuffer() + mem.GetLength());
}

// Equality of the stored form, not just of the picture: a top-down and a bottom-up DIB showing the
// same pixels differ, as the sign of the height is in the compared header. The pixel size is rows
// times row bytes, so this fits uncompressed data.
bool SameDib(const CPxDib& a, const CPxDib& b) {
    if (a.IsValid() != b.IsValid() || a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    // Both are invalid at this point and count as equal; returning here keeps the compares below
    // away from objects that have no data.
    if (!a.IsValid()) return true;
    const size_t bytes = size_t(a.GetRowBytes()) * a.Height();
    // 40 bytes of BITMAPINFOHEADER and 4 per colour table entry: 40 + 4 x 256 = 1064 bytes for a
    // full 8-bit table, 40 at 24 bits.
    return std::memcmp(a.GetBIH(), b.GetBIH(), 40 + 4 * size_t(a.NumColors())) == 0 &&
           std::memcmp(a.GetBuf(), b.GetBuf(), bytes) == 0;
}

// The process id in the name keeps test processes running at the same time from overwriting or
// removing each other's file.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("pxv_dib_") + std::to_string(getpid()) + name))
        .string();
}

TEST(DibObject, ThreeByTwoFileIs78BytesAndRoundTripsThroughAFile) {
    const std::vector<BYTE> bmp = BmpOf(PXCM_RGB24, 3, 2, 1);
    // 14 bytes of file header, 40 of info header and 2 rows of 12: three pixels take 9 bytes,
    // padded to a multiple of 4.
    ASSERT_EQ(bmp.size(), 78u);
    CPxDib dib;
    ASSERT_EQ(ReadBytes(dib, bmp), 78u);
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.Height(), 2);
    EXPECT_EQ(dib.GetRect(), CRect(0, 0, 3, 2));
    EXPECT_EQ(dib.NumColors(), 0);
    EXPECT_EQ(dib.GetRowBytes(), 12u);
    EXPECT_EQ(WriteBytes(dib), bmp);
    CSharedFile mem;
    EXPECT_EQ(dib.Write(mem), 78u);

    const std::string path = TempPath("a.bmp");
    ASSERT_EQ(dib.Save(path.c_str()), 1);
    EXPECT_EQ(std::filesystem::file_size(path), 78u);
    CPxDib back;
    ASSERT_EQ(back.Open(path.c_str()), 1);
    EXPECT_TRUE(SameDib(dib, back));
    std::remove(path.c_str());

    // The top row of a bottom-up DIB is its last stored row.
    tagRGBTRIPLE c{1, 2, 3};
    dib.SetAt24(2, 0, &c);
    // Row 0 is stored row 1, which starts at byte 12; x = 2 adds 2 x 3 = 6.
    EXPECT_EQ(std::memcmp(dib.GetBuf() + 12 + 6, &c, 3), 0);
    std::vector<BYTE> expect(bmp.begin() + 54, bmp.end());
    std::memcpy(expect.data() + 12 + 6, &c, 3);
    // Unchecked, x = 3 would land in the padding of stored row 1 (byte 21), y = -1 just past the
    // 24 bytes of pixels, and y = 2 one row before them.
    dib.SetAt24(3, 0, &c);  // outside: nothing written
    dib.SetAt24(0, -1, &c);
    dib.SetAt24(0, 2, &c);
    EXPECT_EQ(std::memcmp(dib.GetBuf(), expect.data(), expect.size()), 0);
}

TEST(DibObject, HandleAndArchiveCarryTheSameBitmap) {
    const std::vector<BYTE> bmp = BmpOf(PXCM_GRAY8, 13, 7, 2);
    CPxDib dib;
    ASSERT_NE(ReadBytes(dib, bmp), 0u);
    HGLOBAL h = dib.CopyToHandle();
    ASSERT_NE(h, nullptr);
    // The handle holds the whole file form, file header included, which is why its size equals
    // that of the saved bitmap.
    EXPECT_EQ(GlobalSize(h), bmp.size());
    CPxDib a, b;
    ASSERT_NE(a.ReadFromHandle(h), 0u);
    ASSERT_NE(b.ReadFromHandle(h), 0u);  // the block is still the caller's and intact
    GlobalFree(h);
    EXPECT_TRUE(SameDib(dib, a));
    EXPECT_TRUE(SameDib(dib, b));
    ASSERT_NE(a.GetPalette(), nullptr);
    EXPECT_EQ(a.GetPalette()->GetEntryCount(), 256);

    // Two bitmaps one after the other in an archive read back one after the other.
    CPxDib colour;
    ASSERT_NE(ReadBytes(colour, BmpOf(PXCM_RGB24, 5, 4, 3)), 0u);
    CSharedFile mem;
    {
        // The storing archive lives in its own block: its destructor flushes what is still
        // buffered into mem, and that must happen before the loading archive reads.
        CArchive ar(&mem, CArchive::store);
        dib.Serialize(ar);
        colour.Serialize(ar);
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CPxDib first, second;
    first.Serialize(ar);
    // This works only if the first load stops exactly at the end of its own bitmap; taking the
    // rest of the archive as pixel data would leave nothing for the second.
    second.Serialize(ar);
    EXPECT_TRUE(SameDib(first, dib));
    EXPECT_TRUE(SameDib(second, colour));
    // The archive form names its class: a loader can create the object by name.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CPxDib"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPxDib)));
    EXPECT_TRUE(made->IsSerializable());
    CPxDib invalid;
    EXPECT_EQ(invalid.CopyToHandle(), nullptr);
    EXPECT_EQ(invalid.ReadFromHandle(nullptr), 0u);
}

TEST(DibObject, HostileFilesAreRefusedAndLeaveItInvalid) {
    using namespace pxtest::dib;
    // Four pixels of 3 bytes fill 12 bytes without padding, so the file has 90 bytes and no slack:
    // one row more in the header or one byte less at the end is already too much.
    const std::vector<BYTE> good = BmpOf(PXCM_RGB24, 4, 3, 4);  // 54 + 3 x 12
    struct Case {
        const char* what;
        void (*edit)(std::vector<BYTE>&);
    } cases[] = {
        {"no signature", [](std::vector<BYTE>& f) { f[0] = 'X'; }},
        {"offset below 54", [](std::vector<BYTE>& f) { put<DWORD>(f, kOffBits, 40); }},
        {"offset beyond the file", [](std::vector<BYTE>& f) { put<DWORD>(f, kOffBits, 1000); }},
        {"core header", [](std::vector<BYTE>& f) { put<DWORD>(f, kInfoSize, 12); }},
        {"header past the offset", [](std::vector<BYTE>& f) { put<DWORD>(f, kInfoSize, 108); }},
        {"header size unknown",
         [](std::vector<BYTE>& f) { put<DWORD>(f, kInfoSize, 0xFFFFFFF0u); }},
        {"width 0", [](std::vector<BYTE>& f) { put<LONG>(f, kWidth, 0); }},
        {"negative width", [](std::vector<BYTE>& f) { put<LONG>(f, kWidth, -4); }},
        {"height 0", [](std::vector<BYTE>& f) { put<LONG>(f, kHeight, 0); }},
        {"height INT_MIN", [](std::vector<BYTE>& f) { put<LONG>(f, kHeight, INT32_MIN); }},
        {"rows missing", [](std::vector<BYTE>& f) { put<LONG>(f, kHeight, 4); }},
        {"last byte missing", [](std::vector<BYTE>& f) { f.pop_back(); }},
        {"huge size",
         [](std::vector<BYTE>& f) {
             // A row is then about 6.4e9 bytes and all rows about 1.4e19, beyond a signed 64-bit
             // number, so a size check that multiplies carelessly could wrap and accept the file.
             put<LONG>(f, kWidth, 0x7FFFFFFF);
             put<LONG>(f, kHeight, 0x7FFFFFFF);
         }},
        {"7 bits", [](std::vector<BYTE>& f) { put<WORD>(f, kBitCount, 7); }},
        {"JPEG compression", [](std::vector<BYTE>& f) { put<DWORD>(f, kCompression, 4); }},
        {"run-length at 24 bits",
         [](std::vector<BYTE>& f) { put<DWORD>(f, kCompression, BI_RLE8); }},
        {"bit fields without masks",
         [](std::vector<BYTE>& f) { put<DWORD>(f, kCompression, BI_BITFIELDS); }},
        {"colour table past the offset", [](std::vector<BYTE>& f) { put<DWORD>(f, kClrUsed, 2); }},
        {"short file", [](std::vector<BYTE>& f) { f.resize(20); }},
        {"empty", [](std::vector<BYTE>& f) { f.clear(); }},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> f = good;
        c.edit(f);
        CPxDib dib;
        // The good file goes in first, so the refusal that follows must also clear a valid bitmap;
        // on a fresh object the checks for width 0 and a null buffer would prove nothing.
        ASSERT_NE(ReadBytes(dib, good), 0u);
        EXPECT_EQ(ReadBytes(dib, f), 0u) << c.what;
        EXPECT_EQ(dib.IsValid(), 0) << c.what;
        EXPECT_EQ(dib.Width(), 0) << c.what;
        EXPECT_EQ(dib.GetBuf(), nullptr) << c.what;
    }
    // Palette and run-length variants of the same kind.
    std::vector<BYTE> pal = BmpOf(PXCM_GRAY8, 4, 2, 5);
    // Eight bits can address 256 colours, so 257 is the first count that is too large.
    put<DWORD>(pal, kClrUsed, 257);
    CPxDib dib;
    EXPECT_EQ(ReadBytes(dib, pal), 0u);
    std::vector<BYTE> rle = BmpOf(PXCM_GRAY8, 4, 2, 6);
    put<DWORD>(rle, kCompression, BI_RLE8);
    put<DWORD>(rle, kSizeImage, 100);  // more than the file holds
    EXPECT_EQ(ReadBytes(dib, rle), 0u);
    // Now the size matches the 8 bytes stored (2 rows of 4), so it is no longer a reason to refuse
    // when the height turns negative.
    put<DWORD>(rle, kSizeImage, 8);
    put<LONG>(rle, kHeight, -2);  // run-length files are bottom-up
    EXPECT_EQ(ReadBytes(dib, rle), 0u);
    // Not a bitmap: Open answers 0.
    const std::string path = TempPath("text.bmp");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // Open reads it.
    std::ofstream(path) << "hello, not a bitmap";
    EXPECT_EQ(dib.Open(path.c_str()), 0);
    EXPECT_EQ(dib.IsValid(), 0);
    EXPECT_EQ(dib.Open(std::filesystem::temp_directory_path().c_str()), 0);  // a folder
    std::remove(path.c_str());
}

TEST(DibObject, TopDownRunLengthAndLongHeadersAreKeptAsRead) {
    using namespace pxtest::dib;
    // Top-down: sizes from the row count, rows in the file's order.
    std::vector<BYTE> up = BmpOf(PXCM_RGB24, 5, 3, 7);
    std::vector<BYTE> down = up;
    // A negative height marks rows stored from the top down. Height() still answers 3, while the
    // sign has to survive into the written file. Each row takes 16 bytes: 15 of pixels and 1 of
    // padding.
    put<LONG>(down, kHeight, -3);
    for (int r = 0; r < 3; ++r)  // stored rows reversed: the same picture
        std::memcpy(down.data() + 54 + r * 16, up.data() + 54 + (2 - r) * 16, 16);
    CPxDib a, b;
    ASSERT_EQ(ReadBytes(a, up), up.size());
    ASSERT_EQ(ReadBytes(b, down), down.size());
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(WriteBytes(b), down);
    tagRGBTRIPLE c{7, 8, 9};
    b.SetAt24(1, 0, &c);  // row 0 of a top-down DIB is its first stored row
    EXPECT_EQ(std::memcmp(b.GetBuf() + 3, &c, 3), 0);
    CPxDib copy = b;
    EXPECT_EQ(WriteBytes(copy), WriteBytes(b));

    // Run-length data: written with its own size, not the size of uncompressed rows.
    const std::vector<BYTE> rle = ReadFileBytes(std::string(PXV_FIXTURE_DIR) + "/rle8_7x3.bmp");
    ASSERT_FALSE(rle.empty());
    CPxDib r;
    ASSERT_NE(ReadBytes(r, rle), 0u);
    const std::vector<BYTE> written = WriteBytes(r);
    DWORD offBits, sizeImage;
    std::memcpy(&offBits, written.data() + kOffBits, 4);
    std::memcpy(&sizeImage, written.data() + kSizeImage, 4);
    // The file must end where the header says the data ends. Uncompressed, 7 x 3 pixels at 8 bits
    // would take 24 bytes, which says nothing about the length of the run-length data.
    EXPECT_EQ(written.size(), size_t(offBits) + sizeImage);
    CPxDib r2;
    EXPECT_EQ(ReadBytes(r2, written), written.size());

    // A 124-byte header with bit fields: written back byte for byte.
    std::vector<BYTE> v5(14 + 124 + 2 * 8, 0);
    // The signature "BM" read as a little-endian word.
    put<WORD>(v5, 0, 0x4D42);
    put<DWORD>(v5, 2, DWORD(v5.size()));
    put<DWORD>(v5, kOffBits, 14 + 124);
    put<DWORD>(v5, kInfoSize, 124);
    put<LONG>(v5, kWidth, 2);
    put<LONG>(v5, kHeight, 2);
    put<WORD>(v5, 26, 1);
    put<WORD>(v5, kBitCount, 32);
    put<DWORD>(v5, kCompression, BI_BITFIELDS);
    put<DWORD>(v5, kSizeImage, 16);
    // The red, green, blue and alpha masks. They follow the first 40 header bytes (14 + 40 = 54)
    // and here lie inside the 124-byte header, so the pixels start directly after it at 138.
    put<DWORD>(v5, 54, 0x00FF0000);
    put<DWORD>(v5, 58, 0x0000FF00);
    put<DWORD>(v5, 62, 0x000000FF);
    put<DWORD>(v5, 66, 0xFF000000);
    // Each pixel byte holds its own file offset, so a shifted or swapped byte can be recognised by
    // its value.
    for (size_t i = 138; i < v5.size(); ++i) v5[i] = BYTE(i);
    CPxDib v;
    ASSERT_EQ(ReadBytes(v, v5), v5.size());
    EXPECT_EQ(WriteBytes(v), v5);
    CDC dc;  // plain-order bit fields draw as their bytes
    dc.CreateSurface(2, 2);
    RECT all{0, 0, 2, 2};
    ASSERT_NE(v.Paint(dc.GetSafeHdc(), &all, &all), 0);
    // The height is positive, so y = 1, the bottom row, is stored first. Its first pixel has the
    // bytes 138, 139, 140 as blue, green, red and draws as RGB(140, 139, 138).
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(v5[138 + 2], v5[138 + 1], v5[138]));
}

TEST(DibObject, CopiesSaveAndInvalidObjects) {
    CPxDib dib;
    ASSERT_NE(ReadBytes(dib, BmpOf(PXCM_GRAY8, 9, 5, 8)), 0u);
    CPxDib copy;
    copy = dib;
    EXPECT_TRUE(SameDib(copy, dib));
    ASSERT_NE(copy.GetPalette(), nullptr);
    ASSERT_EQ(copy.GetPalette()->GetEntryCount(), 256);
    const RGBQUAD* table = dib.GetBMI()->bmiColors;
    // Compared field by field because the layouts differ: PALETTEENTRY starts with red, RGBQUAD
    // with blue.
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY e;
        copy.GetPalette()->GetPaletteEntries(UINT(i), 1, &e);
        ASSERT_EQ(e.peRed, table[i].rgbRed);
        ASSERT_EQ(e.peBlue, table[i].rgbBlue);
        ASSERT_EQ(e.peFlags, 0);
    }
    CPxDib& self = copy;
    // Self-assignment: an operator that released its own data before copying would have nothing
    // left to copy.
    copy = self;
    EXPECT_TRUE(SameDib(copy, dib));
    CPxDib invalid;
    // Assigning an invalid DIB must drop the bitmap the target held, not leave the old one in
    // place.
    copy = invalid;
    EXPECT_EQ(copy.IsValid(), 0);
    EXPECT_EQ(copy.Write(*std::make_unique<CSharedFile>()), 0u);

    // Saving an invalid DIB answers 0 and leaves an existing file alone.
    const std::string path = TempPath("keep.bmp");
    std::ofstream(path) << "old";
    // Save has to find out that there is nothing to write before it opens the file, since opening
    // for writing would already cut the 3 bytes of "old".
    EXPECT_EQ(invalid.Save(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    std::remove(path.c_str());
    EXPECT_EQ(invalid.NumColors(), 0);
    EXPECT_TRUE(invalid.GetRect().IsRectEmpty());
}

TEST(DibObject, PaintCountsSourceRowsFromTheTopForBothTransfers) {
    // A 100 x 50 picture: the DIB draws exactly as the image it was saved from.
    CPxImage img(PXCM_RGB24, 100, 50, 1);
    pxtest::FillRandom(img, 9);
    CPxDib dib;
    ASSERT_NE(ReadBytes(dib, saveToMemory(img)), 0u);
    // The cases cover one to one, stretching (2 times across, 4 times down), a one-to-one copy of
    // 50 x 25 from an inner rectangle, and shrinking 87 x 20 to 37 x 11.
    struct Case {
        RECT dst, src;
    } cases[] = {{{0, 0, 100, 10}, {0, 0, 100, 10}},
                 {{0, 0, 200, 40}, {0, 0, 100, 10}},  // the top band stretched
                 {{4, 4, 54, 29}, {20, 5, 70, 30}},
                 {{0, 0, 37, 11}, {3, 30, 90, 50}}};
    for (const Case& c : cases) {
        CDC viaDib, viaImage;
        viaDib.CreateSurface(210, 60);
        viaImage.CreateSurface(210, 60);
        RECT d = c.dst, s = c.src;
        ASSERT_NE(dib.Paint(viaDib.GetSafeHdc(), &d, &s), 0);
        CRect di(c.dst), si(c.src);
        ASSERT_NE(img.Paint(&viaImage, di, si, COLORONCOLOR), 0);
        // The whole surface is compared, 4 bytes a pixel. It is larger than each destination, so a
        // pixel drawn outside the rectangle by just one of the two paths is found as well.
        EXPECT_EQ(std::memcmp(viaDib.GetBits(), viaImage.GetBits(), 210 * 60 * 4), 0);
        EXPECT_EQ(viaDib.GetStretchBltMode(), COLORONCOLOR);
        // The destination's top-left pixel shows the nearest source pixel from the rectangle's
        // top-left corner (the top band of the image, not the bottom one).
        const int sw = c.src.right - c.src.left, dw = c.dst.right - c.dst.left;
        const int sh = c.src.bottom - c.src.top, dh = c.dst.bottom - c.dst.top;
        // The centre of the first destination pixel lies half a step into the source. In the last
        // case that is 87 / 74 = 1 across and 20 / 22 = 0 down in whole numbers, so source pixel
        // (4, 30) is expected.
        const BYTE* p = img.GetAt(c.src.left + sw / (2 * dw), c.src.top + sh / (2 * dh));
        EXPECT_EQ(viaDib.GetPixel(c.dst.left, c.dst.top), RGB(p[2], p[1], p[0]));
    }
    CPxDib invalid;
    CDC dc;
    dc.CreateSurface(4, 4);
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(invalid.Paint(dc.GetSafeHdc(), &r, &r), 0);
    EXPECT_EQ(invalid.GetBitmap(dc), nullptr);
}

TEST(DibObject, PalettePaintAndBitmapCopy) {
    CPxDib dib;
    ASSERT_NE(ReadBytes(dib, BmpOf(PXCM_GRAY8, 12, 6, 10)), 0u);
    CPalette before;
    PALETTEENTRY one[1] = {{1, 2, 3, 0}};
    LOGPALETTE log{0x300, 1, {one[0]}};
    before.CreatePalette(&log);
    CDC dc;
    dc.CreateSurface(12, 6);
    dc.SelectPalette(&before, FALSE);
    RECT r{0, 0, 12, 6};
    ASSERT_NE(dib.Paint(dc.GetSafeHdc(), &r, &r), 0);
    // SelectPalette returns the palette that was selected until now, so getting &before back shows
    // that Paint put it back after using its own.
    EXPECT_EQ(dc.SelectPalette(nullptr, FALSE), &before);  // restored after painting
    const RGBQUAD* table = dib.GetBMI()->bmiColors;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            // The DIB is bottom-up with 6 rows, so picture row 0 is stored row 5. The byte found
            // there is an index, and the colour comes from the file's table.
            const BYTE index = dib.GetBuf()[size_t(5 - y) * dib.GetRowBytes() + x];
            ASSERT_EQ(dc.GetPixel(x, y),
                      RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue));
        }
    // The caller owns the returned bitmap, hence the unique_ptr.
    std::unique_ptr<CBitmap> bmp(dib.GetBitmap(dc));
    ASSERT_NE(bmp, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(bmp->GetPixel(x, y), dc.GetPixel(x, y));
}

// The fuzz target's corpus: every input is read or refused without fault; an accepted one
// writes a bitmap that reads back to the same bytes and draws.
TEST(DibObject, FuzzCorpusReplays) {
    const std::filesystem::path dir =
        std::filesystem::path(PXV_SOURCE_DIR) / "fuzz/corpus/dib_read";
    // Stops here if the folder is missing, because the directory iterator below would throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int files = 0, accepted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::vector<BYTE> f = ReadFileBytes(entry.path().string());
        CPxDib dib;
        const DWORD got = ReadBytes(dib, f);
        if (!got) {
            EXPECT_EQ(dib.IsValid(), 0) << entry.path();
            continue;
        }
        ++accepted;
        // An accepted file may be longer than what was read from it.
        EXPECT_LE(got, f.size()) << entry.path();
        const std::vector<BYTE> out = WriteBytes(dib);
        CPxDib back;
        // The reference is the written form, not the input: since the input may hold more than was
        // read, only a second write can be expected to match byte for byte.
        ASSERT_EQ(ReadBytes(back, out), out.size()) << entry.path();
        EXPECT_EQ(WriteBytes(back), out) << entry.path();
        CDC dc;
        dc.CreateSurface(8, 8);
        // Height() counts rows without the sign, so the source rectangle is upright for top-down
        // files too.
        RECT src{0, 0, dib.Width(), dib.Height()}, dst{0, 0, 8, 8};
        dib.Paint(dc.GetSafeHdc(), &dst, &src);
    }
    // Without these two counts an empty corpus, or a reader that refuses everything, would pass
    // the test.
    EXPECT_GT(files, 0);
    EXPECT_GT(accepted, 0);
}

}  // namespace
