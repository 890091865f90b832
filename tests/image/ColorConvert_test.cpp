// Colour conversions: each model pair against a per-pixel oracle, the HSI pair exhaustively,
// refusals, area of interest and destination class, MakeRGBA and the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxColorKernels.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxTypedImage.h"

namespace {

// --- Oracles: the arithmetic of PxColorConvert.h written out per pixel, with no tables.

void hsiOracle(int b, int g, int r, uint8_t out[3]) {
    // Intensity is the mean of the channels, rounded by adding one half before the cut: a sum of
    // 256 gives 85, a sum of 257 gives 86. The factor and the sum stay in single precision so that
    // results on a rounding edge agree with the kernels.
    const int sum = r + g + b;
    const int mn = std::min(r, std::min(g, b));
    out[0] = uint8_t(int(float(sum) * 0.33333334f + 0.5f));
    // Greys must leave here. Black would divide by a zero sum below, and equal channels make the
    // square root in the hue formula zero. Saturation and hue are both defined as 0 for them.
    if (r == g && g == b) {
        out[1] = out[2] = 0;
        return;
    }
    const float sat = (1.0f - (3.0f / float(sum)) * float(mn)) * 255.0f;
    out[1] = uint8_t(int(sat + (sat < 0 ? -0.5f : 0.5f)));
    // This is the cosine of the hue angle. The term under the root equals half the sum of the
    // squared channel differences, so it is positive once greys are gone. Rounding can still push
    // the quotient just past 1 or -1, where acos returns NaN, hence the clamp on the next line.
    double x = (r - 0.5 * g - 0.5 * b) / std::sqrt(double((r - g) * (r - g) + (r - b) * (g - b)));
    x = std::max(-1.0, std::min(1.0, x));
    double theta = std::acos(x);
    // acos covers only half the circle, so colours with more blue than green are mirrored into the
    // other half. Pure blue has x = -0.5, which gives 120 degrees, and becomes 240 degrees, stored
    // as 170.
    if (b > g) theta = 2 * M_PI - theta;
    // The hue is cut, not rounded, and the scale factor passes through float before the
    // multiplication. Both decide which byte an angle on a step boundary gets, so changing either
    // shifts results there.
    const int hue = int(theta * double(float(255.0 / (2 * M_PI))));
    // ASSERT macros need a function returning void, which is why the result goes through out. A
    // failure leaves this helper only, with out[2] not written; the caller carries on.
    ASSERT_LE(hue, 255);
    out[2] = uint8_t(hue);
}

void rgbOracle(int i, int sByte, int hByte, uint8_t bgr[3]) {
    const float third = 0.33333334f;
    const float s = float(sByte) * 0.003921569f;
    const float theta = float(hByte) * float(2 * M_PI / 255);
    // Without saturation the hue has no meaning and is ignored: intensity 100 with hue 201 gives
    // 100 in all three channels.
    if (s == 0.0f) {
        bgr[0] = bgr[1] = bgr[2] = uint8_t(i);
        return;
    }
    const float pi3 = float(M_PI / 3), pi23 = float(2 * M_PI / 3), pi43 = float(4 * M_PI / 3);
    // The cosine is computed in double and then narrowed to float. Calling a single-precision
    // cosine instead could differ in the last bit and move a channel across a rounding edge.
    auto cosf32 = [](float a) { return float(std::cos(double(a))); };
    // Gives a channel's share of the total at angle phi inside its sector. At full saturation and
    // phi 0 the quotient is 1 / 0.5 = 2, so the share is (2 + 1) / 3 = 1 and the other two
    // channels get nothing.
    auto f = [&](float phi) { return (s * cosf32(phi) / cosf32(pi3 - phi) + 1.0f) * third; };
    const float k = (1.0f - s) * third;
    float r, g, b;
    // The circle splits into three sectors of 120 degrees. In each, one channel is the smallest
    // and takes share k, one follows f of the angle measured from the sector's start, and the last
    // takes what remains so that the shares add up to 1.
    if (theta <= pi23) {
        b = k;
        r = f(theta);
        g = 1.0f - (r + b);
    } else if (theta <= pi43) {
        r = k;
        g = f(theta - pi23);
        b = 1.0f - (r + g);
    } else {
        g = k;
        b = f(theta - pi43);
        r = 1.0f - (g + b);
    }
    // Shares are fractions of the sum, which is three times the intensity. Red at intensity 85
    // gives 1 x 85 x 3 + 0.5 = 255.5, limited to 255. Bright saturated input goes far beyond:
    // intensity 255 would give 765.5, so the limit has to come before the narrowing to a byte.
    auto channel = [i](float c) {
        const float v = c * float(i) * 3.0f + 0.5f;
        return uint8_t(v >= 255.0f ? 255 : (v < 0.0f ? 0 : int(v)));
    };
    bgr[0] = channel(b);
    bgr[1] = channel(g);
    bgr[2] = channel(r);
}

uint8_t grayOracle(int b, int g, int r) {
    // The weights add up to 1024, so a grey pixel keeps its value exactly. The division truncates:
    // green 255 gives 153255 / 1024 = 149.66, stored as 149.
    return uint8_t((601 * g + 306 * r + 117 * b) / 1024);
}

// An image of the model filled with seeded random bytes (row padding included).
CPxImage randomImage(PXT_ColorModel model, int w, int h, unsigned seed) {
    CPxImage img(model, w, h, 0);
    // A fixed seed makes a failing image repeatable. Each draw keeps its low 8 bits.
    std::mt19937 rng(seed);
    for (DWORD i = 0; i < img.GetDataSizeBytes(); ++i) img.GetData()[i] = uint8_t(rng());
    return img;
}

// --- Grey and RGB

TEST(ColorConvert, GreyWeightsOfPrimaries) {
    struct Case {
        uint8_t b, g, r, grey;
    };
    // The small values pin the truncation: blue 3 with red 3 weighs 1269 / 1024 = 1.24, and green
    // 3 weighs 1803 / 1024 = 1.76, and both must come out as 1.
    const Case cases[] = {{255, 0, 0, 29},      {0, 255, 0, 149}, {0, 0, 255, 76},
                          {255, 255, 255, 255}, {0, 0, 0, 0},     {1, 1, 1, 1},
                          {10, 20, 30, 21},     {3, 0, 3, 1},     {0, 3, 0, 1}};
    for (PXT_ColorModel model : {PXCM_RGB24, PXCM_INT24, PXCM_RGBA32, PXCM_INT32}) {
        CPxImage src(model, int(std::size(cases)), 1, 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            uint8_t* p = src.GetAt(int(i), 0);
            p[0] = cases[i].b;
            p[1] = cases[i].g;
            p[2] = cases[i].r;
        }
        CPxBImage grey;
        // The 4-byte models go through RGBAtoG and the 3-byte ones through RGBtoG; the bytes lie
        // in the same blue, green, red order in all four models.
        const bool rgba = model == PXCM_RGBA32 || model == PXCM_INT32;
        ASSERT_EQ(rgba ? RGBAtoG(grey, src) : RGBtoG(grey, src), 1) << model;
        ASSERT_EQ(grey.GetColorModel(), PXCM_GRAY8);
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(grey.GetAt(int(i), 0), cases[i].grey) << "model " << model << " case " << i;
    }
}

// Every conversion of 8-bit channels against its per-pixel rule, on random images whose widths
// exercise the vector loops' tails, with the processor's best kernels and the baseline ones.
TEST(ColorConvert, ConversionsMatchPerPixelRules) {
    for (bool baseline : {false, true})
        for (int w : {1, 5, 17, 31, 33, 34, 35, 64, 66, 131}) {
            px::SetBaselineKernelsOnly(baseline);
            const int h = 3;
            // The three sources use neighbouring seeds, so for one width their contents differ and
            // a result computed from the wrong source does not pass by accident.
            const CPxImage rgb = randomImage(PXCM_RGB24, w, h, unsigned(w));
            const CPxImage rgba = randomImage(PXCM_RGBA32, w, h, unsigned(w) + 1);
            const CPxImage grey = randomImage(PXCM_GRAY8, w, h, unsigned(w) + 2);
            CPxImage g1, g2, c3, c4, a3, back, hsi, hsia;
            ASSERT_EQ(RGBtoHSI(hsi, rgb), 1);
            ASSERT_EQ(RGBA2HSIA(hsia, rgba), 1);
            ASSERT_EQ(RGBtoG(g1, rgb), 1);
            ASSERT_EQ(RGBAtoG(g2, rgba), 1);
            ASSERT_EQ(GtoRGB(c3, grey), 1);
            ASSERT_EQ(GtoRGBA(c4, grey), 1);
            ASSERT_EQ(RGBtoRGBA(a3, rgb), 1);
            ASSERT_EQ(RGBA2RGB(back, rgba), 1);
            EXPECT_EQ(c3.GetColorModel(), PXCM_RGB24);
            EXPECT_EQ(c4.GetColorModel(), PXCM_RGBA32);
            EXPECT_EQ(a3.GetColorModel(), PXCM_RGBA32);
            EXPECT_EQ(back.GetColorModel(), PXCM_RGB24);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = rgb.GetAt(x, y);
                    const uint8_t* q = rgba.GetAt(x, y);
                    const uint8_t v = grey.GetLineData(y)[x];
                    ASSERT_EQ(g1.GetLineData(y)[x], grayOracle(p[0], p[1], p[2])) << w << " " << x;
                    ASSERT_EQ(g2.GetLineData(y)[x], grayOracle(q[0], q[1], q[2])) << w << " " << x;
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(c3.GetAt(x, y)[c], v);
                        ASSERT_EQ(c4.GetAt(x, y)[c], v);
                        ASSERT_EQ(a3.GetAt(x, y)[c], p[c]);
                        ASSERT_EQ(back.GetAt(x, y)[c], q[c]);
                    }
                    // A 24-bit source has no fourth byte to pass on, so RGBtoRGBA must write 0
                    // there.
                    ASSERT_EQ(a3.GetAt(x, y)[3], 0);
                    uint8_t want[3];
                    hsiOracle(p[0], p[1], p[2], want);
                    ASSERT_EQ(std::memcmp(hsi.GetAt(x, y), want, 3), 0) << w << " " << x;
                    hsiOracle(q[0], q[1], q[2], want);
                    ASSERT_EQ(std::memcmp(hsia.GetAt(x, y), want, 3), 0) << w << " " << x;
                }
        }
    // The switch keeps its value between calls, so it is set back for the tests that run later in
    // the same process.
    px::SetBaselineKernelsOnly(false);
}

