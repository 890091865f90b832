// CPxProfile: band sampling, the moving average, statistics, signed squares, the noise estimate
// and the derived signals, each against the plain arithmetic of tests/support/ProfileOracle.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "pxvision/analysis/PxProfile.h"
#include "pxvision/image/PxCpu.h"
#include "tests/support/ProfileOracle.h"

namespace {

using pxtest::Signal;

CPxBImage RandomImage(int w, int h, unsigned seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(lo, hi);
    CPxBImage image;
    image.Create(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetAt(x, y, static_cast<unsigned char>(value(rng)));
    return image;
}

CPxBImage FlatImage(int w, int h, unsigned char v) {
    CPxBImage image;
    image.Create(w, h, 1);
    image.SetAll(v);
    return image;
}

// Settings with the contrast test off (every profile is accepted) and the given band width.
CPxProfileInfo Accepting(int width = 5) {
    CPxProfileInfo info;
    info.SetMinIntervalRatio(0);
    info.SetLineWidth(width);
    return info;
}

Signal Data(CPxProfile& p, PXT_ProfileType t, PXT_ProfileData d) {
    const LONGLONG* v = p.GetData(t, d);
    return Signal(v, v + p.GetLength());
}

void ExpectStats(CPxProfile& p, PXT_ProfileType t, PXT_ProfileData d, const Signal& v) {
    const pxtest::Stats s = pxtest::OracleStats(v, p.GetStartIndex(t), p.GetEndIndex(t));
    EXPECT_EQ(p.GetMax(t, d), s.max);
    EXPECT_EQ(p.GetMin(t, d), s.min);
    EXPECT_EQ(p.GetSum(t, d), s.sum);
    EXPECT_EQ(p.GetMean(t, d), s.mean);
    EXPECT_EQ(p.GetStdDev(t, d), s.stdDev);
}

TEST(ProfileInfo, DefaultsAndCopies) {
    CPxProfileInfo info;
    EXPECT_EQ(info.GetFindType(), PXPF_STEP);
    EXPECT_EQ(info.GetAutoLineWidth(), 0);
    EXPECT_EQ(info.GetLineWidth(), 5);
    EXPECT_EQ(info.GetMinIntervalRatio(), 0.3f);
    EXPECT_EQ(info.GetFindStepDRatio(), 0.8f);
    info.SetFindType(PXPF_LOW);
    info.SetAutoLineWidth(1);
    info.SetLineWidth(3);
    info.SetMinIntervalRatio(0.5f);
    info.SetFindStepDRatio(0.25f);
    CPxProfile profile;
    profile.SetProfileInfo(info);
    const CPxProfileInfo& copy = profile.GetProfileInfo();
    EXPECT_EQ(copy.GetFindType(), PXPF_LOW);
    EXPECT_EQ(copy.GetAutoLineWidth(), 1);
    EXPECT_EQ(copy.GetLineWidth(), 3);
    EXPECT_EQ(copy.GetMinIntervalRatio(), 0.5f);
    EXPECT_EQ(copy.GetFindStepDRatio(), 0.25f);
}

TEST(Profile, ConstructionState) {
    CPxProfile p;
    EXPECT_EQ(p.GetLength(), 0);
    const int counts[4] = {5, 2, 1, 1};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(p.GetSmoothRange(PXT_ProfileType(t)), 1);
        EXPECT_EQ(p.GetSmoothCount(PXT_ProfileType(t)), counts[t]);
    }
    EXPECT_EQ(p.SetGradient(1), 0);  // no smoothed base yet
    EXPECT_EQ(p.SetLaplacian(1), 0);
    EXPECT_EQ(p.Set3rdDiff(1), 0);
}

// Sample points and base values against PXF_GetDisplacementPoint called per point, on slanted
// segments, odd and even band widths, and the automatic width (centre line plus the band); with
// the AVX2 and the baseline index kernels.
class ProfileKernels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { px::SetBaselineKernelsOnly(GetParam()); }
    void TearDown() override { px::SetBaselineKernelsOnly(false); }
};
INSTANTIATE_TEST_SUITE_P(Profile, ProfileKernels, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Baseline" : "Fastest"; });

TEST_P(ProfileKernels, BandSamplingMatchesDisplacementPoints) {
    CPxBImage image = RandomImage(300, 48, 7);
    struct Case {
        CPxPointF p1, p2;
        int width;
    } cases[] = {{{5.3f, 7.1f}, {258.9f, 40.2f}, 5},
                 {{60.0f, 3.5f}, {4.25f, 44.75f}, 4},
                 {{299.4f, 0.5f}, {-30.5f, 47.5f}, 3},
                 {{10.0f, 20.0f}, {10.0f, 45.0f}, 1},
                 {{50.5f, 30.5f}, {12.5f, 30.5f}, 9}};
    for (const Case& c : cases) {
        CPxProfileInfo info = Accepting(c.width);
        CPxProfile p;
        ASSERT_EQ(p.Create(&image, c.p1, c.p2, &info), 1);
        EXPECT_EQ(Data(p, PXPT_BASE, PXPD_RAW), pxtest::OracleBase(image, c.p1, c.p2, c.width));
        const float angle = PXF_GetAngle(c.p1, c.p2);
        for (int i = 0; i < p.GetLength(); ++i) {
            const CPxPointF q = PXF_GetDisplacementPoint(c.p1, angle, float(i));
            EXPECT_EQ(p.GetPoint(i).x, q.x);
            EXPECT_EQ(p.GetPoint(i).y, q.y);
        }
    }
    // Automatic width: the centre line's spread 255 / (max - min) * 2 lines, added to it.
    CPxBImage low = RandomImage(64, 48, 9, 100, 140);
    CPxProfileInfo info = Accepting();
    info.SetAutoLineWidth(1);
    CPxProfile p;
    const CPxPointF a(3, 4), b(60, 40);
    ASSERT_EQ(p.Create(&low, a, b, &info), 1);
    const Signal centre = pxtest::OracleBase(low, a, b, 1);
    const int64_t spread = *std::max_element(centre.begin(), centre.end()) -
                           *std::min_element(centre.begin(), centre.end());
    Signal expected = pxtest::OracleBase(low, a, b, static_cast<int>(255 / spread) * 2);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] += centre[i];
    EXPECT_EQ(Data(p, PXPT_BASE, PXPD_RAW), expected);
}

