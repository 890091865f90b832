// Cm64: one 64-bit packed integer value (eight 8-bit, four 16-bit or two 32-bit lanes) with
// lane-wise members named after the processor intrinsics they stand for.
//
// Lanes are numbered from the least significant end: byte lane 0 is bits 0-7, word lane 0 is
// bits 0-15, double-word lane 0 is bits 0-31. The free operators work on the four 16-bit lanes
// (unsigned saturating "-", low half of "*", logical shifts where counts above 15 give 0) except
// the bitwise ones, which work on all 64 bits. There is deliberately no "+".
//
// The typical use is one 32-bit pixel of four 8-bit channels: assign the pixel (each byte goes
// zero-extended into one word lane), compute with 16-bit headroom, convert back to a 32-bit value
// (each word packed to a byte with unsigned saturation).
//
// Two lane engines implement the arithmetic: SSE2 on x86-64 (the value sits in the low half of
// an XMM register for one instruction) and plain lane loops elsewhere. Both give identical lane
// results. Defining PXV_SIMD_PORTABLE for a whole program forces the plain engine; the class
// template px::detail::BasicM64 lets tests run either engine side by side.
#pragma once

#include <cstdint>
#include <cstring>

#include "pxvision/platform/PxTypes.h"

#if defined(__x86_64__) || defined(_M_X64)
#define PXV_SIMD_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define PXV_SIMD_HAVE_SSE2 0
#endif

#if PXV_SIMD_HAVE_SSE2 && !defined(PXV_SIMD_PORTABLE)
#define PXV_SIMD_USE_SSE2 1
#else
#define PXV_SIMD_USE_SSE2 0
#endif

// The raw packed types of the interface: the processor's own on x86-64, a plain 8-byte (and a
// 16-byte aligned, four-float) record elsewhere.
#if PXV_SIMD_HAVE_SSE2
typedef __m64 PxPacked64;
typedef __m128 PxPacked128;
#else
struct PxPacked64 {
    uint64_t u64;
};
struct alignas(16) PxPacked128 {
    float f32[4];
};
#endif

namespace px {
namespace detail {

// Plain lane loops over a 64-bit value.
struct M64Portable {
    static uint16_t Word(uint64_t v, int i) { return uint16_t(v >> (16 * i)); }
    static int16_t SWord(uint64_t v, int i) { return int16_t(Word(v, i)); }
    static int32_t SDword(uint64_t v, int i) { return int32_t(uint32_t(v >> (32 * i))); }
    static uint8_t Byte(uint64_t v, int i) { return uint8_t(v >> (8 * i)); }
    static uint64_t Lane(uint64_t x, int bits, int i) { return x << (bits * i); }

    static uint8_t SatS8(int v) { return uint8_t(int8_t(v < -128 ? -128 : v > 127 ? 127 : v)); }
    static uint8_t SatU8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
    static uint16_t SatS16(int32_t v) {
        return uint16_t(int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
    }

    static uint64_t packs_pi16(uint64_t a, uint64_t b) {
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) {
            r |= Lane(SatS8(SWord(a, i)), 8, i);
            r |= Lane(SatS8(SWord(b, i)), 8, i + 4);
        }
        return r;
    }
    static uint64_t packs_pi32(uint64_t a, uint64_t b) {
        uint64_t r = 0;
        for (int i = 0; i < 2; ++i) {
            r |= Lane(SatS16(SDword(a, i)), 16, i);
            r |= Lane(SatS16(SDword(b, i)), 16, i + 2);
        }
        return r;
    }
    static uint64_t packs_pu16(uint64_t a, uint64_t b) {
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) {
            r |= Lane(SatU8(SWord(a, i)), 8, i);
            r |= Lane(SatU8(SWord(b, i)), 8, i + 4);
        }
        return r;
    }
    // Interleaves lanes first..first+n/2-1 of a and b, lanes of `bits` bits.
    static uint64_t Interleave(uint64_t a, uint64_t b, int bits, int first) {
        const uint64_t mask = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
        const int pairs = 32 / bits;
        uint64_t r = 0;
        for (int i = 0; i < pairs; ++i) {
            r |= Lane((a >> (bits * (first + i))) & mask, bits, 2 * i);
            r |= Lane((b >> (bits * (first + i))) & mask, bits, 2 * i + 1);
        }
        return r;
    }
    static uint64_t unpacklo_pi8(uint64_t a, uint64_t b) { return Interleave(a, b, 8, 0); }
    static uint64_t unpackhi_pi8(uint64_t a, uint64_t b) { return Interleave(a, b, 8, 4); }
    static uint64_t unpacklo_pi16(uint64_t a, uint64_t b) { return Interleave(a, b, 16, 0); }
    static uint64_t unpackhi_pi16(uint64_t a, uint64_t b) { return Interleave(a, b, 16, 2); }
    static uint64_t unpacklo_pi32(uint64_t a, uint64_t b) { return Interleave(a, b, 32, 0); }
    static uint64_t unpackhi_pi32(uint64_t a, uint64_t b) { return Interleave(a, b, 32, 1); }

