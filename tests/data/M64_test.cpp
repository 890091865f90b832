// Cm64 lane rules, run on both lane engines (SSE2 where the machine has it, plain loops always).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pxvision/data/PxM64.h"

namespace {

using px::detail::BasicM64;

// Every typed test runs once per engine with the same literals. Results are compared as one 64-bit
// number, in which lane 0 is the lowest part and so stands at the right end of the hex text.
template <class E>
class M64Test : public ::testing::Test {
public:
    using M = BasicM64<E>;
    // w0 goes to the lowest 16 bits. The parameters are unsigned so that bit patterns such as
    // 0x8000 can be written directly; the casts only fit them to setr_pi16.
    static M Words(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3) {
        M m;
        m.setr_pi16(short(w0), short(w1), short(w2), short(w3));
        return m;
    }
    static uint16_t Word(const M& m, int i) { return uint16_t(m.Bits() >> (16 * i)); }
};

#if PXV_SIMD_HAVE_SSE2
using Engines = ::testing::Types<px::detail::M64Portable, px::detail::M64Sse2>;
#else
using Engines = ::testing::Types<px::detail::M64Portable>;
#endif
// Names the instantiations after the engine: .../Portable, .../Sse2.
struct EngineName {
    template <class T>
    static std::string GetName(int i) {
        return i == 0 ? "Portable" : "Sse2";
    }
};
TYPED_TEST_SUITE(M64Test, Engines, EngineName);

TYPED_TEST(M64Test, PixelBridgeScalesWithSaturation) {
    using M = typename TestFixture::M;
    M px;
    // Each byte of the pixel is widened to a 16-bit word, the lowest byte into the lowest word.
    px = DWORD(0x11223344);  // bytes 68, 51, 34, 17
    EXPECT_EQ(px.Bits(), 0x0011002200330044ull);
    M two, four;
    two.set1_pi16(2);
    four.set1_pi16(4);
    M doubled = px * two;
    EXPECT_EQ(DWORD(doubled), 0x22446688u);  // 136, 102, 68, 34
    // 136 * 4 = 544 does not fit a byte but does fit the word, so nothing is lost yet. Clamping to
    // 255 happens only when the words are turned back into a DWORD, by Get or by the conversion.
    M scaled = doubled * four;
    EXPECT_EQ(scaled.Bits(), 0x0088011001980220ull);  // 544, 408, 272, 136
    DWORD back = 0;
    scaled.Get(back);
    EXPECT_EQ(back, 0x88FFFFFFu);  // 255, 255, 255, 136
    EXPECT_EQ(DWORD(scaled), back);

    // The pack reads words as signed: 0x8000 and above saturate to 0, not 255.
    EXPECT_EQ(DWORD(TestFixture::Words(0x8000, 0xFFFF, 0x7FFF, 256)), 0xFFFF0000u);
    M spread;
    // Bytes of 0xFF widen to 0x00FF and not to 0xFFFF, so they count as 255 and not as -1.
    spread.Set(0xFF00FF01u);
    EXPECT_EQ(spread.Bits(), 0x00FF000000FF0001ull);
}

TYPED_TEST(M64Test, SetOrdersLanes) {
    using M = typename TestFixture::M;
    M a, b;
    // The set forms take the highest lane first and the setr forms the lowest, so reversed
    // arguments give the same bits.
    EXPECT_EQ(a.set_pi16(4, 3, 2, 1).Bits(), 0x0004000300020001ull);
    EXPECT_EQ(b.setr_pi16(1, 2, 3, 4).Bits(), 0x0004000300020001ull);
    EXPECT_EQ(a.set_pi32(-1, 2).Bits(), 0xFFFFFFFF00000002ull);
    EXPECT_EQ(b.setr_pi32(2, -1).Bits(), 0xFFFFFFFF00000002ull);
    EXPECT_EQ(a.set_pi8(8, 7, 6, 5, 4, 3, 2, char(-1)).Bits(), 0x08070605040302FFull);
    EXPECT_EQ(b.setr_pi8(char(-1), 2, 3, 4, 5, 6, 7, 8).Bits(), 0x08070605040302FFull);
    EXPECT_EQ(a.set1_pi32(-2).Bits(), 0xFFFFFFFEFFFFFFFEull);
    EXPECT_EQ(a.set1_pi16(-2).Bits(), 0xFFFEFFFEFFFEFFFEull);
    EXPECT_EQ(a.Set1(7).Bits(), 0x0007000700070007ull);
    EXPECT_EQ(a.set1_pi8(char(0x81)).Bits(), 0x8181818181818181ull);
    // The upper half is cleared, not filled with the sign: -1 gives 0x00000000FFFFFFFF.
    EXPECT_EQ(a.cvtsi32_si64(-1).Bits(), 0x00000000FFFFFFFFull);
    EXPECT_EQ(b.set_pi32(5, -7).cvtsi64_si32(), -7);
    EXPECT_EQ(a.setzero_si64().Bits(), 0u);
}

TYPED_TEST(M64Test, PacksSaturate) {
    using M = typename TestFixture::M;
    // Words are clamped to signed bytes, those of the first operand in the low half: -200 becomes
    // -128 (0x80) and 300 becomes 127 (0x7F), while -1 stays -1 (0xFF).
    M a = TestFixture::Words(uint16_t(-200), uint16_t(-128), 127, 300);
    M b = TestFixture::Words(0, 1, uint16_t(-1), 32767);
    M r;
    EXPECT_EQ(r.packs_pi16(a, b).Bits(), 0x7FFF01007F7F8080ull);
    M c, d;
    // The same clamping from 32 to 16 bits: -40000 becomes -32768 (0x8000) and 40000 becomes 32767
    // (0x7FFF).
    c.setr_pi32(-40000, 40000);
    d.setr_pi32(5, -5);
    EXPECT_EQ(r.packs_pi32(c, d).Bits(), 0xFFFB00057FFF8000ull);
    // Here the input is read as signed but the output is unsigned: -1 and 0x8000 become 0, while
    // 256 and 0x7FFF become 255.
    M e = TestFixture::Words(uint16_t(-1), 0, 255, 256);
    M f = TestFixture::Words(0x7FFF, 0x8000, 128, 1);
    EXPECT_EQ(r.packs_pu16(e, f).Bits(), 0x018000FFFFFF0000ull);
}

TYPED_TEST(M64Test, UnpacksInterleave) {
    using M = typename TestFixture::M;
    M a, b, r;
    // The first hex digit tells the operand, 1 for a and 2 for b, and the second the byte's
    // position. In 0x2313221221112010, read from the right, a0 comes first, then b0, a1, b1. The
    // lo forms use the low four bytes of each operand, the hi forms the high four.
    a.setr_pi8(0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17);
    b.setr_pi8(0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27);
    EXPECT_EQ(r.unpacklo_pi8(a, b).Bits(), 0x2313221221112010ull);
    EXPECT_EQ(r.unpackhi_pi8(a, b).Bits(), 0x2717261625152414ull);
    EXPECT_EQ(r.unpacklo_pi16(a, b).Bits(), 0x2322131221201110ull);
    EXPECT_EQ(r.unpackhi_pi16(a, b).Bits(), 0x2726171625241514ull);
    EXPECT_EQ(r.unpacklo_pi32(a, b).Bits(), 0x2322212013121110ull);
    EXPECT_EQ(r.unpackhi_pi32(a, b).Bits(), 0x2726252417161514ull);
}

TYPED_TEST(M64Test, WordOperators) {
    using M = typename TestFixture::M;
    M five, seven;
    five.set1_pi16(5);
    seven.set1_pi16(7);
    // Subtraction stops at 0 instead of wrapping: 5 - 7 gives 0.
    EXPECT_EQ((five - seven).Bits(), 0u);
    EXPECT_EQ((seven - five).Bits(), 0x0002000200020002ull);
    // The words count as unsigned here. 0xFFFF - 1 gives 0xFFFE, and 0x8000 - 0x8001 is 32768 -
    // 32769, which stops at 0.
    EXPECT_EQ(
        (TestFixture::Words(0xFFFF, 0, 1, 0x8000) - TestFixture::Words(1, 1, 0, 0x8001)).Bits(),
        0x000000010000FFFEull);
    // Low 16 bits of the product: 300 * 300 = 90000 = 0x15F90, 0x8000 * 2 wraps to 0.
    EXPECT_EQ(
        (TestFixture::Words(300, 0x8000, 0xFFFF, 3) * TestFixture::Words(300, 2, 0xFFFF, 5)).Bits(),
        0x000F000100005F90ull);

    M one;
    one.set1_pi16(1);
    // The top bit is set in two words to show that the right shift fills with zeros: 0x8001 >> 4
    // is 0x0800, not 0xF800. Bits also must not cross into the next word, so 0x8001 << 4 is
    // 0x0010.
    const M mixed = TestFixture::Words(0x8001, 0x00F0, 0xFFFF, 0x1234);
    struct Shift {
        int count;
        uint64_t left, right;
    };
    // Counts of 16 or more and negative counts clear every word. Plain C++ shifts do not promise
    // this, since a negative count is undefined there, so an engine has to handle these counts
    // itself.
    const Shift shifts[] = {
        {0, 0x1234FFFF00F08001ull, 0x1234FFFF00F08001ull},
        {4, 0x2340FFF00F000010ull, 0x01230FFF000F0800ull},
        {15, 0x0000800000008000ull, 0x0000000100000001ull},
        {16, 0, 0},
        {100, 0, 0},
        {-1, 0, 0},
    };
    for (const Shift& s : shifts) {
        EXPECT_EQ((mixed << s.count).Bits(), s.left) << "count " << s.count;
        EXPECT_EQ((mixed >> s.count).Bits(), s.right) << "count " << s.count;
    }
    EXPECT_EQ((one << 16).Bits(), 0u);

    const M x = M::FromBits(0xF0F0F0F0FFFF0000ull), y = M::FromBits(0x0FF00FF0F0F0F0F0ull);
    EXPECT_EQ((x & y).Bits(), 0x00F000F0F0F00000ull);
    EXPECT_EQ((x | y).Bits(), 0xFFF0FFF0FFFFF0F0ull);
    EXPECT_EQ((x ^ y).Bits(), 0xFF00FF000F0FF0F0ull);
}

TYPED_TEST(M64Test, RawValueRoundTrip) {
    using M = typename TestFixture::M;
    // The value goes out to the raw type and back in, once by construction and once by assignment,
    // and must stay the same in all 64 bits.
    M a = M::FromBits(0x0123456789ABCDEFull);
    PxPacked64 raw = a;
    M b(raw);
    EXPECT_EQ(ULONGLONG(b), 0x0123456789ABCDEFull);
    M c;
    c = raw;
    EXPECT_EQ(c.Bits(), a.Bits());
    M d = c;
    EXPECT_EQ(d.Bits(), a.Bits());
    M::empty();
}

// The interface type itself: a pixel darkened by a quarter with 16-bit headroom.
TEST(M64, ActiveTypeBridgesPixels) {
    Cm64 px, three;
    px = DWORD(0x80FF4010u);
    three.Set1(3);
    // The byte 0xFF becomes 255 * 3 = 765, which needs more than 8 bits, then 765 >> 2 = 191
    // (0xBF). Multiplying first keeps the precision that shifting first would drop.
    const Cm64 darker = (px * three) >> 2;
    EXPECT_EQ(DWORD(darker), 0x60BF300Cu);
    Cm64 sum;
    sum.set1_pi16(200);
    // The third word joins 55 and 200, 0x37 | 0xC8 = 0xFF, because the two share no bits. In the
    // lowest word 16 - 200 stops at 0 and 200 & 16 is 0.
    EXPECT_EQ(DWORD((px - sum) | (sum & px)), 0x80FF4000u);  // (0, 0, 55, 0) | (0, 64, 200, 128)
    const ULONGLONG bits = darker;
    EXPECT_EQ(bits, 0x006000BF0030000Cull);
    Cm64::empty();
}

#if PXV_SIMD_HAVE_SSE2
// The two engines agree lane for lane on random values, including the extremes of each lane.
TEST(M64Engines, AgreeOnRandomValues) {
    using P = px::detail::M64Portable;
    using S = px::detail::M64Sse2;
    // A fixed seed makes a mismatch appear again at the same values on the next run.
    std::mt19937_64 rng(20261223);
    // Random words rarely hit the limits where clamping starts, so the extremes of signed and
    // unsigned lanes are listed by hand.
    const uint64_t special[] = {0,
                                ~0ull,
                                0x8000800080008000ull,
                                0x7FFF7FFF7FFF7FFFull,
                                0x00FF00FF00FF00FFull,
                                0x0100010001000100ull,
                                0x8000000080000000ull,
                                0x7FFFFFFF7FFFFFFFull};
    std::vector<uint64_t> values(std::begin(special), std::end(special));
    for (int i = 0; i < 2000; ++i) values.push_back(rng());
    for (size_t i = 0; i < values.size(); ++i) {
        // There are 2008 values, and 7 shares no factor with 2008, so b runs through every value
        // once. No value meets itself, and the first pair is values 0 and 3.
        const uint64_t a = values[i], b = values[(i * 7 + 3) % values.size()];
        ASSERT_EQ(P::packs_pi16(a, b), S::packs_pi16(a, b));
        ASSERT_EQ(P::packs_pi32(a, b), S::packs_pi32(a, b));
        ASSERT_EQ(P::packs_pu16(a, b), S::packs_pu16(a, b));
        ASSERT_EQ(P::unpacklo_pi8(a, b), S::unpacklo_pi8(a, b));
        ASSERT_EQ(P::unpackhi_pi8(a, b), S::unpackhi_pi8(a, b));
        ASSERT_EQ(P::unpacklo_pi16(a, b), S::unpacklo_pi16(a, b));
        ASSERT_EQ(P::unpackhi_pi16(a, b), S::unpackhi_pi16(a, b));
        ASSERT_EQ(P::unpacklo_pi32(a, b), S::unpacklo_pi32(a, b));
        ASSERT_EQ(P::unpackhi_pi32(a, b), S::unpackhi_pi32(a, b));
        ASSERT_EQ(P::subs_pu16(a, b), S::subs_pu16(a, b));
        ASSERT_EQ(P::mullo_pi16(a, b), S::mullo_pi16(a, b));
        ASSERT_EQ(P::GatherWords(a), S::GatherWords(a));
        ASSERT_EQ(P::SpreadBytes(uint32_t(a)), S::SpreadBytes(uint32_t(a)));
        // Gives counts from -10 to 29, so negative, normal and too large ones all occur. The cast
        // to int comes before the subtraction, which would otherwise wrap in unsigned arithmetic.
        const int count = int(b % 40) - 10;
        ASSERT_EQ(P::sll_pi16(a, count), S::sll_pi16(a, count)) << count;
        ASSERT_EQ(P::srl_pi16(a, count), S::srl_pi16(a, count)) << count;
    }
}
#endif

}  // namespace
