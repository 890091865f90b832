// Bitmap files: fixtures written by other tools, round trips, hostile headers, the fuzz corpus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"
#include "tests/image/DibTestHelpers.h"

namespace {

using namespace pxtest::dib;

// Tests how bitmap files are read and written, both as memory buffers and through paths. Fixture
// files and hand-made byte vectors go in, and the loaded image is compared with a pixel formula,
// with the image that was saved, or with the sentinel it held before a refusal. The header tests
// save a small image to memory, patch fields in a copy and expect the loader to take or refuse the
// result. The pixel limit outlives the call that sets it, so a test that changes it must put it
// back with 0. Temporary files are removed by the test that wrote them.
std::string fixture(const char* name) {
    return std::string(PXV_FIXTURE_DIR) + "/" + name;
}

// The process id keeps test processes that run at the same time from overwriting each other's
// files. Within one process the same name gives the same path, so a test can save to it repeatedly
// and remove it once.
std::string tempPath(const char* name) {
    return testing::TempDir() + "pxv_dib_" + std::to_string(::getpid()) + "_" + name;
}

// The default-constructed second iterator marks the end of the stream. A path that cannot be
// opened gives an empty vector and no error.
std::vector<BYTE> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// Pixel formulas of tests/fixtures/make_fixtures.py; (b, g, r[, a]) bytes of pixel (x, y).
using PixelFn = std::function<std::vector<int>(int x, int y)>;

// The length of the vector that `pixel` returns decides how many bytes per pixel are compared: one
// for 8-bit files, three for 24-bit and four for 32-bit.
struct FixtureCase {
    const char* file;
    PXT_ColorModel model;
    int width, height;
    PixelFn pixel;
};

// The run-length and top-down files share the formula of their plain counterparts, so neither
// encoding nor row order may show in the loaded image. The grey formula peaks at 37 * 6 + 11 * 2 =
// 244 and does not wrap at this size. The palette file is checked by index, not colour: pixel (4,
// 3) is (4 + 6) % 4 = 2.
const FixtureCase kFixtures[] = {
    {"gray8_7x3.bmp", PXCM_GRAY8, 7, 3,
     [](int x, int y) { return std::vector<int>{(37 * x + 11 * y) % 256}; }},
    {"rle8_7x3.bmp", PXCM_GRAY8, 7, 3,
     [](int x, int y) { return std::vector<int>{(37 * x + 11 * y) % 256}; }},
    {"palette8_5x4.bmp", PXCM_INDEX8, 5, 4,
     [](int x, int y) { return std::vector<int>{(x + 2 * y) % 4}; }},
    {"rgb24_5x3.bmp", PXCM_RGB24, 5, 3,
     [](int x, int y) {
         return std::vector<int>{3 * x + 5 * y + 1, 20 * y, 10 * x};
     }},
    {"topdown24_5x3.bmp", PXCM_RGB24, 5, 3,
     [](int x, int y) {
         return std::vector<int>{3 * x + 5 * y + 1, 20 * y, 10 * x};
     }},
    {"rgba32_3x2.bmp", PXCM_RGBA32, 3, 2,
     [](int x, int y) {
         return std::vector<int>{200, y + 100, x + 1, 50 * x + 7};
     }},
    {"rgba32_magick_3x2.bmp", PXCM_RGBA32, 3, 2,
     [](int x, int y) {
         return std::vector<int>{200, y + 100, x + 1, 50 * x + 7};
     }},
};

TEST(Dib, FixturesFromOtherToolsLoad) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        CPxImage img;
        ASSERT_EQ(img.LoadDIB(fixture(c.file).c_str()), 1);
        EXPECT_EQ(img.GetColorModel(), c.model);
        // A fatal check, because the loops below address pixels by the expected size and would
        // read outside a smaller image.
        ASSERT_EQ(img.GetSize(), CSize(c.width, c.height));
        EXPECT_EQ(img.GetBIH()->biHeight, c.height);  // held bottom-up, also for top-down files
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::vector<int> want = c.pixel(x, y);
                for (size_t k = 0; k < want.size(); ++k)
                    ASSERT_EQ(img.GetAt(x, y)[k], want[k]) << x << "," << y << " byte " << k;
            }
        }
    }
}