// The worked cases: a flat non-zero image is refused (auto width 20: base = 21 x value), an
// all-zero image is accepted with every signal zero, a band of 5 over 100 gives 500.
TEST(Profile, FlatImages) {
    CPxBImage flat = FlatImage(40, 30, 100);
    CPxProfile p;
    EXPECT_EQ(p.Create(&flat, CPxPointF(2, 15), CPxPointF(30, 15)), 0);
    EXPECT_EQ(p.GetLength(), 28);
    EXPECT_EQ(Data(p, PXPT_BASE, PXPD_RAW), Signal(28, 500));
    EXPECT_EQ(Data(p, PXPT_BASE, PXPD_SMOOTHED), Signal(28, 500));
    EXPECT_EQ(p.CheckData(PXPT_GRADIENT, PXPD_RAW), 0);
    EXPECT_EQ(p.FindProfileWidth(), 10);
    EXPECT_EQ(p.GetSmoothCount(PXPT_BASE), 5);  // not re-estimated after a refusal

    CPxProfileInfo automatic;
    automatic.SetAutoLineWidth(1);
    EXPECT_EQ(p.Create(&flat, CPxPointF(2, 15), CPxPointF(30, 15), &automatic), 0);
    EXPECT_EQ(Data(p, PXPT_BASE, PXPD_RAW), Signal(28, 21 * 100));

    CPxBImage zero = FlatImage(40, 30, 0);
    CPxProfile z;
    EXPECT_EQ(z.Create(&zero, CPxPointF(2, 15), CPxPointF(30, 15)), 1);
    for (int t = 0; t < 4; ++t) {
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(z.CheckData(PXT_ProfileType(t), PXT_ProfileData(d)), 1);
            EXPECT_EQ(Data(z, PXT_ProfileType(t), PXT_ProfileData(d)), Signal(28, 0));
        }
    }
}