TEST(ColorConvert, RowKernelsKeepTheFourthByte) {
    const int w = 37;
    // The marker 0xAB in the destination shows whether a kernel wrote the fourth byte. With 37
    // pixels the ramp 7 * x ends at 252, so no grey value wraps or repeats and a shifted pixel is
    // noticed.
    std::vector<uint8_t> grey(w), rgba(4 * w, 0xAB);
    for (int x = 0; x < w; ++x) grey[size_t(x)] = uint8_t(7 * x);
    unsigned char* dst[1] = {rgba.data()};
    const unsigned char* src[1] = {grey.data()};
    EXPECT_EQ(GtoRGB(dst, src, w, 1, 4), 1);
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(rgba[size_t(4 * x)], uint8_t(7 * x));
        EXPECT_EQ(rgba[size_t(4 * x + 2)], uint8_t(7 * x));
        EXPECT_EQ(rgba[size_t(4 * x + 3)], 0xAB);
    }
    // Steps other than 3 and 4 go through the plain loop.
    std::vector<uint8_t> wide(6 * w, 1), out(w, 0);
    // Only the green byte of each 6-byte pixel is large. The right step gives (153255 + 306 + 117)
    // / 1024 = 150, while a kernel that walked the row with another step would pick up the 1s at
    // wrong offsets.
    for (int x = 0; x < w; ++x) wide[size_t(6 * x + 1)] = 255;
    unsigned char* outRows[1] = {out.data()};
    const unsigned char* wideRows[1] = {wide.data()};
    RGBtoG(outRows, wideRows, w, 1, 6);
    for (int x = 0; x < w; ++x) EXPECT_EQ(out[size_t(x)], grayOracle(1, 255, 1));

    // A step below 3 cannot hold a pixel's three bytes: refused, nothing read or written (exact
    // rows, so a kernel stepping past them is caught by the address sanitizer).
    std::vector<uint8_t> two(2 * w, 9), one(w, 9);
    unsigned char* twoRows[1] = {two.data()};
    const unsigned char* oneRows[1] = {one.data()};
    for (int step : {2, 1, 0, -3}) {
        EXPECT_EQ(GtoRGB(twoRows, oneRows, w, 1, step), 0) << step;
        EXPECT_EQ(RGBtoG(twoRows, oneRows, w, 1, step), 0) << step;
        EXPECT_EQ(RGBtoHSI(twoRows, oneRows, w, 1, step), 0) << step;
        EXPECT_EQ(HSItoRGB(twoRows, oneRows, w, 1, step), 0) << step;
    }
    EXPECT_EQ(two, std::vector<uint8_t>(2 * w, 9));
}