// Pixel bytes of 8-bit files mean nothing without their palette, so the entries are checked apart
// from the indices.
TEST(Dib, FixturePalettes) {
    CPxImage grey, colour;
    ASSERT_EQ(grey.LoadDIB(fixture("gray8_7x3.bmp").c_str()), 1);
    EXPECT_EQ(grey.CheckGray(), 1);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(grey.GetPalette()[i].rgbGreen, i);

    ASSERT_EQ(colour.LoadDIB(fixture("palette8_5x4.bmp").c_str()), 1);
    const BYTE want[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};  // b, g, r
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colour.GetPalette()[i].rgbBlue, want[i][0]) << i;
        EXPECT_EQ(colour.GetPalette()[i].rgbGreen, want[i][1]) << i;
        EXPECT_EQ(colour.GetPalette()[i].rgbRed, want[i][2]) << i;
    }
    // The file has 4 entries; the rest stay the generated ramp, the header the block's own.
    EXPECT_EQ(colour.GetPalette()[4].rgbRed, 4);
    // The file's own count of 4 is not carried over: the image in memory holds a full table of 256
    // entries and its header says so.
    EXPECT_EQ(colour.GetBIH()->biClrUsed, 256u);
}

// The target already holds an image, so a loader that changed it before finding the unsupported
// depth would be noticed by the comparison with the copy.
TEST(Dib, DepthsWithoutModelAreRefusedAndTheImageKept) {
    for (const char* f : {"bilevel1_9x2.bmp", "palette4_7x3.bmp"}) {
        CPxImage img = sentinel();
        const CPxImage before(img);
        EXPECT_EQ(img.LoadDIB(fixture(f).c_str()), 0) << f;
        EXPECT_TRUE(sameBlock(img, before)) << f;
        EXPECT_EQ(img.GetImageInfo().CheckAOI(), 1);
    }
}

// Works out the size by hand: 3 pixels of 3 bytes are 9 bytes, padded to 12 per row, so 2 rows
// take 24, and 14 + 40 + 24 = 78.
TEST(Dib, SavedFileLayout) {
    CPxImage img(PXCM_RGB24, 3, 2, 1);
    const std::string path = tempPath("layout.bmp");
    ASSERT_EQ(img.SaveDIB(path.c_str()), 1);
    const std::vector<BYTE> file = readFile(path);
    ASSERT_EQ(file.size(), 78u);
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, file.data(), sizeof fh);
    // The unary plus makes a plain value of the field. EXPECT_EQ takes its arguments by reference,
    // and a reference cannot bind to a member of a packed struct. The value 0x4D42 is the letters
    // BM read as a little-endian word.
    EXPECT_EQ(+fh.bfType, 0x4D42);
    EXPECT_EQ(+fh.bfSize, 78u);
    EXPECT_EQ(+fh.bfReserved1, 0);
    EXPECT_EQ(+fh.bfOffBits, 54u);
    // After the 14-byte file header the file is the image's memory block byte for byte: info
    // header, palette if there is one, then the rows.
    EXPECT_EQ(std::memcmp(file.data() + 14, img.GetBIH(), img.GetBlockSize()), 0);
    // 8 bits: the palette comes first.
    CPxImage grey(PXCM_GRAY8, 5, 3, 1);
    ASSERT_EQ(grey.SaveDIB(path.c_str()), 1);
    std::memcpy(&fh, readFile(path).data(), sizeof fh);
    EXPECT_EQ(+fh.bfOffBits, 54u + 1024u);
    // Rows of 5 bytes are padded to 8, so the block is 40 + 1024 + 3 * 8 = 1088 bytes.
    EXPECT_EQ(+fh.bfSize, 14u + 1088u);
    std::remove(path.c_str());
}