    static uint64_t subs_pu16(uint64_t a, uint64_t b) {
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = int(Word(a, i)) - int(Word(b, i));
            r |= Lane(uint16_t(d < 0 ? 0 : d), 16, i);
        }
        return r;
    }
    static uint64_t mullo_pi16(uint64_t a, uint64_t b) {
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) r |= Lane(uint16_t(uint32_t(Word(a, i)) * Word(b, i)), 16, i);
        return r;
    }
    // The count is read as unsigned: negative counts are huge and give 0 like counts above 15.
    static uint64_t sll_pi16(uint64_t a, int count) {
        const unsigned n = unsigned(count);
        if (n > 15) return 0;
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) r |= Lane(uint16_t(Word(a, i) << n), 16, i);
        return r;
    }
    static uint64_t srl_pi16(uint64_t a, int count) {
        const unsigned n = unsigned(count);
        if (n > 15) return 0;
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) r |= Lane(uint16_t(Word(a, i) >> n), 16, i);
        return r;
    }
    // Byte i of the 32-bit value into word lane i, zero-extended.
    static uint64_t SpreadBytes(uint32_t v) {
        uint64_t r = 0;
        for (int i = 0; i < 4; ++i) r |= Lane(uint8_t(v >> (8 * i)), 16, i);
        return r;
    }
    // Word lane i into byte i with the saturation of packs_pu16 (words read as signed).
    static uint32_t GatherWords(uint64_t v) {
        uint32_t r = 0;
        for (int i = 0; i < 4; ++i) r |= uint32_t(SatU8(SWord(v, i))) << (8 * i);
        return r;
    }
};

#if PXV_SIMD_HAVE_SSE2
// SSE2: the 64-bit value travels in the low half of an XMM register.
struct M64Sse2 {
    static __m128i In(uint64_t v) { return _mm_cvtsi64_si128(static_cast<long long>(v)); }
    static uint64_t Out(__m128i x) { return static_cast<uint64_t>(_mm_cvtsi128_si64(x)); }
    static __m128i Pair(uint64_t a, uint64_t b) { return _mm_unpacklo_epi64(In(a), In(b)); }
    static uint64_t High(__m128i x) { return Out(_mm_srli_si128(x, 8)); }

    static uint64_t packs_pi16(uint64_t a, uint64_t b) {
        const __m128i p = Pair(a, b);
        return Out(_mm_packs_epi16(p, p));
    }
    static uint64_t packs_pi32(uint64_t a, uint64_t b) {
        const __m128i p = Pair(a, b);
        return Out(_mm_packs_epi32(p, p));
    }
    static uint64_t packs_pu16(uint64_t a, uint64_t b) {
        const __m128i p = Pair(a, b);
        return Out(_mm_packus_epi16(p, p));
    }
    static uint64_t unpacklo_pi8(uint64_t a, uint64_t b) {
        return Out(_mm_unpacklo_epi8(In(a), In(b)));
    }
    static uint64_t unpackhi_pi8(uint64_t a, uint64_t b) {
        return High(_mm_unpacklo_epi8(In(a), In(b)));
    }
    static uint64_t unpacklo_pi16(uint64_t a, uint64_t b) {
        return Out(_mm_unpacklo_epi16(In(a), In(b)));
    }
    static uint64_t unpackhi_pi16(uint64_t a, uint64_t b) {
        return High(_mm_unpacklo_epi16(In(a), In(b)));
    }
    static uint64_t unpacklo_pi32(uint64_t a, uint64_t b) {
        return Out(_mm_unpacklo_epi32(In(a), In(b)));
    }
    static uint64_t unpackhi_pi32(uint64_t a, uint64_t b) {
        return High(_mm_unpacklo_epi32(In(a), In(b)));
    }
    static uint64_t subs_pu16(uint64_t a, uint64_t b) { return Out(_mm_subs_epu16(In(a), In(b))); }
    static uint64_t mullo_pi16(uint64_t a, uint64_t b) {
        return Out(_mm_mullo_epi16(In(a), In(b)));
    }
    // The shift count register holds the count zero-extended to 64 bits, so a negative int is a
    // count above 15 and gives 0, as in the plain engine.
    static uint64_t sll_pi16(uint64_t a, int count) {
        return Out(_mm_sll_epi16(In(a), _mm_cvtsi32_si128(count)));
    }
    static uint64_t srl_pi16(uint64_t a, int count) {
        return Out(_mm_srl_epi16(In(a), _mm_cvtsi32_si128(count)));
    }
    static uint64_t SpreadBytes(uint32_t v) {
        return Out(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128()));
    }
    static uint32_t GatherWords(uint64_t v) {
        const __m128i x = In(v);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(x, x)));
    }
};
#endif