// Refusals without a sample or without a readable image; nothing is read or derived.
TEST(Profile, RefusedSegmentsAndImages) {
    CPxBImage image = RandomImage(20, 20, 3);
    CPxBImage rgb;  // a byte image re-created as colour
    rgb.Create(PXCM_RGB24, 20, 20, 1);
    CPxBImage empty;
    const float nan = std::nanf("");
    struct Case {
        CPxBImage* image;
        CPxPointF p1, p2;
        int length;
    } cases[] = {
        {&image, {5.0f, 5.0f}, {5.0f, 5.0f}, 0},
        {&image, {5.0f, 5.0f}, {5.5f, 5.5f}, 0},  // shorter than one sample
        {&image, {nan, 5.0f}, {9.0f, 5.0f}, 0},
        {&image, {5.0f, 5.0f}, {INFINITY, 5.0f}, 0},
        {nullptr, {1.0f, 1.0f}, {9.0f, 1.0f}, 8},
        {&empty, {1.0f, 1.0f}, {9.0f, 1.0f}, 8},
        {&rgb, {1.0f, 1.0f}, {9.0f, 1.0f}, 8},
    };
    for (const Case& c : cases) {
        CPxProfile p;
        EXPECT_EQ(p.Create(c.image, c.p1, c.p2), 0);
        EXPECT_EQ(p.GetLength(), c.length);
        EXPECT_EQ(p.CheckData(PXPT_BASE, PXPD_RAW), 0);
        EXPECT_EQ(p.GetMax(PXPT_BASE, PXPD_RAW), INT32_MIN);
        EXPECT_EQ(p.GetMin(PXPT_BASE, PXPD_RAW), INT32_MAX);
        EXPECT_EQ(p.GetSmoothCount(PXPT_BASE), 5);
        CPxPointF point(7, 7);
        EXPECT_EQ(p.FindSinglePoint(point), 0);
        EXPECT_EQ(point.x, 0);
    }
}

// Profiles of 1 to 3 samples across an edge pass the contrast test although some derived
// signals have an empty valid range: those stay zero, the others follow the plain pipeline.
// A moving average over an empty range writes nothing: dst keeps its own values after an odd
// number of passes and takes src's after an even one. (UBSan catches a division by the empty
// window's size.)
TEST(Profile, ShortProfilesAndEmptyRanges) {
    CPxBImage image = pxtest::VerticalEdgeImage(12, 6, 1.5, 10, 200);
    for (int n = 1; n <= 3; ++n) {
        CPxProfile p;
        CPxProfileInfo info = Accepting(1);
        ASSERT_EQ(p.Create(&image, CPxPointF(0.0f, 3.0f), CPxPointF(n + 0.5f, 3.0f), &info), 1);
        ASSERT_EQ(p.GetLength(), n);
        const int counts[4] = {5, 1, 1, 1};
        const pxtest::Signals s = pxtest::OracleSignals(Data(p, PXPT_BASE, PXPD_RAW), counts);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(Data(p, PXT_ProfileType(t), PXPD_RAW), s.raw[t]) << n << " type " << t;
            EXPECT_EQ(Data(p, PXT_ProfileType(t), PXPD_SMOOTHED), s.smoothed[t]) << n << " type " << t;
        }
        EXPECT_EQ(p.FindSteps(), 1);
        EXPECT_EQ(p.GetFindArray(PXPF_ALL).GetSize(), 0);

        const Signal src(static_cast<size_t>(n), 7);
        for (int passes : {1, 2}) {
            Signal dst(static_cast<size_t>(n), -1);
            p.SmoothData(dst.data(), src.data(), passes, 1, 1, 1);
            EXPECT_EQ(dst, passes == 1 ? Signal(static_cast<size_t>(n), -1) : src) << passes;
        }
    }
}

// A segment running out of the image reads the clamped edge pixels: its inside part is the
// plain profile, its outside part repeats the border (ASan checks that nothing else is read).
TEST(Profile, SegmentLeavingTheImageReadsOnlyInside) {
    CPxBImage image = RandomImage(16, 12, 5);
    CPxProfileInfo info = Accepting(3);
    CPxProfile p;
    ASSERT_EQ(p.Create(&image, CPxPointF(-20.0f, 6.0f), CPxPointF(40.0f, 6.0f), &info), 1);
    const LONGLONG* base = p.GetData(PXPT_BASE, PXPD_RAW);
    for (int i = 0; i < p.GetLength(); ++i) {
        const int x = std::clamp(i - 20, 0, 15);
        EXPECT_EQ(base[i], image.GetAt(x, 5) + image.GetAt(x, 6) + image.GetAt(x, 7)) << i;
    }
    // Far outside on every side, diagonally and across a corner.
    const CPxPointF ends[][2] = {{CPxPointF(-50, -50), CPxPointF(-10, -80)},
                                 {CPxPointF(100, 100), CPxPointF(-100, -100)},
                                 {CPxPointF(8, -1000), CPxPointF(8, 1000)},
                                 {CPxPointF(-3, 14), CPxPointF(19, -3)}};
    for (const auto& e : ends) {
        info.SetLineWidth(7);
        p.Create(&image, e[0], e[1], &info);
        EXPECT_EQ(Data(p, PXPT_BASE, PXPD_RAW), pxtest::OracleBase(image, e[0], e[1], 7));
    }
}

