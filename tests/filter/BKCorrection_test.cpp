// CPxBKCorrection: shading correction against a per-pixel oracle on every kind of area, the
// worked cases, the refusals and the exact background level.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"
#include "tests/support/FilterTestSupport.h"

namespace {

using pxtest::AreaKind;

// Exposes the level (the mean is protected).
class Corrector : public CPxBKCorrection {
public:
    using CPxBKCorrection::CPxBKCorrection;
    using CPxBKCorrection::GetMean;
};

// The correction of one byte as the rule states it, in single precision.
int OracleByte(float level, int b, int s) {
    // Settled before dividing: level / 0 is infinite, or NaN when the level is 0 too, and infinity
    // times a source of 0 is NaN, which has no defined conversion to int. A positive source
    // therefore stands for an infinite result, 255, and a source of 0 stays 0.
    if (b == 0) return s > 0 ? 255 : 0;
    // The quotient is taken first and then multiplied, as another order could round differently
    // and move the truncated byte by one. Level 150, background 200, source 100: 0.75 x 100 = 75.
    const float v = level / float(b) * float(s);
    // The limit comes before the conversion, which drops the fraction and does not round: level
    // 150, background 100, source 200 gives 300, so 255.
    return v > 255.0f ? 255 : int(v);
}

// Random bytes with about one in twelve set to 0 (zero background bytes, zero source bytes).
void FillWithZeros(CPxImage& img, unsigned seed) {
    // mt19937 yields the same sequence for a given seed on every platform, so a failing pixel can
    // be reproduced.
    std::mt19937 rng(seed);
    for (int y = 0; y < img.Height(); ++y) {
        BYTE* row = img.GetLineData(y);
        // Counts bytes, not pixels, and stops at the last pixel's last channel, so any padding
        // behind it is left alone.
        for (int i = 0; i < img.Width() * img.GetByteCount(); ++i)
            row[i] = (rng() % 12 == 0) ? 0 : BYTE(rng());
    }
}

// dst as the oracle says: inside the area and the background corrected, elsewhere in the AOI
// rectangle the source, outside the rectangle the old destination.
void ExpectOracle(const CPxImage& src, const CPxImage& oldDst, const CPxImage& dst,
                  const CPxImage& bk, const CPxIPBase& op, float level) {
    const CRect r = op.GetAOIRect();
    const CPxBImage& mask = op.GetAOIMask();
    const int bpp = src.GetByteCount();
    for (int y = 0; y < src.Height(); ++y) {
        for (int x = 0; x < src.Width(); ++x) {
            const bool inRect = r.PtInRect(CPoint(x, y));
            // PtInImage is needed because the background may be smaller than the source; bk.GetAt
            // below is read only when this is true.
            const bool correct = inRect && mask.GetAt(x, y) && bk.PtInImage(x, y);
            for (int c = 0; c < bpp; ++c) {
                const int s = src.GetAt(x, y)[c];
                const int expect = !inRect   ? oldDst.GetAt(x, y)[c]
                                   : correct ? OracleByte(level, bk.GetAt(x, y)[c], s)
                                             : s;
                // ASSERT_EQ returns from this function at the first wrong byte, so one failure
                // does not print thousands; it also requires the function to return void.
                ASSERT_EQ(dst.GetAt(x, y)[c], expect) << x << "," << y << " ch " << c;
            }
        }
    }
}

TEST(BKCorrection, MatchesTheOracleOnEveryAreaAndFormat) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24}) {
        for (AreaKind kind :
             {AreaKind::kWhole, AreaKind::kRect, AreaKind::kRegion, AreaKind::kMask}) {
            SCOPED_TRACE(pxtest::AreaName(kind));
            CPxImage src(model, 53, 37, 1), bk(model, 53, 37, 1);
            // Different seeds put the zeros of source and background at unrelated places, so zero
            // over zero, zero over non-zero and the reverse can all turn up.
            FillWithZeros(src, 1);
            FillWithZeros(bk, 2);
            pxtest::SetArea(src, kind);
            CPxImage dst = pxtest::RandomImage(model, 53, 37, 3);
            // Taken before the run, because the pixels outside the AOI rectangle are compared with
            // what dst held then.
            const CPxImage oldDst = dst;
            Corrector op(dst, src);
            // The mask goes onto the operator, not onto src, so it can only be applied once op
            // exists.
            if (kind == AreaKind::kMask) pxtest::ApplyMaskArea(op, 53, 37, 4);
            op.SetBKImage(&bk);
            ASSERT_EQ(op.ShadingCorrect(), 1);
            // The level comes from the operator itself, so this checks the pixels only; the level
            // has its own checks in the tests below.
            ExpectOracle(src, oldDst, dst, bk, op, op.GetTargetLevel());
        }
    }
}