#if PXV_SIMD_USE_SSE2
typedef M64Sse2 M64Engine;
#else
typedef M64Portable M64Engine;
#endif

template <class Engine>
class BasicM64 {
public:
    // Leaves the value uninitialised.
    BasicM64() {}
    // Stores the value, then clears the packed-integer state (see empty()).
    BasicM64(const PxPacked64& raw) {  // NOLINT: implicit like the processor type
        std::memcpy(&m_v, &raw, 8);
        empty();
    }
    ~BasicM64() {}

    // Clears the processor's packed-integer (MMX) state so that x87 floating-point code may run
    // again. The engines here never use that state; the call matters to callers who mix in their
    // own MMX code through the raw type.
    static void empty() {
#if PXV_SIMD_HAVE_SSE2
        _mm_empty();
#endif
    }

    BasicM64& setzero_si64() {
        m_v = 0;
        return *this;
    }
    // set_*: the first argument is the highest lane. setr_*: the first argument is lane 0.
    BasicM64& set_pi32(int i1, int i0) {
        return setr_pi32(i0, i1);
    }
    BasicM64& set_pi16(short s3, short s2, short s1, short s0) {
        return setr_pi16(s0, s1, s2, s3);
    }
    BasicM64& set_pi8(char b7, char b6, char b5, char b4, char b3, char b2, char b1, char b0) {
        return setr_pi8(b0, b1, b2, b3, b4, b5, b6, b7);
    }
    BasicM64& setr_pi32(int i0, int i1) {
        m_v = uint64_t(uint32_t(i0)) | uint64_t(uint32_t(i1)) << 32;
        return *this;
    }
    BasicM64& setr_pi16(short s0, short s1, short s2, short s3) {
        m_v = uint64_t(uint16_t(s0)) | uint64_t(uint16_t(s1)) << 16 | uint64_t(uint16_t(s2)) << 32 |
              uint64_t(uint16_t(s3)) << 48;
        return *this;
    }
    BasicM64& setr_pi8(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7) {
        const char b[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
        m_v = 0;
        for (int i = 0; i < 8; ++i) m_v |= uint64_t(uint8_t(b[i])) << (8 * i);
        return *this;
    }
    BasicM64& set1_pi32(int i) {
        return setr_pi32(i, i);
    }
    BasicM64& set1_pi16(short s) {
        return setr_pi16(s, s, s, s);
    }
    BasicM64& set1_pi8(char b) {
        return setr_pi8(b, b, b, b, b, b, b, b);
    }
    BasicM64& Set1(short s) {
        return set1_pi16(s);
    }
    // Low 32 bits = i, high 32 bits = 0.
    BasicM64& cvtsi32_si64(int i) {
        m_v = uint32_t(i);
        return *this;
    }
    // The low 32 bits.
    int cvtsi64_si32() const {
        return int(uint32_t(m_v));
    }

    // Signed saturation of the words of a (lanes 0-3) and b (lanes 4-7) to bytes.
    BasicM64& packs_pi16(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::packs_pi16(a.m_v, b.m_v);
        return *this;
    }
    // Signed saturation of the double words of a (lanes 0-1) and b (lanes 2-3) to words.
    BasicM64& packs_pi32(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::packs_pi32(a.m_v, b.m_v);
        return *this;
    }
    // Signed words of a then b to unsigned bytes saturated to 0..255.
    BasicM64& packs_pu16(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::packs_pu16(a.m_v, b.m_v);
        return *this;
    }
    // Interleave the low (high) halves of a and b: a0, b0, a1, b1, ...
    BasicM64& unpacklo_pi8(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpacklo_pi8(a.m_v, b.m_v);
        return *this;
    }
    BasicM64& unpackhi_pi8(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpackhi_pi8(a.m_v, b.m_v);
        return *this;
    }
    BasicM64& unpacklo_pi16(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpacklo_pi16(a.m_v, b.m_v);
        return *this;
    }
    BasicM64& unpackhi_pi16(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpackhi_pi16(a.m_v, b.m_v);
        return *this;
    }
    BasicM64& unpacklo_pi32(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpacklo_pi32(a.m_v, b.m_v);
        return *this;
    }
    BasicM64& unpackhi_pi32(const BasicM64& a, const BasicM64& b) {
        m_v = Engine::unpackhi_pi32(a.m_v, b.m_v);
        return *this;
    }

    BasicM64& operator=(const PxPacked64& raw) {
        std::memcpy(&m_v, &raw, 8);
        return *this;
    }
    // The four bytes of a 32-bit value into the four word lanes, zero-extended (byte 0 into
    // word 0).
    BasicM64& operator=(const DWORD& v) {
        return Set(v);
    }
    BasicM64& Set(const DWORD& v) {
        m_v = Engine::SpreadBytes(v);
        return *this;
    }
    operator PxPacked64() const {  // NOLINT: implicit like the processor type
        PxPacked64 r;
        std::memcpy(&r, &m_v, 8);
        return r;
    }
    // The four word lanes packed to bytes with the saturation of packs_pu16 (a word is read as
    // signed: above 255 gives 255, 0x8000 and above give 0), word 0 into byte 0.
    operator DWORD() const {
        return Engine::GatherWords(m_v);
    }  // NOLINT
    void Get(DWORD& v) const {
        v = Engine::GatherWords(m_v);
    }
    operator ULONGLONG() const {
        return m_v;
    }  // NOLINT

    // The 64 bits, for the free operators and for code that wants them by name.
    uint64_t Bits() const {
        return m_v;
    }
    static BasicM64 FromBits(uint64_t v) {
        BasicM64 r;
        r.m_v = v;
        return r;
    }

private:
    uint64_t m_v;
};

// Unsigned saturating subtraction per word: 0 where the right lane is larger.
template <class E>
BasicM64<E> operator-(const BasicM64<E>& a, const BasicM64<E>& b) {
    return BasicM64<E>::FromBits(E::subs_pu16(a.Bits(), b.Bits()));
}
// Low 16 bits of the per-word product.
template <class E>
BasicM64<E> operator*(const BasicM64<E>& a, const BasicM64<E>& b) {
    return BasicM64<E>::FromBits(E::mullo_pi16(a.Bits(), b.Bits()));
}
// Logical shifts of every word; counts above 15 (and negative counts) give 0.
template <class E>
BasicM64<E> operator<<(const BasicM64<E>& a, int count) {
    return BasicM64<E>::FromBits(E::sll_pi16(a.Bits(), count));
}
template <class E>
BasicM64<E> operator>>(const BasicM64<E>& a, int count) {
    return BasicM64<E>::FromBits(E::srl_pi16(a.Bits(), count));
}
template <class E>
BasicM64<E> operator&(const BasicM64<E>& a, const BasicM64<E>& b) {
    return BasicM64<E>::FromBits(a.Bits() & b.Bits());
}
template <class E>
BasicM64<E> operator|(const BasicM64<E>& a, const BasicM64<E>& b) {
    return BasicM64<E>::FromBits(a.Bits() | b.Bits());
}
template <class E>
BasicM64<E> operator^(const BasicM64<E>& a, const BasicM64<E>& b) {
    return BasicM64<E>::FromBits(a.Bits() ^ b.Bits());
}

}  // namespace detail
}  // namespace px

typedef px::detail::BasicM64<px::detail::M64Engine> Cm64;
static_assert(sizeof(Cm64) == 8, "Cm64 is one 64-bit value");