// Every row kernel on rows of exactly width pixels (separate allocations, so that a vector loop
// reading past its row is caught by the address sanitizer), all widths up to 80, both kernel
// sets, against the per-pixel rules.
TEST(ColorConvert, RowKernelsStayInsideTheirRows) {
    std::mt19937 rng(17);
    for (bool baseline : {false, true}) {
        px::SetBaselineKernelsOnly(baseline);
        for (int w = 1; w <= 80; ++w) {
            for (int step : {3, 4}) {
                const size_t pixels = size_t(w), bytes = size_t(step * w);
                std::vector<uint8_t> src(bytes), grey(pixels), hsi(bytes), rgb(bytes, 0xEE);
                for (uint8_t& b : src) b = uint8_t(rng());
                for (uint8_t& b : grey) b = uint8_t(rng());
                unsigned char* dGrey[1] = {grey.data()};
                unsigned char* dHsi[1] = {hsi.data()};
                unsigned char* dRgb[1] = {rgb.data()};
                const unsigned char* sSrc[1] = {src.data()};
                const unsigned char* sHsi[1] = {hsi.data()};
                // grey is overwritten by RGBtoG further down, so GtoRGB reads from this copy and
                // the check compares with it.
                const std::vector<uint8_t> g0 = grey;
                const unsigned char* sGrey[1] = {g0.data()};
                // The order matters here: the result of GtoRGB is checked before HSItoRGB reuses
                // the same destination, and HSItoRGB reads the row that RGBtoHSI has just written.
                GtoRGB(dRgb, sGrey, w, 1, step);
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[size_t(step * x + c)], g0[size_t(x)]);
                RGBtoG(dGrey, sSrc, w, 1, step);
                RGBtoHSI(dHsi, sSrc, w, 1, step);
                HSItoRGB(dRgb, sHsi, w, 1, step);
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &src[size_t(step * x)];
                    ASSERT_EQ(grey[size_t(x)], grayOracle(p[0], p[1], p[2])) << w << " " << step;
                    uint8_t h[3], b[3];
                    hsiOracle(p[0], p[1], p[2], h);
                    ASSERT_EQ(std::memcmp(&hsi[size_t(step * x)], h, 3), 0) << w << " " << step;
                    rgbOracle(h[0], h[1], h[2], b);
                    ASSERT_EQ(std::memcmp(&rgb[size_t(step * x)], b, 3), 0) << w << " " << step;
                    if (step == 4) {
                        // The fourth bytes of the HSI row are still 0 from its construction, so a
                        // kernel that copied them would leave 0 here. The marker must survive both
                        // kernels that wrote to this row.
                        ASSERT_EQ(rgb[size_t(4 * x + 3)], 0xEE);
                    }
                }
            }
        }
    }
    px::SetBaselineKernelsOnly(false);
}

