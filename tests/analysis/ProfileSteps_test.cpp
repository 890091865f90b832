// CPxProfile step finding: zero crossings of the smoothed Laplacian, the strength filter on the
// third difference, the step ends and the single-point answer.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pxvision/analysis/PxProfile.h"
#include "tests/support/ProfileOracle.h"

namespace {

using pxtest::Signal;

// A created profile of n samples (on a random image, contrast test off) whose smoothed Laplacian
// and third difference are then replaced by l and t, with t's max and min updated.
class InjectedProfile {
public:
    InjectedProfile(const Signal& l, const Signal& t) {
        const int n = static_cast<int>(l.size());
        m_image.Create(n + 4, 3, 1);
        std::mt19937 rng(n);
        for (int x = 0; x < n + 4; ++x)
            for (int y = 0; y < 3; ++y) m_image.SetAt(x, y, static_cast<unsigned char>(rng()));
        CPxProfileInfo info;
        info.SetMinIntervalRatio(0);
        EXPECT_EQ(m_profile.Create(&m_image, CPxPointF(1, 1), CPxPointF(float(n + 1), 1.0f), &info),
                  1);
        EXPECT_EQ(m_profile.GetLength(), n);
        std::copy(l.begin(), l.end(), m_profile.GetData(PXPT_LAPLACIAN, PXPD_SMOOTHED));
        std::copy(t.begin(), t.end(), m_profile.GetData(PXPT_3RDDIFF, PXPD_SMOOTHED));
        int64_t hi = t[1], lo = t[1];
        for (int i = 1; i < n - 2; ++i) {
            hi = std::max(hi, t[static_cast<size_t>(i)]);
            lo = std::min(lo, t[static_cast<size_t>(i)]);
        }
        m_profile.GetMax(PXPT_3RDDIFF, PXPD_SMOOTHED) = hi;
        m_profile.GetMin(PXPT_3RDDIFF, PXPD_SMOOTHED) = lo;
    }
    CPxProfile& operator*() { return m_profile; }
    CPxProfile* operator->() { return &m_profile; }

private:
    CPxBImage m_image;
    CPxProfile m_profile;
};

std::vector<float> Entries(CPxProfile& p, PXT_ProfileFind f) {
    CArray<float, float>& a = p.GetFindArray(f);
    return std::vector<float>(a.GetData(), a.GetData() + a.GetSize());
}

int Round(float x) {
    return px::RoundToInt(x);
}

// The step finder written plainly: arrays 2 to 7 and the find types.
struct Found {
    std::vector<float> a[8];
    std::vector<int> types;
};

Found OracleSteps(const Signal& l, const Signal& t, int n, float ratio) {
    Found f;
    f.types.assign(static_cast<size_t>(n), -1);
    int p = 0, q = 0;
    bool pos = false, neg = false;
    auto centre = [&](int a, int i) {
        if (i - a > 1) return (a + i) * 0.5f;
        const double g = (double(float(l[size_t(i)])) - float(l[size_t(a)])) / (i - a);
        return static_cast<float>(-(float(l[size_t(a)]) - a * g) / g);
    };
    for (int i = 1; i < n - 1; ++i) {
        if (l[size_t(i)] < 0) {
            q = i, neg = true;
            if (pos) f.a[2].push_back(centre(p, i)), pos = false;
        } else if (l[size_t(i)] > 0) {
            p = i, pos = true;
            if (neg) f.a[3].push_back(centre(q, i)), neg = false;
        }
    }
    int64_t hi = t[1], lo = t[1];
    for (int i = 1; i < n - 2; ++i)
        hi = std::max(hi, t[size_t(i)]), lo = std::min(lo, t[size_t(i)]);
    const int64_t tau = std::llround(0.3 * double(std::max(std::llabs(hi), std::llabs(lo))));
    auto at = [&](float x) { return t[size_t(std::clamp(Round(x), 0, n - 1))]; };
    for (int k : {2, 3}) {
        std::vector<float> kept;
        for (float x : f.a[k]) {
            const int64_t strength = std::max(std::llabs(at(x)), std::llabs(at(std::floor(x))));
            if (strength >= tau) kept.push_back(x);
        }
        f.a[k] = kept;
        for (float x : f.a[k]) f.types[size_t(Round(x))] = k;
    }
    f.a[5] = f.a[2];
    f.a[5].insert(f.a[5].end(), f.a[3].begin(), f.a[3].end());
    const int m = static_cast<int>(f.a[5].size());
    for (int k = 0; k < m; ++k) {
        const float x = f.a[5][size_t(k)];
        const float left = k > 0 ? f.a[5][size_t(k - 1)] : 1.0f;
        const float right = k + 1 < m ? f.a[5][size_t(k + 1)] : float(n - 2);
        const bool rising = f.types[size_t(Round(x))] == 2;
        float le = x, re = x;
        for (float u = x - 1; u > left; u -= 1) {
            if (rising ? at(u) >= 0 : false) break;
            le = u;
            if (!rising && at(u) <= 0) break;
        }
        for (float u = x + 1; u < right; u += 1) {
            if (rising ? at(u) >= 0 : false) break;
            re = u;
            if (!rising && at(u) <= 0) break;
        }
        f.a[rising ? 4 : 6].push_back(x - ratio * (x - le) + 0.5f);
        f.a[rising ? 6 : 4].push_back(x + ratio * (re - x) + 0.5f);
    }
    f.a[7] = f.a[4];
    f.a[7].insert(f.a[7].end(), f.a[6].begin(), f.a[6].end());
    f.a[7].insert(f.a[7].end(), f.a[5].begin(), f.a[5].end());
    return f;
}

// A dark-to-bright edge gives one rising centre; the reversed profile one falling centre.
TEST(ProfileSteps, RisingEdgeAndTheReverseProfile) {
    CPxBImage image = pxtest::VerticalEdgeImage(50, 20, 25.0, 20, 230);
    CPxProfile p;
    ASSERT_EQ(p.Create(&image, CPxPointF(5, 10), CPxPointF(45, 10)), 1);
    p.FindSteps();
    EXPECT_EQ(Entries(p, PXPF_RISE), std::vector<float>{20.0f});
    EXPECT_TRUE(Entries(p, PXPF_FALL).empty());
    EXPECT_EQ(p.GetFindType(20), PXPF_RISE);
    ASSERT_EQ(p.Create(&image, CPxPointF(45, 10), CPxPointF(5, 10)), 1);
    p.FindSteps();
    EXPECT_TRUE(Entries(p, PXPF_RISE).empty());
    EXPECT_EQ(Entries(p, PXPF_FALL), std::vector<float>{20.0f});
    EXPECT_EQ(p.GetFindType(20), PXPF_FALL);
    const std::vector<float> low = Entries(p, PXPF_LOW), high = Entries(p, PXPF_HIGH);
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_LT(high[0], 20.5f);  // values fall from start to end: the high side comes first
    EXPECT_GT(low[0], 20.5f);
}

// Crossing placement and order, on Laplacians written by hand (T strong everywhere).
TEST(ProfileSteps, CrossingPlacement) {
    const Signal strong(12, -1000);
    struct Case {
        Signal l;
        std::vector<float> rise, fall, step;
    } cases[] = {
        // +, 0, 0, -: midway between the last positive and the first negative sample.
        {{0, 5, 0, 0, -5, 0, 0, 0, 0, 0, 0, 0}, {2.5f}, {}, {2.5f}},
        // +, -: where the line through the two crosses zero (1 + 3 / 4).
        {{0, 3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1.75f}, {}, {1.75f}},
        // -, + falls; a falling step nearer the start still comes after the rising one.
        {{0, -2, 2, 0, 0, 0, 7, 0, -7, 0, 0, 0}, {7.0f}, {1.5f}, {7.0f, 1.5f}},
        // The last sample is outside the Laplacian's range: no crossing into it.
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, -4}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        InjectedProfile p(c.l, strong);
        p->FindSteps();
        EXPECT_EQ(Entries(*p, PXPF_RISE), c.rise);
        EXPECT_EQ(Entries(*p, PXPF_FALL), c.fall);
        EXPECT_EQ(Entries(*p, PXPF_STEP), c.step);
    }
}