TEST(BKCorrection, WorkedCases) {
    // Background 100 and 200 (mean 150) turn a source of 100 into 150 and 75.
    CPxImage bk(PXCM_GRAY8, 2, 1, 1), src(PXCM_GRAY8, 2, 1, 1), dst(PXCM_GRAY8, 2, 1, 1);
    bk.GetAt(0, 0)[0] = 100;
    bk.GetAt(1, 0)[0] = 200;
    src.GetAt(0, 0)[0] = src.GetAt(1, 0)[0] = 100;
    Corrector op(dst, src);
    op.SetBKImage(&bk);
    // The level is ready as soon as the background is set, before any correction runs.
    EXPECT_EQ(op.GetTargetLevel(), 150.0f);
    ASSERT_EQ(op.ShadingCorrect(), 1);
    EXPECT_EQ(dst.GetAt(0, 0)[0], 150);
    EXPECT_EQ(dst.GetAt(1, 0)[0], 75);

    // A flat background leaves the source unchanged.
    CPxImage flat(PXCM_RGB24, 20, 10, 1);
    // With a level of 90 each quotient is 90 / 90, exactly 1 in float, so truncation cannot lower
    // any byte.
    const BYTE grey[3] = {90, 90, 90};
    flat.SetAll(grey);
    CPxImage colour = pxtest::RandomImage(PXCM_RGB24, 20, 10, 5), out(PXCM_RGB24, 20, 10, 1);
    Corrector flatOp(out, colour);
    flatOp.SetBKImage(&flat);
    ASSERT_EQ(flatOp.ShadingCorrect(), 1);
    EXPECT_EQ(std::memcmp(out.GetData(), colour.GetData(), colour.GetDataSizeBytes()), 0);
}

TEST(BKCorrection, BackgroundSmallerThanTheSourceCopiesTheRest) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 30, 20, 6);
    // With the whole image as the area, 12 x 9 = 108 of the 600 pixels are corrected and the other
    // 492 must equal the source.
    CPxImage bk = pxtest::RandomImage(PXCM_GRAY8, 12, 9, 7);
    CPxImage dst(PXCM_GRAY8, 30, 20, 1);
    const CPxImage oldDst = dst;
    Corrector op(dst, src);
    op.SetBKImage(&bk);
    ASSERT_EQ(op.ShadingCorrect(), 1);
    ExpectOracle(src, oldDst, dst, bk, op, op.GetTargetLevel());
}

TEST(BKCorrection, InPlaceAndOnAnyThreadCountGiveTheSameBytes) {
    px::detail::SetMinChunkWork(64);  // small images split as large ones do
    CPxImage src(PXCM_RGB24, 64, 48, 1), bk(PXCM_RGB24, 64, 48, 1);
    FillWithZeros(src, 8);
    FillWithZeros(bk, 9);
    auto run = [&](int threads, bool baseline) {
        // Thread count and kernel choice are set through free functions, not on op, so they
        // outlast this call and are put back before returning.
        px::SetThreadCount(threads);
        px::SetBaselineKernelsOnly(baseline);
        CPxImage out(PXCM_RGB24, 64, 48, 1);
        Corrector op(out, src);
        op.SetBKImage(&bk);
        op.ShadingCorrect();
        px::SetBaselineKernelsOnly(false);
        px::SetThreadCount(0);
        return out;
    };
    // The single-threaded result is the reference; the second run changes the thread count, the
    // third the kernels as well.
    const CPxImage one = run(1, false), many = run(8, false), base = run(8, true);
    // Reset ahead of the ASSERT_EQ below, which leaves the test on failure and would skip a later
    // reset.
    px::detail::SetMinChunkWork(0);
    EXPECT_EQ(std::memcmp(one.GetData(), many.GetData(), one.GetDataSizeBytes()), 0);
    EXPECT_EQ(std::memcmp(one.GetData(), base.GetData(), one.GetDataSizeBytes()), 0);

    // Works on a copy so that src stays as it was. Running in place can match because each result
    // byte depends only on the source and background bytes at its own position.
    CPxImage same = src;
    Corrector inPlace;
    inPlace.SetSingleImage(same);
    inPlace.SetBKImage(&bk);
    ASSERT_EQ(inPlace.ShadingCorrect(), 1);
    EXPECT_EQ(std::memcmp(one.GetData(), same.GetData(), one.GetDataSizeBytes()), 0);
}

