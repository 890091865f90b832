// Cm128 lane rules, run on both lane engines (SSE2 where the machine has it, plain loops always).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "pxvision/data/PxM128.h"

namespace {

using px::detail::BasicM128;

// The fixture is built once per engine, so the same expected numbers bind both. Its helpers are
// static and reached through TestFixture::, because in a typed test the base class depends on the
// type parameter.
template <class E>
class M128Test : public ::testing::Test {
public:
    using M = BasicM128<E>;
    // An array cannot be returned by value, so it is wrapped in a struct.
    struct Lanes {
        float f[4];
    };
    static Lanes Get(const M& m) {
        // store_ps needs a 16-byte aligned target, which a plain float array does not promise.
        alignas(16) float out[4];
        m.store_ps(out);
        return Lanes{{out[0], out[1], out[2], out[3]}};
    }
    // The arguments are in lane order: a goes to lane 0, the lowest address when stored.
    static M Of(float a, float b, float c, float d) {
        M m;
        m.setr_ps(a, b, c, d);
        return m;
    }
    // Gives the raw bits for cases where == is no help: 0.0f equals -0.0f, and a NaN does not
    // equal itself.
    static uint32_t Bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    // Compares exactly, with no tolerance. It cannot be used for lanes expected to be NaN, and it
    // does not see the sign of a zero.
    static void ExpectLanes(const M& m, float a, float b, float c, float d) {
        const Lanes l = Get(m);
        EXPECT_EQ(l.f[0], a);
        EXPECT_EQ(l.f[1], b);
        EXPECT_EQ(l.f[2], c);
        EXPECT_EQ(l.f[3], d);
    }
};

#if PXV_SIMD_HAVE_SSE2
using Engines = ::testing::Types<px::detail::M128Portable, px::detail::M128Sse2>;
#else
using Engines = ::testing::Types<px::detail::M128Portable>;
#endif
// Names the instantiations after the engine: .../Portable, .../Sse2.
struct EngineName {
    template <class T>
    static std::string GetName(int i) {
        // The index is the position in the Engines list, so the portable engine has to stay first
        // there for the names to be right.
        return i == 0 ? "Portable" : "Sse2";
    }
};
TYPED_TEST_SUITE(M128Test, Engines, EngineName);

TYPED_TEST(M128Test, SetsAndLoadsPlaceLanes) {
    using M = typename TestFixture::M;
    M m;
    // set_ps takes the highest lane first, so 1, 2, 3, 4 is stored as 4, 3, 2, 1; setr_ps takes
    // memory order.
    TestFixture::ExpectLanes(m.set_ps(1, 2, 3, 4), 4, 3, 2, 1);
    TestFixture::ExpectLanes(m.setr_ps(1, 2, 3, 4), 1, 2, 3, 4);
    TestFixture::ExpectLanes(m.set_ss(5), 5, 0, 0, 0);
    TestFixture::ExpectLanes(m.set1_ps(6), 6, 6, 6, 6);
    TestFixture::ExpectLanes(m.setzero_ps(), 0, 0, 0, 0);
    // Assigning a float fills all four lanes, while assigning a pointer, further down, loads four
    // floats.
    m = 2.5f;
    TestFixture::ExpectLanes(m, 2.5f, 2.5f, 2.5f, 2.5f);

    alignas(16) float src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TestFixture::ExpectLanes(m.load_ps(src), 1, 2, 3, 4);
    // src + 1 is 4 bytes past a 16-byte boundary, so the unaligned load is needed. The other
    // four-float loads start at src or src + 4, which are aligned.
    TestFixture::ExpectLanes(m.loadu_ps(src + 1), 2, 3, 4, 5);
    // Reads 5, 6, 7, 8 and reverses them.
    TestFixture::ExpectLanes(m.loadr_ps(src + 4), 8, 7, 6, 5);
    TestFixture::ExpectLanes(m.load1_ps(src + 2), 3, 3, 3, 3);
    TestFixture::ExpectLanes(m.load_ss(src + 3), 4, 0, 0, 0);
    m = static_cast<const float*>(src + 4);
    TestFixture::ExpectLanes(m, 5, 6, 7, 8);

    M a = TestFixture::Of(1, 2, 3, 4), b = TestFixture::Of(9, 8, 7, 6);
    // Lane 0 comes from the second argument, the other three from the first.
    TestFixture::ExpectLanes(m.move_ss(a, b), 9, 2, 3, 4);

    PxPacked128 raw = a;
    M c(raw);
    TestFixture::ExpectLanes(c, 1, 2, 3, 4);
    M d;
    d = raw;
    TestFixture::ExpectLanes(d, 1, 2, 3, 4);
}

TYPED_TEST(M128Test, StoresWriteLaneOrder) {
    using M = typename TestFixture::M;
    const M a = TestFixture::Of(1, 2, 3, 4);
    alignas(16) float out[8];
    // The marker value shows a write that strays outside the four floats of a store.
    for (float& f : out) f = -1;
    a.storer_ps(out + 1);  // unaligned, and not reversed
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[4], 4);
    EXPECT_EQ(out[5], -1);
    // Covers indexes 3 to 6 and leaves -1, 1, 2, 1, 2, 3, 4, -1 in the buffer. store1_ps then sets
    // the first four to lane 0, which is 1.
    a.storeu_ps(out + 3);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[6], 4);
    a.store1_ps(out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[4], 2);  // beyond the four written floats: left from storer/storeu
    // Cleared because it already holds 1; otherwise a store_ss that wrote nothing would pass.
    out[0] = 0;
    a.store_ss(out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    a.store_ps(out + 4);
    EXPECT_EQ(out[7], 4);
}

