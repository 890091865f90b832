// KirschEdge against a per-pixel oracle that walks the eight arcs around the pixel, with the
// frame rule, in place, and the refused formats.
#include <gtest/gtest.h>

#include "pxvision/filter/PxImageFilter.h"
#include "tests/filter/ConvolutionOracle.h"
#include "tests/support/FilterTestSupport.h"

namespace {

using pxtest::AreaKind;

// The eight three-pixel arcs, counter-clockwise from N-NE-E; arc i is opposite arc i + 4; the
// seven values are arcs 0 .. 6 minus their opposites, plus P - N; then min(|max|, 255).
int KirschOracleAt(const CPxImage& s, int x, int y) {
    auto at = [&](int dx, int dy) { return int(pxtest::SampleInt(s, x + dx, y + dy, 0)); };
    const int ring[8] = {at(0, -1), at(-1, -1), at(-1, 0), at(-1, 1),
                         at(0, 1),  at(1, 1),   at(1, 0),  at(1, -1)};  // N NW W SW S SE E NE
    int arcs[8];
    // arc 0 = N + NE + E, arc 1 = NW + N + NE, ..., each centred one step further round.
    const int centreOf[8] = {7, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i) {
        const int c = centreOf[i];
        arcs[i] = ring[(c + 7) % 8] + ring[c] + ring[(c + 1) % 8];
    }
    int best = INT32_MIN;
    for (int i = 0; i < 7; ++i) best = std::max(best, arcs[i] - arcs[(i + 4) % 8]);
    best += at(0, 0) - at(0, -1);
    return std::min(std::abs(best), 255);
}

void KirschOracle(CPxImage& s, CPxImage& d, const CRect& rect, const CPxBImage& mask) {
    const int w = s.Width(), h = s.Height();
    pxtest::ForArea(rect, mask, [&](int x, int y) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) std::memset(d.GetAt(x, y), 0, size_t(d.GetByteCount()));
    });
    pxtest::ForArea(rect, mask, [&](int x, int y) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return;
        pxtest::PutInt(d, x, y, 0, KirschOracleAt(s, x, y));
    });
}

TEST(ImageFilterKirsch, MatchesTheOracle) {
    unsigned seed = 40;
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_GRAY16})
        for (AreaKind area : {AreaKind::kWhole, AreaKind::kRect, AreaKind::kRegion, AreaKind::kMask})
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << model << " " << pxtest::AreaName(area)
                                                  << (inPlace ? " in place" : ""));
                CPxImage src = pxtest::RandomImage(model, 19, 13, ++seed);
                if (model == PXCM_GRAY16)  // small steps too, so that some responses stay below 255
                    for (int y = 0; y < 13; ++y)
                        for (int x = 0; x < 19; ++x) reinterpret_cast<uint16_t*>(src.GetLineData(y))[x] %= 90;
                pxtest::SetArea(src, area);
                CPxImage dst = pxtest::RandomImage(model, 19, 13, ++seed);
                CPxImageFilter f;
                if (inPlace) {
                    f.SetSingleImage(src);
                } else {
                    f.SetImage(dst, src);
                }
                if (area == AreaKind::kMask) pxtest::ApplyMaskArea(f, 19, 13, ++seed);
                CPxImage& out = inPlace ? src : dst;
                CPxImage expected(out);
                CPxImage srcCopy(src);
                KirschOracle(inPlace ? expected : srcCopy, expected, f.GetAOIRect(), f.GetAOIMask());
                EXPECT_EQ(f.KirschEdge(), 1);
                EXPECT_TRUE(pxtest::SamePixels(out, expected));
            }
}

TEST(ImageFilterKirsch, FrameAndFormats) {
    // A whole-image area: the outer one-pixel frame becomes 0, even on a strong edge.
    CPxImage img(PXCM_GRAY8, 6, 5, 1);
    for (int y = 0; y < 5; ++y) std::memset(img.GetLineData(y) + 3, 200, 3);
    CPxImageFilter f(img, 0);
    CPxImage& d = *f.GetDstImage();
    for (int y = 0; y < 5; ++y) std::memset(d.GetLineData(y), 9, 6);
    EXPECT_EQ(f.KirschEdge(), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
            if (frame) {
                EXPECT_EQ(d.GetAt(x, y)[0], 0) << x << "," << y;
            }
        }
    EXPECT_EQ(d.GetAt(2, 2)[0], 255);

    // Colour: refused before anything is written. Float: the frame, the mark and 1.
    for (PXT_ColorModel model : {PXCM_RGB24, PXCM_RGBA32, PXCM_FLOAT32}) {
        CPxImage src = pxtest::RandomImage(model, 7, 6, 3);
        CPxImage dst = pxtest::RandomImage(model, 7, 6, 4);
        CPxImage expected(dst);
        CPxImageFilter g(dst, src);
        const bool colour = model != PXCM_FLOAT32;
        if (!colour) {
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 7; ++x)
                    if (x == 0 || y == 0 || x == 6 || y == 5) std::memset(expected.GetAt(x, y), 0, 4);
        }
        src.GetImageInfo().SetRowPos(-1);
        EXPECT_EQ(g.KirschEdge(), colour ? 0 : 1) << model;
        EXPECT_TRUE(pxtest::SamePixels(dst, expected)) << model;
        EXPECT_EQ(src.GetImageInfo().GetRowPos(), colour ? -1 : 6);
    }
}

}  // namespace