TEST(BKCorrection, RefusalsWriteNothing) {
    // The three models stand in the order source, destination, background. Only the "no
    // background" row skips SetBKImage; its images would otherwise be accepted.
    struct Case {
        const char* what;
        PXT_ColorModel src, dst, bk;
        bool setBackground;
    } cases[] = {
        {"four-byte source", PXCM_RGBA32, PXCM_RGBA32, PXCM_RGBA32, true},
        {"bit counts differ", PXCM_GRAY8, PXCM_RGB24, PXCM_GRAY8, true},
        {"grey background under colour", PXCM_RGB24, PXCM_RGB24, PXCM_GRAY8, true},
        {"colour background under grey", PXCM_GRAY8, PXCM_GRAY8, PXCM_RGB24, true},
        {"no background", PXCM_GRAY8, PXCM_GRAY8, PXCM_GRAY8, false},
        {"16-bit source", PXCM_GRAY16, PXCM_GRAY16, PXCM_GRAY16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPxImage src = pxtest::RandomImage(c.src, 16, 8, 10);
        CPxImage bk = pxtest::RandomImage(c.bk, 16, 8, 11);
        // Random bytes rather than a constant, so that a stray write shows in the comparison
        // below.
        CPxImage dst = pxtest::RandomImage(c.dst, 16, 8, 12);
        const CPxImage before = dst;
        Corrector op(dst, src);
        if (c.setBackground) op.SetBKImage(&bk);
        EXPECT_EQ(op.ShadingCorrect(), 0);
        EXPECT_EQ(std::memcmp(dst.GetData(), before.GetData(), dst.GetDataSizeBytes()), 0);
    }
    Corrector unbound;
    EXPECT_EQ(unbound.ShadingCorrect(), 0);
}

TEST(BKCorrection, LevelIsExactForLargeBackgroundsAndRefusesEmptyOnes) {
    Corrector op;
    // 24 million bytes of 200 add up to 4.8 billion, beyond even an unsigned 32-bit sum; a wrapped
    // or rounded total would miss 200.
    CPxImage flat(PXCM_GRAY8, 6000, 4000, 0);
    std::memset(flat.GetData(), 200, flat.GetDataSizeBytes());
    ASSERT_EQ(op.GetMean(&flat), 1);
    EXPECT_EQ(op.GetTargetLevel(), 200.0f);

    // The colour level is the mean of the red bytes.
    CPxImage colour(PXCM_RGB24, 2, 1, 1);
    // Red is the third byte of a pixel. (10 + 21) / 2 = 15.5 also shows that the fraction is kept,
    // and the 250 in byte 0 would raise the level if the wrong channel were read.
    colour.GetAt(0, 0)[2] = 10;
    colour.GetAt(1, 0)[2] = 21;
    colour.GetAt(0, 0)[0] = 250;
    ASSERT_EQ(op.GetMean(&colour), 1);
    EXPECT_EQ(op.GetTargetLevel(), 15.5f);

    CPxImage empty, wide(PXCM_GRAY16, 4, 4, 1);
    EXPECT_EQ(op.GetMean(&empty), 0);
    EXPECT_EQ(op.GetMean(&wide), 0);
    EXPECT_EQ(op.GetMean(nullptr), 0);
    // A refused background leaves the level of the last accepted one in place.
    EXPECT_EQ(op.GetTargetLevel(), 15.5f);
}

TEST(BKCorrection, ZeroBackgroundBytesFollowTheInfiniteQuotientRule) {
    // A black background (level 0) too: every byte then takes the rule for a zero quotient or
    // the infinite one, never an integer conversion of a NaN.
    for (int last : {0, 240}) {
        CPxImage bk(PXCM_GRAY8, 4, 1, 1), src(PXCM_GRAY8, 4, 1, 1), dst(PXCM_GRAY8, 4, 1, 1);
        // Pairs of background and source. With last = 240 the level is 240 / 4 = 60; with last = 0
        // it is 0 and the fourth pixel also falls under the zero-background rule.
        const int bytes[4][2] = {{0, 0}, {0, 1}, {0, 255}, {last, 200}};
        for (int x = 0; x < 4; ++x) {
            bk.GetAt(x, 0)[0] = BYTE(bytes[x][0]);
            src.GetAt(x, 0)[0] = BYTE(bytes[x][1]);
        }
        Corrector op(dst, src);
        op.SetBKImage(&bk);
        // Asserted first, since the expected bytes below are worked out from this level.
        ASSERT_EQ(op.GetTargetLevel(), float(last) / 4);
        ASSERT_EQ(op.ShadingCorrect(), 1);
        EXPECT_EQ(dst.GetAt(0, 0)[0], 0);
        EXPECT_EQ(dst.GetAt(1, 0)[0], 255);
        EXPECT_EQ(dst.GetAt(2, 0)[0], 255);
        EXPECT_EQ(dst.GetAt(3, 0)[0], last ? 50 : 255);  // 60 / 240 x 200
    }
}

}  // namespace