TEST(ColorConvert, Index2RGBAReadsThePalette) {
    CPxImage idx(PXCM_GRAY8, 3, 1, 1);
    RGBQUAD* pal = idx.GetPalette();
    ASSERT_NE(pal, nullptr);
    // One entry that departs from the grey ramp is enough for CheckColorModel to turn the image
    // from grey into indexed, which Index2RGBA requires. The quad's fourth member ends up as
    // alpha.
    pal[7] = RGBQUAD{10, 20, 30, 40};
    idx.CheckColorModel();
    ASSERT_EQ(idx.GetColorModel(), PXCM_INDEX8);
    idx.GetLineData(0)[0] = 7;
    idx.GetLineData(0)[1] = 200;
    CPxRGBAImage out;
    ASSERT_EQ(Index2RGBA(out, idx), 1);
    EXPECT_EQ(out.GetAt(0, 0).blue, 10);
    EXPECT_EQ(out.GetAt(0, 0).red, 30);
    EXPECT_EQ(out.GetAt(0, 0).alpha, 40);
    EXPECT_EQ(out.GetAt(1, 0).green, 200);  // the grey ramp entry 200, 200, 200, 200
    EXPECT_EQ(out.GetAt(1, 0).alpha, 200);
}

TEST(ColorConvert, EightAndSixteenBits) {
    CPxWImage w16;
    w16.Create(3, 2, 1);
    // Laid out row by row, the first row is 300, 200, 0 and the second 1000, 65535, 51. Without
    // scaling, values above 255 are limited, so 300 becomes 255 while 200 and 51 pass unchanged.
    const unsigned short values[] = {300, 200, 0, 1000, 65535, 51};
    for (int i = 0; i < 6; ++i) w16.SetAt(i % 3, i / 3, values[i]);
    CPxBImage g8;
    g8.Create(3, 2, 1);
    ASSERT_EQ(G16toG8(g8, w16, 0), 1);
    EXPECT_EQ(g8.GetAt(0, 0), 255);
    EXPECT_EQ(g8.GetAt(1, 0), 200);
    EXPECT_EQ(g8.GetAt(2, 1), 51);

    // Scaled by the maximum over the area of interest; values above it are limited to 255.
    CRect aoi(0, 0, 2, 1);
    w16.GetImageInfo().SetAOIRect(aoi);
    // The area covers just the first two pixels, so the maximum is 300. It sets the scale but does
    // not restrict the conversion: pixels of the second row are converted too.
    ASSERT_EQ(G16toG8(g8, w16, 1), 1);
    EXPECT_EQ(g8.GetAt(0, 0), 255);
    EXPECT_EQ(g8.GetAt(1, 0), 170);  // 200 x 255 / 300
    EXPECT_EQ(g8.GetAt(2, 1), 43);   // 51 x 255 / 300
    EXPECT_EQ(g8.GetAt(0, 1), 255);  // 1000 > 300
    CRect zeroArea(2, 0, 3, 1);
    w16.GetImageInfo().SetAOIRect(zeroArea);  // maximum 0
    // With a maximum of 0 there is no usable ratio. The expected result is 0 for a 0 pixel and 255
    // for anything above it, such as the 51 at (2, 1).
    ASSERT_EQ(G16toG8(g8, w16, 1), 1);
    EXPECT_EQ(g8.GetAt(2, 0), 0);
    EXPECT_EQ(g8.GetAt(2, 1), 255);

    CPxWImage back;
    back.Create(4, 2, 1);
    ASSERT_EQ(G8toG16(back, g8), 1);
    EXPECT_EQ(back.GetAt(2, 1), 255);
    EXPECT_EQ(back.GetAt(3, 1), 0);  // beyond the source: untouched

    // The destination must exist with the target model and be at least as large.
    CPxWImage small;
    small.Create(2, 2, 1);
    EXPECT_EQ(G8toG16(small, g8), 0);
    CPxImage wrong(PXCM_GRAY8, 3, 2, 1);
    EXPECT_EQ(G8toG16(wrong, g8), 0);
    // These depth conversions do not create their destination, unlike RGBtoG and its relatives,
    // which accept an image that was only default-constructed.
    CPxBImage none;
    EXPECT_EQ(G16toG8(none, w16, 0), 0);
    EXPECT_FALSE(none.CheckCreated());
}

// --- HSI