TYPED_TEST(M128Test, ArithmeticIsLaneWiseIeee) {
    using M = typename TestFixture::M;
    // The third lane is chosen for range: 1e30 times 1e30 exceeds the largest float, about 3.4e38,
    // and must give infinity. The expected values for 0.1f are written as float expressions so
    // that they carry the same rounding as the lanes.
    const M a = TestFixture::Of(1.5f, -2, 1e30f, 0.1f), b = TestFixture::Of(0.25f, 3, 1e30f, 3);
    TestFixture::ExpectLanes(a + b, 1.75f, 1, 2e30f, 0.1f + 3.0f);
    TestFixture::ExpectLanes(a - b, 1.25f, -5, 0, 0.1f - 3.0f);
    TestFixture::ExpectLanes(a * b, 0.375f, -6, std::numeric_limits<float>::infinity(), 0.1f * 3);
    TestFixture::ExpectLanes(a / b, 6, -2.0f / 3.0f, 1, 0.1f / 3);
    const M s = sqrtps(TestFixture::Of(4, 2, 0, -1));
    const typename TestFixture::Lanes l = TestFixture::Get(s);
    EXPECT_EQ(l.f[0], 2);
    EXPECT_EQ(l.f[1], std::sqrt(2.0f));
    EXPECT_EQ(l.f[2], 0);
    // The root of -1 is NaN, which no equality check can match.
    EXPECT_TRUE(std::isnan(l.f[3]));
}

