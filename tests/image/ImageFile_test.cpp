// Image files: files written by Pillow load with the pixels its script put in them, every model
// a format holds survives a save and load unchanged, palette files load as the picture they
// show, and each kind of bad input gets its own error and leaves no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageFile.h"
#include "pxvision/platform/PxFile.h"
#include "tests/support/PxTestImages.h"

namespace {

using px::ImageFileError;
using px::ImageFormat;

// The tests of PNG, TIFF and JPEG files run in builds that have all three (`make bmp-only`
// checks the build without them).
#define PXV_NEEDS_ALL_FORMATS()                                                       \
    if (px::ImageFormatsBuilt() != "BMP, PNG, TIFF, JPEG")                             \
    GTEST_SKIP() << "this build reads " << px::ImageFormatsBuilt() << " only"

// Tests image files through LoadImageFile and SaveImageFile, with fixtures, round trips in a
// temporary folder and inputs that must fail. Expected pixels come from formulas or from the
// source image, and failures are matched by error code and part of the message. Tests that need
// PNG, TIFF and JPEG skip themselves in a build without them, so PXV_NEEDS_ALL_FORMATS has to come
// before any use of those formats. Samples are compared in blue, green, red, alpha order.
std::string fixture(const std::string& name) {
    return std::string(PXV_FIXTURE_DIR) + "/" + name;
}

// Gives each test its own new folder and deletes it with its contents afterwards, so tests can
// reuse file names and can check that nothing else was left in the folder.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the six X characters in place with
        // the name it chose.
        char tmpl[] = "/tmp/pxv_image_file_XXXXXX";
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    std::string m_dir;
};

// The formulas of make_image_fixtures.py, as (blue, green, red, alpha) of pixel (x, y).
int grey(int x, int y) { return (37 * x + 11 * y) % 256; }
// Uses both bytes of a sample, so swapped byte order shows: pixel (1, 0) is 4099 + 7 = 4106, or
// 0x100A, which would read as 0x0A10.
int grey16(int x, int y) { return (4099 * x + 1031 * y + 7) % 65536; }
// Always fills four values; comparisons of three-channel images do not look at the fourth. Alpha
// is capped from x = 5 on, where 50 * 5 + 7 = 257 becomes 255.
void rgb(int x, int y, int out[4]) {
    out[0] = 3 * x + 5 * y + 1;
    out[1] = 20 * y;
    out[2] = 10 * x;
    out[3] = std::min(255, 50 * x + 7);
}

// Expected samples of a lossless fixture: channel c of (x, y).
using Formula = std::function<int(int x, int y, int c)>;

// `expected` is asked once per channel the loaded image has, so a formula for a grey file can
// ignore its channel argument.
struct Lossless {
    const char* file;
    PXT_ColorModel model;
    Formula expected;
};

int rgbSample(int x, int y, int c) {
    int v[4];
    rgb(x, y, v);
    return v[c];
}

const Formula kGrey = [](int x, int y, int) { return grey(x, y); };
const Formula kGrey16 = [](int x, int y, int) { return grey16(x, y); };
const Formula kRgb = rgbSample;
// Palette index (x + 2y) % 4 with entries red, green, blue, yellow (blue first here).
const Formula kPaletteColour = [](int x, int y, int c) {
    // Pixel (3, 1) has index (3 + 2) % 4 = 1 and so shows green. The fourth column is an opaque
    // alpha.
    static const int entries[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 255, 255}};
    return entries[(x + 2 * y) % 4][c];
};

// Samples that are not two bytes wide are read as single bytes, so this suits the 8-bit and 16-bit
// models of these tests but not the float ones.
int sampleAt(const CPxImage& img, int x, int y, int c) {
    return img.GetChannelByte() == 2 ? pxtest::Sample<uint16_t>(img, x, y, c)
                                     : pxtest::Sample<uint8_t>(img, x, y, c);
}