TEST(ColorConvert, HsiOfPrimaries) {
    struct Case {
        uint8_t b, g, r, i, s, h;
    };
    // A primary has sum 255 and minimum 0, hence intensity 85 and full saturation. The hues lie a
    // third of the circle apart: red 0, green 85, blue 170.
    const Case cases[] = {
        {255, 255, 255, 255, 0, 0}, {0, 0, 255, 85, 255, 0}, {255, 0, 0, 85, 255, 170},
        {0, 255, 0, 85, 255, 85},   {0, 0, 0, 0, 0, 0},      {10, 10, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        CPxImage src(PXCM_RGB24, 1, 1, 1);
        src.GetAt(0, 0)[0] = c.b;
        src.GetAt(0, 0)[1] = c.g;
        src.GetAt(0, 0)[2] = c.r;
        CPxImage hsi;
        ASSERT_EQ(RGBtoHSI(hsi, src), 1);
        EXPECT_EQ(hsi.GetColorModel(), PXCM_HSI24);
        EXPECT_EQ(hsi.GetAt(0, 0)[0], c.i);
        EXPECT_EQ(hsi.GetAt(0, 0)[1], c.s);
        EXPECT_EQ(hsi.GetAt(0, 0)[2], c.h);
    }
    struct Back {
        uint8_t i, s, h, b, g, r;
    };
    const Back backs[] = {{85, 255, 0, 0, 0, 255},
                          {100, 0, 0, 100, 100, 100},
                          {100, 0, 201, 100, 100, 100},
                          {0, 255, 77, 0, 0, 0}};
    for (const Back& c : backs) {
        CPxImage hsi(PXCM_HSI24, 1, 1, 1);
        hsi.GetAt(0, 0)[0] = c.i;
        hsi.GetAt(0, 0)[1] = c.s;
        hsi.GetAt(0, 0)[2] = c.h;
        CPxImage rgb;
        ASSERT_EQ(HSItoRGB(rgb, hsi), 1);
        EXPECT_EQ(rgb.GetColorModel(), PXCM_RGB24);
        EXPECT_EQ(rgb.GetAt(0, 0)[0], c.b);
        EXPECT_EQ(rgb.GetAt(0, 0)[1], c.g);
        EXPECT_EQ(rgb.GetAt(0, 0)[2], c.r);
    }
}

// All 2^24 RGB values through the row kernel (one row of 65536 pixels per red value) against
// the oracle, with the processor's best kernels and the baseline ones; the same row through the
// 4-byte step keeps the fourth byte.
TEST(ColorConvert, RgbToHsiMatchesOracleOnAllColours) {
    // One row holds each pair of blue and green once, with blue in the low byte of k and green in
    // the high byte. With 256 red values as the outer loop that makes 2^24 colours.
    const int n = 65536;
    std::vector<uint8_t> src(3 * n), dst(3 * n);
    std::vector<uint8_t> src4(4 * n), dst4(4 * n, 0x5A);
    unsigned char* d[1] = {dst.data()};
    const unsigned char* s[1] = {src.data()};
    unsigned char* d4[1] = {dst4.data()};
    const unsigned char* s4[1] = {src4.data()};
    long mismatches = 0;
    std::vector<uint8_t> want(3 * n);
    for (int r = 0; r < 256; ++r) {
        for (int k = 0; k < n; ++k) {
            src[size_t(3 * k)] = src4[size_t(4 * k)] = uint8_t(k & 255);         // blue
            src[size_t(3 * k + 1)] = src4[size_t(4 * k + 1)] = uint8_t(k >> 8);  // green
            src[size_t(3 * k + 2)] = src4[size_t(4 * k + 2)] = uint8_t(r);
            // The oracle runs once per colour, outside the loop over the kernel sets, and both
            // sets are compared with the same answer.
            hsiOracle(k & 255, k >> 8, r, &want[size_t(3 * k)]);
        }
        for (bool baseline : {false, true}) {
            px::SetBaselineKernelsOnly(baseline);
            RGBtoHSI(d, s, n, 1, 3);
            // The 4-byte form runs for the six red values 0, 51, 102, 153, 204 and 255, which
            // limits the running time.
            if (r % 51 == 0) RGBtoHSI(d4, s4, n, 1, 4);
            for (int k = 0; k < n; ++k) {
                const uint8_t* w = &want[size_t(3 * k)];
                // The counter rises only when the bytes differ, because it stands after the
                // comparison. The first four differences are reported in detail; later ones are
                // just counted, so a broken kernel does not flood the log.
                if (std::memcmp(&dst[size_t(3 * k)], w, 3) != 0 && ++mismatches < 5)
                    ADD_FAILURE() << (baseline ? "baseline " : "") << "b " << (k & 255) << " g "
                                  << (k >> 8) << " r " << r << ": " << int(dst[size_t(3 * k)])
                                  << "," << int(dst[size_t(3 * k + 1)]) << ","
                                  << int(dst[size_t(3 * k + 2)]) << " want " << int(w[0]) << ","
                                  << int(w[1]) << "," << int(w[2]);
                if (r % 51 == 0) {
                    ASSERT_EQ(std::memcmp(&dst4[size_t(4 * k)], w, 3), 0) << baseline;
                    ASSERT_EQ(dst4[size_t(4 * k + 3)], 0x5A);
                }
            }
        }
    }
    px::SetBaselineKernelsOnly(false);
    EXPECT_EQ(mismatches, 0);
}

// All 2^24 (I, S, H) values against the oracle, with the processor's best kernels and the
// baseline ones; every 51st intensity also through the 4-byte step (fourth byte kept) and in
// place.
TEST(ColorConvert, HsiToRgbMatchesOracleOnAllValues) {
    const int n = 65536;
    std::vector<uint8_t> src(3 * n), dst(3 * n), want(3 * n);
    std::vector<uint8_t> src4(4 * n), dst4(4 * n, 0x5A), inPlace(3 * n);
    unsigned char* d[1] = {dst.data()};
    const unsigned char* s[1] = {src.data()};
    unsigned char* d4[1] = {dst4.data()};
    const unsigned char* s4[1] = {src4.data()};
    // Source and destination point at the same vector, so a kernel must have read a pixel's three
    // bytes before it stores over them.
    unsigned char* dIn[1] = {inPlace.data()};
    const unsigned char* sIn[1] = {inPlace.data()};
    long mismatches = 0;
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < n; ++k) {
            src[size_t(3 * k)] = src4[size_t(4 * k)] = uint8_t(i);
            src[size_t(3 * k + 1)] = src4[size_t(4 * k + 1)] = uint8_t(k >> 8);   // saturation
            src[size_t(3 * k + 2)] = src4[size_t(4 * k + 2)] = uint8_t(k & 255);  // hue
            rgbOracle(i, k >> 8, k & 255, &want[size_t(3 * k)]);
        }
        for (bool baseline : {false, true}) {
            px::SetBaselineKernelsOnly(baseline);
            HSItoRGB(d, s, n, 1, 3);
            // Here the counter goes up once per differing row, not per pixel, and the report names
            // the first differing pixel of that row.
            if (dst != want && ++mismatches < 5) {
                for (int k = 0; k < n; ++k)
                    if (std::memcmp(&dst[size_t(3 * k)], &want[size_t(3 * k)], 3) != 0) {
                        ADD_FAILURE() << (baseline ? "baseline " : "") << "i " << i << " s "
                                      << (k >> 8) << " h " << (k & 255);
                        break;
                    }
            }
            if (i % 51 != 0) continue;
            HSItoRGB(d4, s4, n, 1, 4);
            // The previous in-place run replaced the input, so it is loaded again for each kernel
            // set. dIn and sIn hold the address taken before the loops, so the copy must have the
            // same size and keep the vector's storage.
            inPlace = src;
            HSItoRGB(dIn, sIn, n, 1, 3);
            EXPECT_EQ(inPlace, want) << "in place, i " << i << (baseline ? " baseline" : "");
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(std::memcmp(&dst4[size_t(4 * k)], &want[size_t(3 * k)], 3), 0)
                    << "step 4, i " << i << " k " << k << (baseline ? " baseline" : "");
                ASSERT_EQ(dst4[size_t(4 * k + 3)], 0x5A);
            }
        }
    }
    px::SetBaselineKernelsOnly(false);
    EXPECT_EQ(mismatches, 0);
}