TYPED_TEST(M128Test, ReciprocalsHaveTwelveBits) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> exponent(-30, 30);
    for (int i = 0; i < 4000; ++i) {
        // Spreads the inputs evenly over powers of two from 2^-30 to 2^30, with the sign changing
        // on each pass.
        const float x = std::exp2(exponent(rng)) * (i % 2 ? 1.0f : -1.0f);
        const float r = TestFixture::Get(rcpps(TestFixture::Of(x, x, x, x))).f[0];
        // An exact reciprocal would make r * x equal to 1, so the difference is the relative
        // error. The limit 1.5 / 4096 is about 0.00037. The result is an estimate and must not be
        // compared for equality.
        EXPECT_LE(std::fabs(r * x - 1.0f), 1.5f / 4096) << x;
        // The reciprocal root is defined here for positive inputs; negative ones give NaN, as
        // checked below.
        const float ax = std::fabs(x);
        const float q = TestFixture::Get(rsqrtps(TestFixture::Of(ax, ax, ax, ax))).f[2];
        EXPECT_LE(std::fabs(q * std::sqrt(ax) - 1.0f), 1.5f / 4096) << ax;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // A zero gives infinity with the zero's own sign, and infinity gives 0, without any refinement
    // step turning them into NaN.
    const typename TestFixture::Lanes r =
        TestFixture::Get(rcpps(TestFixture::Of(0, -0.0f, inf, 4)));
    EXPECT_EQ(r.f[0], inf);
    EXPECT_EQ(r.f[1], -inf);
    EXPECT_EQ(r.f[2], 0);
    const typename TestFixture::Lanes q = TestFixture::Get(rsqrtps(TestFixture::Of(0, -1, inf, 4)));
    EXPECT_EQ(q.f[0], inf);
    EXPECT_TRUE(std::isnan(q.f[1]));
    EXPECT_EQ(q.f[2], 0);
}

// minps/maxps give the second operand's lane wherever either is NaN or both are zeros.
TYPED_TEST(M128Test, MinMaxNanAndSignedZeroTakeSecondOperand) {
    using M = typename TestFixture::M;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b, mn, mx;
    };
    // The results match a < b ? a : b, and a > b ? a : b for the maximum. With (1, NaN) the
    // comparison is false, so b, the NaN, is taken; with (NaN, 1) it is false too, so the result
    // is 1. Swapping the operands therefore changes the answer.
    const Case cases[] = {
        {1, 2, 1, 2},
        {2, 1, 1, 2},
        {-3, -3, -3, -3},
        {nan, 1, 1, 1},
        {1, nan, nan, nan},
        {nan, nan, nan, nan},
        {0.0f, -0.0f, -0.0f, -0.0f},
        {-0.0f, 0.0f, 0.0f, 0.0f},
        {-1, 0.0f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        const M a = TestFixture::Of(c.a, c.a, c.a, c.a), b = TestFixture::Of(c.b, c.b, c.b, c.b);
        const float mn = TestFixture::Get(minps(a, b)).f[1];
        const float mx = TestFixture::Get(maxps(a, b)).f[3];
        // Compare bit patterns so that the sign of zero and NaN count.
        if (std::isnan(c.mn))
            EXPECT_TRUE(std::isnan(mn)) << c.a << " " << c.b;
        else
            EXPECT_EQ(TestFixture::Bits(mn), TestFixture::Bits(c.mn)) << c.a << " " << c.b;
        if (std::isnan(c.mx))
            EXPECT_TRUE(std::isnan(mx)) << c.a << " " << c.b;
        else
            EXPECT_EQ(TestFixture::Bits(mx), TestFixture::Bits(c.mx)) << c.a << " " << c.b;
    }
    // A NaN in the second operand is passed through with its payload.
    const float payload = std::nanf("0x123");
    const M p = TestFixture::Of(payload, 0, 0, 0);
    EXPECT_EQ(TestFixture::Bits(TestFixture::Get(minps(TestFixture::Of(5, 0, 0, 0), p)).f[0]),
              TestFixture::Bits(payload));
}

TEST(M128, ActiveTypeIsAligned) {
    // An array also checks the size: elements two and three are aligned only if the type's size is
    // a multiple of 16.
    Cm128 lanes[3];
    for (const Cm128& m : lanes) EXPECT_EQ(reinterpret_cast<uintptr_t>(&m) % 16, 0u);
    Cm128 a, b;
    a.setr_ps(1, 2, 3, 4);
    b.set1_ps(2);
    alignas(16) float out[4];
    // a * b - b is 0, 2, 4, 6. The maximum with 1, 2, 3, 4 takes lane 0 from a and lane 3 from the
    // product.
    maxps(a * b - b, a).store_ps(out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 6);
}

}  // namespace