TEST(ImageFileFixtures, LoadWithThePixelsPillowWrote) {
    PXV_NEEDS_ALL_FORMATS();
    // The expected model shows what loading does with kinds that have no model of their own.
    // One-bit files become grey with 0 and 255, and grey with alpha becomes RGBA with the grey in
    // three channels. A palette picture becomes grey, RGB or RGBA, depending on what its entries
    // need.
    const Lossless cases[] = {
        {"images/grey8.png", PXCM_GRAY8, kGrey},
        {"images/grey16.png", PXCM_GRAY16, kGrey16},
        {"images/rgb24.png", PXCM_RGB24, kRgb},
        {"images/rgba32.png", PXCM_RGBA32, kRgb},
        {"images/bilevel1.png", PXCM_GRAY8, [](int x, int y, int) { return (x + y) % 2 * 255; }},
        {"images/greyalpha8.png", PXCM_RGBA32,
         [](int x, int y, int c) { return c == 3 ? std::min(255, 50 * x + 7) : grey(x, y); }},
        {"images/palette_colour.png", PXCM_RGB24, kPaletteColour},
        {"images/palette_grey.png", PXCM_GRAY8,
         [](int x, int y, int) {
             // The entries are not a ramp, so an index passed through as a grey value is caught:
             // pixel (1, 0) must be 10, not 1.
             static const int entries[4] = {200, 10, 90, 255};
             return entries[(x + 2 * y) % 4];
         }},
        {"images/palette_alpha.png", PXCM_RGBA32,
         [](int x, int y, int c) { return c == 3 ? ((x + 2 * y) % 4 == 2 ? 0 : 255) : kPaletteColour(x, y, c); }},
        {"images/grey8_none.tif", PXCM_GRAY8, kGrey},
        {"images/grey16_lzw.tif", PXCM_GRAY16, kGrey16},
        {"images/rgb24_deflate.tif", PXCM_RGB24, kRgb},
        {"images/rgb24_lzw.tif", PXCM_RGB24, kRgb},
        {"images/rgba32_none.tif", PXCM_RGBA32, kRgb},
        {"images/palette_colour.tif", PXCM_RGB24, kPaletteColour},
        {"images/bilevel_fax4.tif", PXCM_GRAY8, [](int x, int y, int) { return (x + y) % 2 * 255; }},
        // Bitmaps: the 8-bit colour palette, and the 1-bit file the bitmap reader refuses.
        {"palette8_5x4.bmp", PXCM_RGB24, kPaletteColour},
        {"bilevel1_9x2.bmp", PXCM_GRAY8, [](int x, int y, int) { return (x + y) % 2 * 255; }},
        {"gray8_7x3.bmp", PXCM_GRAY8, kGrey},
    };
    for (const Lossless& c : cases) {
        SCOPED_TRACE(c.file);
        CPxImage img;
        const px::ImageFileResult r = px::LoadImageFile(img, fixture(c.file).c_str());
        ASSERT_TRUE(r) << r.message;
        // Has to hold before samples are read, since the model settles the sample width and the
        // number of channels asked of the formula.
        ASSERT_EQ(img.GetColorModel(), c.model);
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x)
                for (int ch = 0; ch < img.GetChannelCount(); ++ch)
                    ASSERT_EQ(sampleAt(img, x, y, ch), c.expected(x, y, ch)) << x << "," << y << " c" << ch;
    }
}