// RGB -> HSI -> RGB over all 2^24 colours: greys come back exactly. Elsewhere the hue, truncated
// to 256 steps of 1.41 degrees, dominates the error, which grows with the chroma: over all
// colours the largest channel error is 8 (at blue 252, green 10, red 3: strong blue close to a
// sector edge, where the HSI -> RGB factor changes fastest with the angle) and the mean channel
// error 0.713. The bounds below are those exhaustive figures.
TEST(ColorConvert, HsiRoundTripErrorIsBounded) {
    const int n = 65536;
    std::vector<uint8_t> rgb(3 * n), hsi(3 * n), back(3 * n);
    unsigned char* ph[1] = {hsi.data()};
    unsigned char* pb[1] = {back.data()};
    const unsigned char* pr[1] = {rgb.data()};
    const unsigned char* phc[1] = {hsi.data()};
    int worst = 0;
    double total = 0;
    for (int r = 0; r < 256; ++r) {
        for (int k = 0; k < n; ++k) {
            rgb[size_t(3 * k)] = uint8_t(k & 255);
            rgb[size_t(3 * k + 1)] = uint8_t(k >> 8);
            rgb[size_t(3 * k + 2)] = uint8_t(r);
        }
        RGBtoHSI(ph, pr, n, 1, 3);
        HSItoRGB(pb, phc, n, 1, 3);
        for (int k = 0; k < 3 * n; ++k) {
            const int e = std::abs(int(back[size_t(k)]) - int(rgb[size_t(k)]));
            worst = std::max(worst, e);
            total += e;
        }
        // Multiplying by 257 puts r in both bytes of k: red 3 gives 771, which is 3 * 256 + 3.
        // This picks the one grey pixel in the row.
        const int grey = r * 257;  // k with blue = green = red
        for (int c = 0; c < 3; ++c) ASSERT_EQ(back[size_t(3 * grey + c)], r);
    }
    // The divisor is the number of compared channels, three for each of the 2^24 colours.
    const double mean = total / (3.0 * 16777216.0);
    // Recorded properties go into the test report, so both figures can be read even when the
    // bounds hold.
    RecordProperty("worst", worst);
    RecordProperty("mean", std::to_string(mean));
    EXPECT_LE(worst, 8) << "mean " << mean;
    EXPECT_LE(mean, 0.72) << "worst " << worst;
}