TEST(Dib, RoundTripKeepsModelSizePaletteResolutionAndPixels) {
    const PXT_ColorModel models[] = {
        PXCM_GRAY8,  PXCM_INDEX8, PXCM_RGB24,  PXCM_RGBA32,        PXCM_GRAY10,        PXCM_GRAY12,
        PXCM_GRAY16, PXCM_RGB48,  PXCM_RGBA64, PXCM_FLOAT96_10531, PXCM_FLOAT128_10541};
    const std::string path = tempPath("roundtrip.bmp");
    for (PXT_ColorModel m : models) {
        SCOPED_TRACE(m);
        // An indexed image starts out as grey and becomes PXCM_INDEX8 below, once its palette is
        // no longer a grey ramp.
        CPxImage img(m == PXCM_INDEX8 ? PXCM_GRAY8 : m, 7, 5, 1);
        // Fills the whole data area, row padding included. The cast wraps the value: byte 20 gets
        // 20 * 13 + 1 = 261, stored as 5.
        for (DWORD i = 0; i < img.GetDataSizeBytes(); ++i) img.GetData()[i] = BYTE(i * 13 + 1);
        if (m == PXCM_INDEX8) {
            // One entry with unequal colours is enough to break the grey ramp, but the model
            // changes only when CheckColorModel looks at the palette again.
            img.GetPalette()[17] = RGBQUAD{10, 20, 30, 0};
            img.CheckColorModel();
        }
        img.SetXDPI(300);
        img.SetYDPI(150);
        ASSERT_EQ(img.SaveDIB(path.c_str()), 1);
        CPxImage back;
        ASSERT_EQ(back.LoadDIB(path.c_str()), 1);
        EXPECT_EQ(back.GetColorModel(), m);
        // The file stores pixels per metre: 300 dots per inch / 0.0254 = 11811.02, kept as 11811.
        EXPECT_EQ(back.GetBIH()->biXPelsPerMeter, 11811);
        EXPECT_TRUE(sameBlock(back, img));
    }
    std::remove(path.c_str());
}

// Rows held with another alignment are written with the file's 4-byte padding, so that the
// file describes its data and loads back with the same pixels.
TEST(Dib, RowsOfAnotherAlignmentAreSavedPaddedToFourBytes) {
    // The file rows come out both longer and shorter than the held ones. Five bytes at alignment 1
    // stay 5 and grow to 8 in the file, while 9 bytes at alignment 8 are held as 16 and shrink to
    // 12.
    const struct {
        int bits, align, width;
        DWORD fileStride;
    } cases[] = {{8, 1, 5, 8}, {24, 2, 3, 12}, {8, 8, 9, 12}, {16, 16, 3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        CPxImage img(c.bits, 1, c.align, c.width, 3);
        // If the held stride were already the file's stride, the block could be written as it is
        // and the case would prove nothing about repacking.
        ASSERT_NE(img.GetDataWidthBytes(), c.fileStride);
        const DWORD rowBytes = DWORD(c.width * c.bits / 8);
        // Writes pixel bytes but not padding. The values run from 1 to 2 * 50 + 8 + 1 = 109, so
        // none is zero and a zero found in the file cannot be a pixel.
        for (int y = 0; y < 3; ++y)
            for (DWORD i = 0; i < rowBytes; ++i) img.GetLineData(y)[i] = BYTE(y * 50 + i + 1);
        const std::vector<BYTE> f = saveToMemory(img);
        // The pixel rows follow 14 + 40 header bytes and four bytes per palette entry; a 256-entry
        // palette gives 1078.
        const DWORD head = 54 + 4 * DWORD(img.GetPaletteCount());
        ASSERT_EQ(f.size(), head + 3 * c.fileStride);
        BITMAPFILEHEADER fh;
        BITMAPINFOHEADER h;
        std::memcpy(&fh, f.data(), sizeof fh);
        std::memcpy(&h, f.data() + 14, sizeof h);
        EXPECT_EQ(+fh.bfSize, f.size());
        EXPECT_EQ(+fh.bfOffBits, head);
        EXPECT_EQ(+h.biSizeImage, 3 * c.fileStride);
        EXPECT_EQ(f[head + c.fileStride - 1], 0);  // padding of the bottom row
        CPxImage back;
        ASSERT_EQ(px::LoadDIB(back, f.data(), f.size()), 1);
        // The reloaded image keeps the file's stride, which differs from the source's. Whole
        // blocks therefore cannot match, and the rows are compared one by one over their pixel
        // bytes.
        ASSERT_EQ(back.GetDataWidthBytes(), c.fileStride);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(back.GetLineData(y), img.GetLineData(y), rowBytes), 0) << y;
        const std::string path = tempPath("aligned.bmp");
        ASSERT_EQ(img.SaveDIB(path.c_str()), 1);
        // Saving to a path must give the same bytes as saving to memory.
        EXPECT_EQ(readFile(path), f);
        std::remove(path.c_str());
    }
}