TEST(ImageFileFixtures, JpegLoadsCloseToThePixelsPillowWrote) {
    PXV_NEEDS_ALL_FORMATS();
    // Lossy: every sample within a few levels of the smooth ramp the script encoded.
    const struct {
        const char* file;
        PXT_ColorModel model;
    } cases[] = {{"images/grey8.jpg", PXCM_GRAY8}, {"images/rgb24.jpg", PXCM_RGB24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CPxImage img;
        ASSERT_TRUE(px::LoadImageFile(img, fixture(c.file).c_str()));
        ASSERT_EQ(img.GetColorModel(), c.model);
        ASSERT_EQ(img.GetSize(), CSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Over 16 x 16 pixels the ramps stay inside a byte: blue 40 to 115, green 200 down
                // to 110, red 0 to 180. Nothing is clipped, so the tolerance covers coding loss
                // alone.
                const int want[3] = {40 + 5 * y, 200 - 6 * x, 8 * x + 4 * y};  // blue, green, red
                // The grey file carries the same ramp as the red channel of the colour one.
                if (c.model == PXCM_GRAY8) {
                    EXPECT_NEAR(sampleAt(img, x, y, 0), want[2], 6) << x << "," << y;
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(sampleAt(img, x, y, ch), want[ch], 6);
            }
    }
}

TEST(ImageFileFixtures, FourBitBitmapShowsItsPaletteColours) {
    // Entry i is (r, g, b) = (16i, 255 - 16i, 8i); pixel (x, y) has index (x + 3y) % 16.
    CPxImage four;
    ASSERT_TRUE(px::LoadImageFile(four, fixture("images/palette4_5x3.bmp").c_str()));
    ASSERT_EQ(four.GetColorModel(), PXCM_RGB24);
    ASSERT_EQ(four.GetSize(), CSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Pixel (4, 2) has index 4 + 6 = 10, so its bytes must be 80, 95, 160. That is the
            // largest index in the picture, and 255 - 16 * 10 stays positive.
            const int i = (x + 3 * y) % 16;
            const BYTE* p = four.GetAt(x, y);
            EXPECT_EQ(p[0], 8 * i) << x << "," << y;
            EXPECT_EQ(p[1], 255 - 16 * i) << x << "," << y;
            EXPECT_EQ(p[2], 16 * i) << x << "," << y;
        }
    // Without expansion the indices and the file's palette.
    CPxImage indices;
    px::ImageLoadOptions keep;
    // By default a palette picture is turned into the colours it shows. With this off, the image
    // keeps one index per pixel and the indexed model.
    keep.expandPalette = false;
    ASSERT_TRUE(px::LoadImageFile(indices, fixture("palette8_5x4.bmp").c_str(), keep));
    EXPECT_EQ(indices.GetColorModel(), PXCM_INDEX8);
    EXPECT_EQ(indices.GetAt(3, 1)[0], 1);  // (3 + 2) % 4
}

class ImageFileRoundTrip : public TempDir {};

TEST_F(ImageFileRoundTrip, EveryModelAFormatHoldsComesBackUnchanged) {
    PXV_NEEDS_ALL_FORMATS();
    // The bitmap list has one more model, PXCM_HSI24, which is saved but does not come back as
    // itself; the comparison below allows for that.
    const struct {
        const char* name;
        std::vector<PXT_ColorModel> models;
    } formats[] = {
        {"a.bmp", {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24, PXCM_RGBA32, PXCM_RGB48, PXCM_RGBA64, PXCM_HSI24}},
        {"a.png", {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24, PXCM_RGBA32, PXCM_RGB48, PXCM_RGBA64}},
        {"a.tif", {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24, PXCM_RGBA32, PXCM_RGB48, PXCM_RGBA64}},
    };
    // A new seed for each case gives a different picture. The files of one format share a name, so
    // a save that silently left the previous file in place would fail the comparison.
    unsigned seed = 1;
    for (const auto& f : formats) {
        for (PXT_ColorModel model : f.models) {
            SCOPED_TRACE(std::string(f.name) + " " + px::ColorModelName(model));
            // Odd width: row padding differs between the image and every format.
            const CPxImage src = pxtest::RandomImage(model, 13, 5, seed++);
            ASSERT_TRUE(px::SaveImageFile(src, path(f.name).c_str()));
            CPxImage back;
            const px::ImageFileResult r = px::LoadImageFile(back, path(f.name).c_str());
            ASSERT_TRUE(r) << r.message;
            // The file does not say that the three bytes are HSI, so they come back unchanged but
            // labelled as RGB24. The expected image is built from the same bytes under that model.
            const CPxImage expected = model == PXCM_HSI24 ? CPxImage(PXCM_RGB24, 13, 5, src.GetData()) : src;
            EXPECT_TRUE(pxtest::SameImage(back, expected));
        }
    }
    // 10-bit grey in a PNG: 16-bit samples with their values.
    const CPxImage ten = pxtest::RandomImage(PXCM_GRAY10, 9, 4, 77);
    ASSERT_TRUE(px::SaveImageFile(ten, path("ten.png").c_str()));
    CPxImage back;
    ASSERT_TRUE(px::LoadImageFile(back, path("ten.png").c_str()));
    // The samples are widened, not scaled: a 10-bit 1023 is still 1023 in the 16-bit image.
    EXPECT_TRUE(pxtest::SameImage(back, CPxImage(PXCM_GRAY16, 9, 4, ten.GetData())));
}

TEST_F(ImageFileRoundTrip, JpegKeepsASmoothPictureClose) {
    PXV_NEEDS_ALL_FORMATS();
    CPxImage src(PXCM_RGB24, 32, 16, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            BYTE* p = src.GetAt(x, y);
            // The largest blue is 4 * 31 = 124, the largest green 100 + 45 = 145 and the smallest
            // red 200 - 62 = 138, so no value wraps and the picture stays a smooth ramp, which
            // JPEG keeps closely.
            p[0] = BYTE(4 * x), p[1] = BYTE(100 + 3 * y), p[2] = BYTE(200 - 2 * x);
        }
    ASSERT_TRUE(px::SaveImageFile(src, path("a.JPG").c_str()));  // extensions in any case
    CPxImage back;
    ASSERT_TRUE(px::LoadImageFile(back, path("a.JPG").c_str()));
    ASSERT_EQ(back.GetColorModel(), PXCM_RGB24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.GetAt(x, y)[c], src.GetAt(x, y)[c], 8);
}

TEST_F(ImageFileRoundTrip, SavesThatCannotBeDoneWriteNothingAndKeepTheOldFile) {
    PXV_NEEDS_ALL_FORMATS();
    const CPxImage rgb = pxtest::RandomImage(PXCM_RGB24, 4, 4, 3);
    // Puts a good file in place first; the first case below then aims a save that must fail at
    // this same name.
    ASSERT_TRUE(px::SaveImageFile(rgb, path("keep.png").c_str()));
    std::ifstream before(path("keep.png"), std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), {});
    // The cases fail at different stages: the format cannot hold the model, the name selects no
    // format, or the folder to write in does not exist. The last one uses a model that PNG holds,
    // so that writing is the only thing left to fail.
    const struct {
        PXT_ColorModel model;
        const char* name;
        ImageFileError error;
    } cases[] = {
        {PXCM_HSI24, "keep.png", ImageFileError::kCannotHold},
        {PXCM_RGBA32, "a.jpg", ImageFileError::kCannotHold},
        {PXCM_GRAY16, "a.jpeg", ImageFileError::kCannotHold},
        {PXCM_FLOAT32, "a.tif", ImageFileError::kCannotHold},
        {PXCM_RGB24, "a.gif", ImageFileError::kUnknownExtension},
        {PXCM_RGB24, "noextension", ImageFileError::kUnknownExtension},
        {PXCM_RGB24, "missing-folder/a.png", ImageFileError::kCannotWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPxImage img = pxtest::RandomImage(c.model, 4, 4, 5);
        const px::ImageFileResult r = px::SaveImageFile(img, path(c.name).c_str());
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_FALSE(r.message.empty());
    }
    std::ifstream after(path("keep.png"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), old);
    // The -A option also lists hidden names, so a leftover temporary file counts. With more than
    // one name the test command gets too many arguments and fails as well.
    EXPECT_EQ(std::system(("test $(ls -A '" + m_dir + "') = keep.png").c_str()), 0) << "only the old file";
}

class ImageFileRefusals : public TempDir {};

TEST_F(ImageFileRefusals, EachBadInputHasItsOwnErrorAndLeavesTheImageEmpty) {
    PXV_NEEDS_ALL_FORMATS();
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    // The stream creates the file and closes it without writing, which gives a file of length 0.
    std::ofstream(path("empty.png")).close();
    std::ofstream(path("a.gif")) << "GIF89a\x01\x00\x01\x00";
    std::ofstream(path("text.png")) << "hello, not an image";
    // The paths are strings, not literals, because the temporary folder's name is known only at
    // run time.
    const struct {
        std::string file;
        ImageFileError error;
        const char* message;  // part of the result's message
    } cases[] = {
        {path("missing.png"), ImageFileError::kCannotOpen, "No such file or directory"},
        {path("folder"), ImageFileError::kCannotOpen, "is a directory"},
        {path("empty.png"), ImageFileError::kEmpty, "empty"},
        {path("a.gif"), ImageFileError::kUnknownFormat, "a GIF file"},
        {path("text.png"), ImageFileError::kUnknownFormat, "not an image file"},
        {fixture("images/cut_rgb24.png"), ImageFileError::kTruncated, "truncated PNG"},
        {fixture("images/cut_rgb24_lzw.tif"), ImageFileError::kTruncated, "truncated TIFF"},
        {fixture("images/cut_rgb24.jpg"), ImageFileError::kTruncated, "truncated JPEG"},
        {fixture("images/cmyk.jpg"), ImageFileError::kUnsupported, "CMYK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Starts from a filled image, so the last check shows that a failed LoadImageFile empties
        // its target. This differs from LoadDIB, which keeps the old image when it refuses a file.
        CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 3, 3, 1);
        const px::ImageFileResult r = px::LoadImageFile(img, c.file.c_str());
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_FALSE(img.CheckCreated());
    }
}

TEST_F(ImageFileRefusals, BitmapsNameWhyTheyAreRefused) {
    std::ifstream in(fixture("rgb24_5x3.bmp"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    // Returns a copy of the good file with `bytes` bytes at `at` replaced by the value, low byte
    // first as bitmaps store numbers. For example 16385 is 0x4001 and is written as 01 40 00 00.
    auto patched = [&](size_t at, uint32_t value, int bytes) {
        std::string s = good;
        for (int i = 0; i < bytes; ++i) s[at + i] = char(value >> (8 * i));
        return s;
    };
    // Offsets follow the bitmap headers: 14 header size, 18 width, 22 height, 28 bits per pixel,
    // 30 compression. Replacement strings are given with a length because they contain zero bytes.
    // The size 16384 x 16385 is one row more than 16384 x 16384, the largest the default limit
    // allows.
    const struct {
        const char* what;
        std::string bytes;
        ImageFileError error;
        const char* message;
    } cases[] = {
        {"cut in the rows", good.substr(0, good.size() - 7), ImageFileError::kTruncated, "truncated bitmap"},
        {"cut in the header", good.substr(0, 30), ImageFileError::kTruncated, "truncated bitmap"},
        {"16384 x 16385", patched(22, 16385, 4).replace(18, 4, std::string("\0\x40\0\0", 4)),
         ImageFileError::kTooLarge, "more pixels than the limit"},
        {"run-length 4-bit", patched(30, 2, 4).replace(28, 2, std::string("\4\0", 2)),
         ImageFileError::kUnsupported, "4-bit run-length"},
        {"3-bit", patched(28, 3, 2), ImageFileError::kUnsupported, "3-bit bitmaps"},
        {"core header", patched(14, 12, 4), ImageFileError::kUnsupported, "12-byte core header"},
        {"zero width", patched(18, 0, 4), ImageFileError::kCorrupt, "invalid bitmap size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPxImage img;
        // Uses the form that takes a buffer and its length, so no temporary file is needed.
        const px::ImageFileResult r = px::LoadImageFile(img, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

TEST(ImageFileFormats, SignaturesAndExtensions) {
    // The length is passed explicitly because signatures may contain zero bytes, as the TIFF one
    // below does, and because it bounds what may be looked at: one byte of BM is not enough.
    EXPECT_EQ(px::ImageFormatOfSignature("\x89PNG\r\n\x1a\n....", 12), ImageFormat::kPng);
    EXPECT_EQ(px::ImageFormatOfSignature("MM\0*\0\0\0\x08", 8), ImageFormat::kTiff);
    EXPECT_EQ(px::ImageFormatOfSignature("\xFF\xD8\xFF\xE0", 4), ImageFormat::kJpeg);
    EXPECT_EQ(px::ImageFormatOfSignature("BM", 1), ImageFormat::kUnknown);  // too short
    // RIFF is a container shared by several formats, so the name has to come from the WEBP mark at
    // byte 8.
    EXPECT_STREQ(px::ForeignFormatOfSignature("RIFF\0\0\0\0WEBPVP8 ", 16), "WebP");
    EXPECT_STREQ(px::ForeignFormatOfSignature("P6\n3 2\n255\n", 11), "PNM");
    // The dot belongs to the folder, so the file itself has no extension.
    EXPECT_EQ(px::ImageFormatOfPath("dir.png/file"), ImageFormat::kUnknown);
    EXPECT_EQ(px::ImageFormatOfPath("scan.TIFF"), ImageFormat::kTiff);
    EXPECT_EQ(px::ImageFormatOfPath("photo.jpeg"), ImageFormat::kJpeg);
    // A warning is not an error: 16-bit grey can be saved as a bitmap and read back, yet this pair
    // has a text to show, while PNG has none.
    EXPECT_NE(px::ImageFileWarning(CPxImage(PXCM_GRAY16, 2, 2, 1), ImageFormat::kBmp), "");
    EXPECT_EQ(px::ImageFileWarning(CPxImage(PXCM_GRAY16, 2, 2, 1), ImageFormat::kPng), "");
}

}  // namespace