TEST(ColorConvert, HsiaImagesKeepTheirFourthByteFormula) {
    const CPxImage rgba = randomImage(PXCM_RGBA32, 9, 4, 3);
    CPxImage hsia, back;
    ASSERT_EQ(RGBA2HSIA(hsia, rgba), 1);
    EXPECT_EQ(hsia.GetColorModel(), PXCM_HSIA32);
    ASSERT_EQ(HSIA2RGBA(back, hsia), 1);
    EXPECT_EQ(back.GetColorModel(), PXCM_RGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint8_t* p = rgba.GetAt(x, y);
            uint8_t want[3], rgbWant[3];
            hsiOracle(p[0], p[1], p[2], want);
            ASSERT_EQ(std::memcmp(hsia.GetAt(x, y), want, 3), 0);
            // The way back is predicted from the HSI bytes rather than from the source pixel,
            // since the round trip is not exact. The comparisons cover the first three bytes of
            // each pixel.
            rgbOracle(want[0], want[1], want[2], rgbWant);
            ASSERT_EQ(std::memcmp(back.GetAt(x, y), rgbWant, 3), 0);
        }
}

// --- Refusals, area of interest, destination class, aliasing

TEST(ColorConvert, RefusedSourcesLeaveTheDestinationUntouched) {
    // The conversion names are overloaded with row kernels. Storing them through this pointer type
    // selects the overload that takes images.
    typedef int (*Conv)(CPxImage&, const CPxImage&);
    struct Case {
        Conv f;
        const char* name;
        PXT_ColorModel refused;
    };
    // The pairs cover two kinds of mismatch: a wrong pixel size, such as RGBA32 given to
    // RGBtoRGBA, and the right size with another meaning, such as HSI24 given to the same
    // function.
    const Case cases[] = {
        {RGBtoRGBA, "RGBtoRGBA", PXCM_HSI24},   {RGBtoRGBA, "RGBtoRGBA", PXCM_RGBA32},
        {RGBA2RGB, "RGBA2RGB", PXCM_RGB24},     {RGBA2RGB, "RGBA2RGB", PXCM_HSIA32},
        {RGBtoG, "RGBtoG", PXCM_COLOR24_112},   {RGBAtoG, "RGBAtoG", PXCM_RGB24},
        {GtoRGB, "GtoRGB", PXCM_INDEX8},        {GtoRGBA, "GtoRGBA", PXCM_GRAY16},
        {Index2RGBA, "Index2RGBA", PXCM_RGB24}, {RGBtoHSI, "RGBtoHSI", PXCM_HSI24},
        {RGBA2HSIA, "RGBA2HSIA", PXCM_RGB24},   {HSItoRGB, "HSItoRGB", PXCM_RGB24},
        {HSIA2RGBA, "HSIA2RGBA", PXCM_RGBA32},  {MakeRGBA, "MakeRGBA", PXCM_GRAY16},
        {MakeRGBA, "MakeRGBA", PXCM_INT24},     {MakeRGBA, "MakeRGBA", PXCM_FLOAT32},
    };
    for (const Case& c : cases) {
        CPxImage src(c.refused, 4, 3, 1);
        // Model and size differ from what a successful conversion of a 4 x 3 source would leave,
        // so a destination that was recreated before the refusal shows up in the checks, as does a
        // cleared pixel.
        CPxImage dst(PXCM_GRAY8, 2, 2, 1);
        dst.GetLineData(1)[1] = 99;
        EXPECT_EQ(c.f(dst, src), 0) << c.name << " of " << c.refused;
        EXPECT_EQ(dst.GetColorModel(), PXCM_GRAY8) << c.name;
        EXPECT_EQ(dst.Width(), 2) << c.name;
        EXPECT_EQ(dst.GetLineData(1)[1], 99) << c.name;
    }
    CPxImage empty, dst;
    EXPECT_EQ(RGBtoG(dst, empty), 0);
    EXPECT_EQ(MakeRGBA(dst, empty), 0);
}

TEST(ColorConvert, DestinationKeepsClassAndTakesTheArea) {
    CPxImage src = randomImage(PXCM_RGB24, 6, 5, 9);
    CRect aoi(1, 1, 4, 3);
    src.GetImageInfo().SetAOIRect(aoi);
    CPxRGBAImage rgba;
    // Starts with the wrong model and size. The conversion has to recreate the pixels as 6 x 5
    // RGBA32 inside the same object, which stays a CPxRGBAImage with typed pixel access.
    rgba.Create(PXCM_GRAY8, 1, 1, 1);
    ASSERT_EQ(RGBtoRGBA(rgba, src), 1);
    EXPECT_EQ(rgba.GetColorModel(), PXCM_RGBA32);
    EXPECT_EQ(rgba.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(rgba.GetImageInfo().GetAOIRect(), CRect(1, 1, 4, 3));
    EXPECT_EQ(rgba.GetAt(5, 4).blue, src.GetAt(5, 4)[0]);  // whole image converted

    // Converting an image into itself: the same result as into another image.
    CPxImage expected, self(src);
    RGBtoHSI(expected, src);
    // Source and destination are one object, so the source pixels and the area of interest must
    // not be lost when the destination is set up. The comparison below takes 18 bytes a row, 6
    // pixels of 3 bytes, and leaves out padding.
    ASSERT_EQ(RGBtoHSI(self, self), 1);
    ASSERT_EQ(self.GetColorModel(), PXCM_HSI24);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(self.GetLineData(y), expected.GetLineData(y), 18), 0);
    EXPECT_EQ(self.GetImageInfo().GetAOIRect(), CRect(1, 1, 4, 3));
}