// Weak crossings go: |T| below 0.3 of its largest magnitude, at the crossing's nearest sample
// and at the sample before it. A sharp edge halfway between two samples (crossing at k + 0.5)
// keeps its strength from T[k], the slope of L between k and k + 1.
TEST(ProfileSteps, WeakCrossingsAreRemoved) {
    const Signal l = {0, 9, -9, 0, 0, 4, -4, 0, 0, 0, 0, 0};
    Signal t(12, 0);
    t[1] = -1000;  // the slope across 1 -> 2 (crossing at 1.5)
    t[5] = -299;   // below round(0.3 * 1000)
    InjectedProfile p(l, t);
    p->FindSteps();
    EXPECT_EQ(Entries(*p, PXPF_RISE), std::vector<float>{1.5f});
    t[5] = -300;
    InjectedProfile q(l, t);
    q->FindSteps();
    EXPECT_EQ(Entries(*q, PXPF_RISE), (std::vector<float>{1.5f, 5.5f}));
}

// Random Laplacians and third differences against the plain step finder.
TEST(ProfileSteps, RandomSignalsMatchPlainStepFinder) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        const int n = 8 + round;
        Signal l(size_t(n), 0), t(size_t(n), 0);
        std::uniform_int_distribution<int> sign(-1, 1);
        std::uniform_int_distribution<int64_t> mag(1, 1 << 20);
        for (int i = 0; i < n; ++i) {
            l[size_t(i)] = sign(rng) * mag(rng);
            t[size_t(i)] = sign(rng) * mag(rng);
        }
        InjectedProfile p(l, t);
        const float ratio = 0.1f * float(round % 12);
        p->SetFindStepDRatio(ratio);
        p->FindSteps();
        const Found f = OracleSteps(l, t, n, ratio);
        for (int k = 2; k <= 7; ++k)
            EXPECT_EQ(Entries(*p, PXT_ProfileFind(k)), f.a[k]) << "array " << k << " n " << n;
        EXPECT_EQ(std::vector<int>(p->GetFindTypes(), p->GetFindTypes() + n), f.types);
    }
}