// The moving average on random signals: passes 0 to 4, ranges 0 to 3, sub-ranges, and the
// values outside the range (src's after an even number of passes, dst's own after an odd one).
TEST_P(ProfileKernels, MovingAverageMatchesPlainPasses) {
    CPxBImage image = RandomImage(40, 8, 11);
    CPxProfile p;
    CPxProfileInfo info = Accepting();
    ASSERT_EQ(p.Create(&image, CPxPointF(0, 4), CPxPointF(37, 4), &info), 1);
    const int n = p.GetLength();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int64_t> value(-100000, 100000);
    struct Case {
        int passes, range, start, end;
    } cases[] = {{0, 1, -1, -1}, {1, 1, -1, -1}, {2, 1, -1, -1}, {3, 2, 5, 30},
                 {4, 3, 1, 36},  {1, 0, 0, n},   {2, 5, 4, 8},   {5, 1, 10, 11}};
    for (const Case& c : cases) {
        Signal src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
        for (auto& v : src) v = value(rng);
        for (auto& v : dst) v = value(rng);
        Signal expected = dst;
        const int start = c.start == -1 ? 0 : c.start, end = c.end == -1 ? n : c.end;
        pxtest::OracleSmooth(expected, src, c.passes, c.range, start, end);
        p.SmoothData(dst.data(), src.data(), c.passes, c.range, c.start, c.end);
        EXPECT_EQ(dst, expected) << c.passes << " passes, range " << c.range;
    }
    // In place over the whole profile.
    Signal v(static_cast<size_t>(n));
    for (auto& x : v) x = value(rng);
    Signal expected(v.size());
    pxtest::OracleSmooth(expected, v, 3, 2, 0, n);
    p.SmoothData(v.data(), 3, 2);
    EXPECT_EQ(v, expected);
    // Large values take the wide path of the window sums.
    for (auto& x : v) x = (int64_t(1) << 61) + value(rng);
    Signal big(v.size());
    p.SmoothData(big.data(), v.data(), 1, 2, -1, -1);
    for (int i = 2; i < n - 2; ++i) {
        __extension__ __int128 sum = 0;
        for (int j = i - 2; j <= i + 2; ++j) sum += v[static_cast<size_t>(j)];
        EXPECT_EQ(big[static_cast<size_t>(i)], static_cast<int64_t>(sum / 5));
    }
}

// Create end to end on random images: every signal and its statistics against the plain
// pipeline from the profile's own base, the base smoothed with the count in force when Create
// began, the derived signals with the counts Create estimated; and the count carried forward.
TEST_P(ProfileKernels, DerivedSignalsAndStatisticsMatchPlainArithmetic) {
    CPxProfile p;
    CPxProfileInfo info = Accepting(3);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        CPxBImage image = RandomImage(80, 20, seed, 0, seed % 2 ? 255 : 40);
        int counts[4];
        for (int t = 0; t < 4; ++t) counts[t] = p.GetSmoothCount(PXT_ProfileType(t));
        ASSERT_EQ(p.Create(&image, CPxPointF(1.5f, 3.0f), CPxPointF(78.0f, 17.0f), &info), 1);
        const Signal base = Data(p, PXPT_BASE, PXPD_RAW);
        const float noise = pxtest::OracleNoise(base, 1);
        EXPECT_EQ(p.FindSmoothCount(), noise);
        const int estimated = std::max(1, px::RoundToInt(noise));
        EXPECT_EQ(p.GetSmoothCount(PXPT_BASE), estimated);
        for (int t = 1; t < 4; ++t) {
            EXPECT_EQ(p.GetSmoothCount(PXT_ProfileType(t)), 1);
            counts[t] = 1;
        }
        const pxtest::Signals s = pxtest::OracleSignals(base, counts);
        for (int t = 0; t < 4; ++t) {
            const auto type = PXT_ProfileType(t);
            EXPECT_EQ(Data(p, type, PXPD_RAW), s.raw[t]) << "type " << t;
            EXPECT_EQ(Data(p, type, PXPD_SMOOTHED), s.smoothed[t]) << "type " << t;
            ExpectStats(p, type, PXPD_RAW, s.raw[t]);
            ExpectStats(p, type, PXPD_SMOOTHED, s.smoothed[t]);
            EXPECT_EQ(&p.GetVariance(type, PXPD_RAW), &p.GetStdDev(type, PXPD_RAW));
        }
    }
}