TEST(ColorConvert, MakeRGBADispatchesOnTheModel) {
    CPxImage grey(PXCM_GRAY8, 2, 1, 1);
    grey.GetLineData(0)[1] = 33;
    CPxImage out;
    ASSERT_EQ(MakeRGBA(out, grey), 1);
    EXPECT_EQ(out.GetColorModel(), PXCM_RGBA32);
    EXPECT_EQ(out.GetAt(1, 0)[2], 33);

    CPxImage rgb(PXCM_RGB24, 1, 1, 1);
    rgb.GetAt(0, 0)[2] = 200;
    ASSERT_EQ(MakeRGBA(out, rgb), 1);
    EXPECT_EQ(out.GetAt(0, 0)[2], 200);
    EXPECT_EQ(out.GetAt(0, 0)[3], 0);

    CPxImage packed(PXCM_INT32, 1, 1, 1);
    packed.GetAt(0, 0)[3] = 7;
    // A 32-bit packed image is already in the wanted layout, so its fourth byte survives, whereas
    // the RGB24 source above ends up with 0 there.
    ASSERT_EQ(MakeRGBA(out, packed), 1);
    EXPECT_EQ(out.GetColorModel(), PXCM_INT32);  // a copy, model included
    EXPECT_EQ(out.GetAt(0, 0)[3], 7);
    ASSERT_EQ(MakeRGBA(out, out), 1);

    CPxImage hsia(PXCM_HSIA32, 1, 1, 1);
    hsia.GetAt(0, 0)[0] = 85;
    hsia.GetAt(0, 0)[1] = 255;
    // HSIA must be converted, not copied: intensity 85 at full saturation and hue 0 is pure red,
    // so byte 2 becomes 255, while a plain copy would leave the hue there.
    ASSERT_EQ(MakeRGBA(out, hsia), 1);
    EXPECT_EQ(out.GetColorModel(), PXCM_RGBA32);
    EXPECT_EQ(out.GetAt(0, 0)[2], 255);

    CPxImage idx(PXCM_GRAY8, 1, 1, 1);
    idx.GetPalette()[0] = RGBQUAD{1, 2, 3, 4};
    idx.CheckColorModel();
    ASSERT_EQ(MakeRGBA(out, idx), 1);
    EXPECT_EQ(out.GetAt(0, 0)[2], 3);
}

// --- Overlay

TEST(ColorConvert, OverlayBlendsHalvesOrCopies) {
    CPxRGBAImage dst, src;
    dst.Create(PXCM_RGBA32, 3, 3, 1);
    src.Create(PXCM_RGBA32, 2, 2, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) dst.SetAt(x, y, _PxRGBA{0, 101, 100, 11});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) src.SetAt(x, y, _PxRGBA{50, 100, 200, 22});
    // The target's right and bottom are 0, yet pixel (2, 2) is blended: its top-left corner places
    // the overlay and the source rectangle gives the size. The 2 x 2 source therefore covers (1,
    // 1) to (2, 2).
    CRect dr(1, 1, 0, 0), sr(0, 0, 2, 2);
    // At factor 0.5 each colour is the truncated mean of both pixels: green (101 + 100) / 2 = 100,
    // red (100 + 200) / 2 = 150. Alpha is not blended; the destination keeps its 11.
    ASSERT_EQ(PXF_Overlay(dst, dr, src, sr, 0.5f), 1);
    const _PxRGBA blended = dst.GetAt(2, 2);
    EXPECT_EQ(blended.red, 150);
    EXPECT_EQ(blended.green, 100);
    EXPECT_EQ(blended.blue, 25);
    EXPECT_EQ(blended.alpha, 11);
    EXPECT_EQ(dst.GetAt(0, 0).red, 100);  // outside the target: unchanged

    // Any other factor copies the 4 bytes; rectangles reaching beyond either image are clipped.
    CRect far(2, -1, 0, 0), part(0, 0, 2, 2);
    // Source pixel (x, y) lands on (2 + x, y - 1). Row 0 falls above the image and column 1 to its
    // right, so a single pixel remains to be copied, this time with its alpha.
    ASSERT_EQ(PXF_Overlay(dst, far, src, part, 0.25f), 1);
    EXPECT_EQ(dst.GetAt(2, 0).alpha, 22);  // source (0, 1)
    EXPECT_EQ(dst.GetAt(2, 0).red, 200);
    EXPECT_EQ(dst.GetAt(1, 0).red, 100);
    CRect over(-5, -5, 9, 9);
    EXPECT_EQ(PXF_Overlay(dst, over, src, over, 1.0f), 1);

    CPxImage rgb(PXCM_RGB24, 2, 2, 1);
    EXPECT_EQ(PXF_Overlay(dst, dr, rgb, sr, 0.5f), 0);
}

}  // namespace