// A load that fails, whether for a missing file or a null path, returns 0 and leaves the target as
// it was.
TEST(Dib, FileErrors) {
    CPxImage img = sentinel();
    const CPxImage before(img);
    EXPECT_EQ(img.LoadDIB("/nonexistent/none.bmp"), 0);
    EXPECT_EQ(img.LoadDIB(nullptr), 0);
    EXPECT_TRUE(sameBlock(img, before));
    EXPECT_EQ(img.SaveDIB("/nonexistent/dir/x.bmp"), 0);
    const std::string path = tempPath("empty.bmp");
    EXPECT_EQ(CPxImage().SaveDIB(path.c_str()), 0);  // nothing to write: no file made
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Dib, InconsistentOrHostileHeadersAreRefusedUnchanged) {
    CPxImage src(PXCM_GRAY8, 7, 3, 1);
    const std::vector<BYTE> valid = saveToMemory(src);
    // The base file is 1102 bytes, with 3 rows of 7 pixels padded to 8. The truncation cases and
    // the note on run-length data below rely on this layout.
    ASSERT_EQ(valid.size(), 14u + 40u + 1024u + 24u);

    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> mutate;
        uint64_t pixelLimit;  // 0: the default
    };
    // Cases that must be refused for a reason other than the pixel limit, though their size
    // exceeds it, raise the limit to UINT64_MAX. Otherwise the limit would refuse them first and
    // hide the check they are meant for. The last case changes nothing in the file: its 7 * 3 = 21
    // pixels are one above the limit of 20.
    const Case cases[] = {
        {"empty file", [](auto& f) { f.clear(); }, 0},
        {"file header only", [](auto& f) { f.resize(14); }, 0},
        {"truncated info header", [](auto& f) { f.resize(30); }, 0},
        {"truncated palette", [](auto& f) { f.resize(54 + 500); }, 0},
        {"truncated data", [](auto& f) { f.pop_back(); }, 0},
        {"not BM", [](auto& f) { put<WORD>(f, kType, 0x4142); }, 0},
        {"core header (12 bytes)", [](auto& f) { put<DWORD>(f, kInfoSize, 12); }, 0},
        {"header size 0", [](auto& f) { put<DWORD>(f, kInfoSize, 0); }, 0},
        {"header size huge", [](auto& f) { put<DWORD>(f, kInfoSize, 0xFFFFFFF0u); }, 0},
        {"zero width", [](auto& f) { put<LONG>(f, kWidth, 0); }, 0},
        {"negative width", [](auto& f) { put<LONG>(f, kWidth, -7); }, 0},
        {"zero height", [](auto& f) { put<LONG>(f, kHeight, 0); }, 0},
        {"most negative height", [](auto& f) { put<LONG>(f, kHeight, INT_MIN); }, 0},
        {"1 bit", [](auto& f) { put<WORD>(f, kBitCount, 1); }, 0},
        {"4 bits", [](auto& f) { put<WORD>(f, kBitCount, 4); }, 0},
        {"7 bits", [](auto& f) { put<WORD>(f, kBitCount, 7); }, 0},
        {"0 bits", [](auto& f) { put<WORD>(f, kBitCount, 0); }, 0},
        {"run-length on 24 bits",
         [](auto& f) {
             put<WORD>(f, kBitCount, 24);
             put<DWORD>(f, kCompression, BI_RLE8);
         },
         0},
        {"run-length top-down",
         [](auto& f) {
             put<DWORD>(f, kCompression, BI_RLE8);
             // A negative height means rows stored top-down, which the bitmap format does not
             // allow for run-length data.
             put<LONG>(f, kHeight, -3);
         },
         0},
        // 1102 bytes of run-length data cannot describe 1000 x 1000 pixels.
        {"run-length, small file, huge image",
         [](auto& f) {
             put<DWORD>(f, kCompression, BI_RLE8);
             put<LONG>(f, kWidth, 1000);
             put<LONG>(f, kHeight, 1000);
         },
         0},
        {"4-bit run-length", [](auto& f) { put<DWORD>(f, kCompression, BI_RLE4); }, 0},
        {"bit fields on 8 bits", [](auto& f) { put<DWORD>(f, kCompression, BI_BITFIELDS); }, 0},
        {"unknown compression", [](auto& f) { put<DWORD>(f, kCompression, 77); }, 0},
        {"biClrUsed above the palette", [](auto& f) { put<DWORD>(f, kClrUsed, 257); }, 0},
        {"biClrUsed huge", [](auto& f) { put<DWORD>(f, kClrUsed, 0x40000000u); }, 0},
        // stride x height beyond 32 bits, whatever the pixel limit.
        {"stride x height overflow",
         [](auto& f) {
             // The product is 2^28 * 2^8 = 2^36, whose low 32 bits are all zero. Computed in 32
             // bits it would look like an image that needs no data and would pass the length
             // check.
             put<LONG>(f, kWidth, 0x10000000);
             put<LONG>(f, kHeight, 0x100);
         },
         UINT64_MAX},
        {"24-bit stride x height overflow",
         [](auto& f) {
             // Here the stride alone exceeds 32 bits: 0x7FFFFFFF * 3 is 6442450941 bytes before
             // padding.
             put<WORD>(f, kBitCount, 24);
             put<LONG>(f, kWidth, 0x7FFFFFFF);
             put<LONG>(f, kHeight, -2);
         },
         UINT64_MAX},
        // A small file claiming a huge image: caught by the length check before allocating.
        {"small file, huge image",
         [](auto& f) {
             // 900,000,000 bytes still fit in 32 bits, so the overflow check lets this through and
             // the comparison with the 24 bytes of pixel data has to stop it.
             put<LONG>(f, kWidth, 30000);
             put<LONG>(f, kHeight, 30000);
         },
         UINT64_MAX},
        {"above the default pixel limit",
         [](auto& f) {
             put<LONG>(f, kWidth, 20000);
             put<LONG>(f, kHeight, 20000);
         },
         0},
        {"above a lowered pixel limit", [](auto&) {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> f = valid;
        c.mutate(f);
        // Set anew for each case, since the value stays in force until the next call; 0 selects
        // the default.
        px::SetDIBPixelLimit(c.pixelLimit);
        CPxImage img = sentinel();
        const CPxImage before(img);
        EXPECT_EQ(px::LoadDIB(img, f.data(), f.size()), 0);
        EXPECT_TRUE(sameBlock(img, before));
        EXPECT_EQ(img.GetImageInfo().CheckAOI(), 1);
        // Through a real file too.
        const std::string path = tempPath("hostile.bmp");
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file before LoadDIB opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
        EXPECT_EQ(img.LoadDIB(path.c_str()), 0);
        EXPECT_TRUE(sameBlock(img, before));
        std::remove(path.c_str());
    }
    px::SetDIBPixelLimit(0);
    EXPECT_EQ(px::GetDIBPixelLimit(), px::kDefaultDIBPixelLimit);
}

TEST(Dib, TolerantReadingOfHarmlessVariants) {
    CPxImage src(PXCM_GRAY8, 7, 3, 1);
    // Bytes 1 to 24 are all different, so reading the pixels from a wrong offset cannot give a
    // matching image.
    for (DWORD i = 0; i < src.GetDataSizeBytes(); ++i) src.GetData()[i] = BYTE(i + 1);
    const std::vector<BYTE> valid = saveToMemory(src);
    struct {
        const char* what;
        std::function<void(std::vector<BYTE>&)> mutate;
    } cases[] = {
        {"pixel offset past the end: pixels right after the palette",
         [](auto& f) { put<DWORD>(f, kOffBits, 0xFFFFFFF0u); }},
        {"pixel offset inside the palette", [](auto& f) { put<DWORD>(f, kOffBits, 20); }},
        {"biClrUsed 0: the full palette", [](auto& f) { put<DWORD>(f, kClrUsed, 0); }},
        {"trailing bytes", [](auto& f) { f.insert(f.end(), 100, 0xAA); }},
        {"biSizeImage 0", [](auto& f) { put<DWORD>(f, 34, 0); }},
        // A gap between palette and pixels, found through the pixel offset.
        {"gap before the pixels",
         [](auto& f) {
             // The inserted bytes move the pixels to 54 + 1024 + 16 = 1094. A loader that assumed
             // they follow the palette would read 0xCC instead.
             f.insert(f.begin() + 54 + 1024, 16, 0xCC);
             put<DWORD>(f, kOffBits, 54 + 1024 + 16);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> f = valid;
        c.mutate(f);
        CPxImage img;
        ASSERT_EQ(px::LoadDIB(img, f.data(), f.size()), 1);
        EXPECT_EQ(std::memcmp(img.GetData(), src.GetData(), src.GetDataSizeBytes()), 0);
    }
    // Exactly at a raised or lowered limit.
    px::SetDIBPixelLimit(21);
    // The image has 7 * 3 = 21 pixels, so the limit is inclusive: 21 loads here, while a limit of
    // 20 refuses the same size in the test above.
    CPxImage img;
    EXPECT_EQ(px::LoadDIB(img, valid.data(), valid.size()), 1);
    px::SetDIBPixelLimit(0);
}

// Run-length data by hand: runs, a run past the row end, an odd literal with its padding
// byte, a move, end of line, end of bitmap (the rest stays 0), and data that stops early.
TEST(Dib, RunLengthDecoding) {
    CPxImage src(PXCM_GRAY8, 5, 4, 1);
    std::vector<BYTE> f = saveToMemory(src);
    // Keeps the two headers and the palette and drops the plain rows, so that the encoded bytes
    // can take their place.
    f.resize(14 + 40 + 1024);
    const BYTE rle[] = {
        3, 7,                 // bottom row (y = 3): 7 7 7
        9, 8,                 // a run past the end of the row: 8 8, the rest dropped
        0, 0,                 // end of line
        0, 3, 1, 2, 3, 0xEE,  // y = 2: literal 1 2 3 and its padding byte
        0, 2, 1, 1,           // move right 1 and up 1: to x = 4, y = 1
        1, 5,                 // (4, 1) := 5
        0, 0,                 // end of line: y = 0
        2, 6,                 // 6 6
        0, 1,                 // end of bitmap
        9, 9,                 // never read
    };
    f.insert(f.end(), std::begin(rle), std::end(rle));
    put<DWORD>(f, kCompression, BI_RLE8);
    put<DWORD>(f, 34, sizeof rle);
    put<DWORD>(f, 2, DWORD(f.size()));
    CPxImage img;
    ASSERT_EQ(px::LoadDIB(img, f.data(), f.size()), 1);
    // Rows are listed from the top, the reverse of the order in which the data fills them. Row 1
    // shows the move: after the literal x is 3, so going right 1 and up 1 leaves four zeros before
    // the 5.
    const int want[4][5] = {{6, 6, 0, 0, 0}, {0, 0, 0, 0, 5}, {1, 2, 3, 0, 0}, {7, 7, 7, 8, 8}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(*img.GetAt(x, y), want[y][x]) << x << "," << y;
    EXPECT_EQ(img.GetBIH()->biCompression, 0u);  // held, and saved, uncompressed

    // Data that ends inside a literal or a move: what was decoded stays, the rest is 0.
    for (size_t cut : {size_t(9), size_t(14)}) {
        // Nine bytes end after the first of the literal's three values; fourteen end after the
        // move code, before its two distances.
        std::vector<BYTE> g(f.begin(), f.begin() + 14 + 40 + 1024 + cut);
        put<DWORD>(g, 34, 0);
        ASSERT_EQ(px::LoadDIB(img, g.data(), g.size()), 1) << cut;
        EXPECT_EQ(*img.GetAt(0, 3), 7);
        // The image still holds the full decode, where this pixel was 6, so a 0 also shows that
        // nothing of the earlier picture survives.
        EXPECT_EQ(*img.GetAt(0, 0), 0);
    }
}

// Inputs the fuzz target found; each must be handled (loaded or refused) without fault, and
// an accepted one must save and reload to the same image.
TEST(Dib, FuzzCorpusReplays) {
    const std::filesystem::path dir = fixture("load_dib_corpus");
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int files = 0, loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::vector<BYTE> f = readFile(entry.path().string());
        CPxImage img = sentinel();
        const CPxImage before(img);
        // Either answer is accepted for a corpus file. What is checked is that the result fits it:
        // a loaded image must survive another save and load, and a refusal must leave the sentinel
        // alone.
        const int result = px::LoadDIB(img, f.data(), f.size());
        if (result) {
            ++loaded;
            const std::vector<BYTE> saved = saveToMemory(img);
            CPxImage back;
            ASSERT_EQ(px::LoadDIB(back, saved.data(), saved.size()), 1) << entry.path();
            EXPECT_TRUE(sameBlock(back, img)) << entry.path();
        } else {
            EXPECT_TRUE(sameBlock(img, before)) << entry.path();
        }
        // The file form gives the same answer and the same image.
        CPxImage viaFile = sentinel();
        EXPECT_EQ(viaFile.LoadDIB(entry.path().c_str()), result) << entry.path();
        EXPECT_TRUE(sameBlock(viaFile, result ? img : before)) << entry.path();
    }
    // An empty folder would otherwise pass without having checked anything. The number of loaded
    // files is recorded but not required to reach a value.
    EXPECT_GT(files, 0);
    RecordProperty("loaded", loaded);
}

}  // namespace