// The Laplacian of a clean 0 -> 255 edge on a band of 9 lines passes 2^31: it is held exactly
// (no wrap into a false falling step), and the step finder sees one rising edge.
TEST_P(ProfileKernels, SquaredSignalsDoNotWrap) {
    CPxBImage image = pxtest::VerticalEdgeImage(60, 30, 30.0);
    CPxProfileInfo info;
    info.SetLineWidth(9);
    CPxProfile p;
    p.GetSmoothCount(PXPT_BASE) = 1;
    ASSERT_EQ(p.Create(&image, CPxPointF(10, 15), CPxPointF(50, 15), &info), 1);
    const int counts[4] = {1, 1, 1, 1};
    const pxtest::Signals s = pxtest::OracleSignals(Data(p, PXPT_BASE, PXPD_RAW), counts);
    EXPECT_GT(p.GetMax(PXPT_LAPLACIAN, PXPD_SMOOTHED), int64_t(3000000000));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(Data(p, PXT_ProfileType(t), PXPD_SMOOTHED), s.smoothed[t]) << "type " << t;
    p.FindSteps();
    EXPECT_EQ(p.GetFindArray(PXPF_RISE).GetSize(), 1);
    EXPECT_EQ(p.GetFindArray(PXPF_FALL).GetSize(), 0);
}

TEST_P(ProfileKernels, SignedSquaresSaturateFarOut) {
    CPxBImage image = RandomImage(12, 4, 2);
    CPxProfile p;
    CPxProfileInfo info = Accepting();
    ASSERT_EQ(p.Create(&image, CPxPointF(0, 2), CPxPointF(11, 2), &info), 1);
    LONGLONG* v = p.GetData(PXPT_BASE, PXPD_RAW);
    const int64_t in[] = {-3, 3, 0, -1, 1, 46340, 3037000500, -3037000500, INT64_MIN, INT64_MAX, 7};
    for (int i = 0; i < 11; ++i) v[i] = in[i];
    p.SquareData(PXPT_BASE, PXPD_RAW);
    const int64_t limit = (int64_t(1) << 62) - 1;
    const int64_t out[] = {-9, 9, 0, -1, 1, 2147395600, limit, -limit, -limit, limit, 49};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], out[i]) << i;
    EXPECT_EQ(p.GetMax(PXPT_BASE, PXPD_RAW), limit);
    EXPECT_EQ(p.GetMin(PXPT_BASE, PXPD_RAW), -limit);
    EXPECT_EQ(p.GetSum(PXPT_BASE, PXPD_RAW), 2147395649);
    // A sum beyond 64 bits is stored saturated; the mean comes from the true sum.
    for (int i = 0; i < 11; ++i) v[i] = limit;
    p.SquareData(PXPT_BASE, PXPD_RAW);
    EXPECT_EQ(p.GetSum(PXPT_BASE, PXPD_RAW), INT64_MAX);
    EXPECT_EQ(p.GetMean(PXPT_BASE, PXPD_RAW), static_cast<float>(limit));
}

// The noise estimate: a linear ramp has none (D = 0 everywhere), so the base count becomes 1;
// a ramp with steps of 3 gives D = 1 at the ends (3 / 2) and 2 inside (6 / 3): mean of the 1s.
TEST(Profile, NoiseEstimateOfRamps) {
    CPxBImage ramp;
    ramp.Create(40, 3, 1);
    CPxBImage steep;
    steep.Create(40, 3, 1);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 3; ++y) {
            ramp.SetAt(x, y, static_cast<unsigned char>(x));
            steep.SetAt(x, y, static_cast<unsigned char>(3 * x));
        }
    }
    CPxProfileInfo info = Accepting(1);
    CPxProfile p;
    ASSERT_EQ(p.Create(&ramp, CPxPointF(0, 1), CPxPointF(39, 1), &info), 1);
    EXPECT_EQ(p.FindSmoothCount(), 0.0f);
    EXPECT_EQ(p.GetSmoothCount(PXPT_BASE), 1);
    ASSERT_EQ(p.Create(&steep, CPxPointF(0, 1), CPxPointF(39, 1), &info), 1);
    EXPECT_EQ(p.FindSmoothCount(), 1.0f);
    EXPECT_EQ(p.FindProfileWidth(), 255 / (3 * 38));
}

}  // namespace