// FindSinglePoint answers from the array of the find type: 2, 3, 5, 7 search; 4 and 6 answer 0
// at once (point unchanged, nothing searched); an index beyond the profile is clamped.
TEST(ProfileSteps, SinglePointByFindType) {
    const Signal l = {0, 0, 0, 0, 0, 0, 5, -5, 0, 0, 0, 0, 0, 0, 0, 0};
    const Signal t(16, -100);
    struct Case {
        PXT_ProfileFind type;
        float ratio;
        int result;
        int sample;  // -1: point unchanged
    } cases[] = {{PXPF_RISE, 0.8f, 1, 7},  {PXPF_STEP, 0.8f, 1, 7},
                 {PXPF_FALL, 0.8f, 0, -2}, {PXPF_ALL, 0.8f, 1, 3},
                 {PXPF_LOW, 0.8f, 0, -1},  {PXPF_HIGH, 0.8f, 0, -1},
                 {PXPF_ALL, 100.0f, 1, 0}, {PXT_ProfileFind(8), 0.8f, 0, -1}};
    for (const Case& c : cases) {
        InjectedProfile p(l, t);
        p->SetFindType(c.type);
        p->SetFindStepDRatio(c.ratio);
        CPxPointF point(-7, -7);
        EXPECT_EQ(p->FindSinglePoint(point), c.result) << c.type;
        if (c.sample == -1) {
            EXPECT_EQ(point.x, -7);
            EXPECT_TRUE(Entries(*p, PXPF_RISE).empty());  // no search ran
        } else if (c.sample == -2) {
            EXPECT_EQ(point.x, 0);
            EXPECT_EQ(point.y, 0);
        } else {
            EXPECT_EQ(point.x, p->GetPoint(c.sample).x) << c.type;
        }
    }
}

// Anti-aliased edges at quarter-pixel positions, crossed along a row, on a fresh profile (base
// smoothed five times) and on a re-created one (smoothed once, after the noise estimate of the
// clean image): the centre lies within 0.2 samples of the true edge. The crossing is a linear
// interpolation of the slope of the squared gradient between two samples; the squares make it
// non-linear in the edge's fraction, most at quarter positions (0.17 at worst measured), exact
// at whole and half pixels.
TEST(ProfileSteps, SubPixelEdgeCentres) {
    for (double e : {20.0, 20.25, 20.5, 20.75}) {
        CPxBImage image = pxtest::VerticalEdgeImage(48, 20, e);
        for (int width : {1, 5, 9}) {
            CPxProfileInfo info;
            info.SetLineWidth(width);
            CPxProfile p;
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_EQ(p.Create(&image, CPxPointF(2, 10), CPxPointF(42, 10), &info), 1);
                p.FindSteps();
                const std::vector<float> centres = Entries(p, PXPF_STEP);
                ASSERT_EQ(centres.size(), 1u) << e << " width " << width << " pass " << pass;
                EXPECT_NEAR(2 + centres[0], e, 0.2) << "width " << width << " pass " << pass;
                EXPECT_EQ(Entries(p, PXPF_RISE).size(), 1u);
            }
        }
    }
}

}  // namespace
