// Cm128: four packed 32-bit floats, lane 0 first in memory, kept on a 16-byte boundary, with
// members and free functions named after the processor intrinsics they stand for.
//
// The aligned loads and stores (load_ps, loadr_ps, store1_ps, store_ps, operator=(const float*))
// require a 16-byte aligned address; the u-forms and the single-lane forms do not. storer_ps
// writes the lanes in lane order, exactly like storeu_ps (not reversed).
//
// minps/maxps return, per lane, a < b ? a : b (a > b ? a : b): where either lane is NaN, or both
// are zeros of either sign, the lane of the second operand is the result. rcpps and rsqrtps are
// approximations with about 12 bits of precision on SSE2; the plain engine computes them exactly,
// which is within that bound.
//
// Like Cm64, the class runs on SSE2 on x86-64 and on plain lane loops elsewhere or when
// PXV_SIMD_PORTABLE is defined for the whole program.
#pragma once

#include <cmath>
#include <cstring>

#include "pxvision/data/PxM64.h"

namespace px {
namespace detail {

struct M128Portable {
    struct alignas(16) Reg {
        float f[4];
    };
    static Reg Make(float l0, float l1, float l2, float l3) { return Reg{{l0, l1, l2, l3}}; }
    static float Lane0(const Reg& r) { return r.f[0]; }
    static Reg FromRaw(const PxPacked128& raw) {
        Reg r;
        std::memcpy(r.f, &raw, 16);
        return r;
    }
    static PxPacked128 ToRaw(const Reg& r) {
        PxPacked128 raw;
        std::memcpy(&raw, r.f, 16);
        return raw;
    }
    static Reg load_ps(const float* p) { return Make(p[0], p[1], p[2], p[3]); }
    static Reg loadu_ps(const float* p) { return Make(p[0], p[1], p[2], p[3]); }
    static Reg loadr_ps(const float* p) { return Make(p[3], p[2], p[1], p[0]); }
    static Reg load1_ps(const float* p) { return Make(p[0], p[0], p[0], p[0]); }
    static Reg load_ss(const float* p) { return Make(p[0], 0.0f, 0.0f, 0.0f); }
    static void store_ps(float* p, const Reg& r) { std::memcpy(p, r.f, 16); }
    static void storeu_ps(float* p, const Reg& r) { std::memcpy(p, r.f, 16); }
    static void store1_ps(float* p, const Reg& r) { p[0] = p[1] = p[2] = p[3] = r.f[0]; }
    static void store_ss(float* p, const Reg& r) { p[0] = r.f[0]; }
    static Reg move_ss(const Reg& a, const Reg& b) { return Make(b.f[0], a.f[1], a.f[2], a.f[3]); }

    template <class F>
    static Reg Map(const Reg& a, const Reg& b, F f) {
        return Make(f(a.f[0], b.f[0]), f(a.f[1], b.f[1]), f(a.f[2], b.f[2]), f(a.f[3], b.f[3]));
    }
    template <class F>
    static Reg Map(const Reg& a, F f) {
        return Make(f(a.f[0]), f(a.f[1]), f(a.f[2]), f(a.f[3]));
    }
    static Reg add_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x + y; });
    }
    static Reg sub_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x - y; });
    }
    static Reg mul_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x * y; });
    }
    static Reg div_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x / y; });
    }
    static Reg sqrt_ps(const Reg& a) {
        return Map(a, [](float x) { return std::sqrt(x); });
    }
    static Reg rcp_ps(const Reg& a) {
        return Map(a, [](float x) { return 1.0f / x; });
    }
    static Reg rsqrt_ps(const Reg& a) {
        return Map(a, [](float x) { return 1.0f / std::sqrt(x); });
    }
    static Reg min_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x < y ? x : y; });
    }
    static Reg max_ps(const Reg& a, const Reg& b) {
        return Map(a, b, [](float x, float y) { return x > y ? x : y; });
    }
};

#if PXV_SIMD_HAVE_SSE2
struct M128Sse2 {
    typedef __m128 Reg;
    static Reg Make(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
    static float Lane0(const Reg& r) { return _mm_cvtss_f32(r); }
    static Reg FromRaw(const PxPacked128& raw) { return raw; }
    static PxPacked128 ToRaw(const Reg& r) { return r; }
    static Reg load_ps(const float* p) { return _mm_load_ps(p); }
    static Reg loadu_ps(const float* p) { return _mm_loadu_ps(p); }
    static Reg loadr_ps(const float* p) { return _mm_loadr_ps(p); }
    static Reg load1_ps(const float* p) { return _mm_load1_ps(p); }
    static Reg load_ss(const float* p) { return _mm_load_ss(p); }
    static void store_ps(float* p, const Reg& r) { _mm_store_ps(p, r); }
    static void storeu_ps(float* p, const Reg& r) { _mm_storeu_ps(p, r); }
    static void store1_ps(float* p, const Reg& r) { _mm_store1_ps(p, r); }
    static void store_ss(float* p, const Reg& r) { _mm_store_ss(p, r); }
    static Reg move_ss(const Reg& a, const Reg& b) { return _mm_move_ss(a, b); }
    static Reg add_ps(const Reg& a, const Reg& b) { return _mm_add_ps(a, b); }
    static Reg sub_ps(const Reg& a, const Reg& b) { return _mm_sub_ps(a, b); }
    static Reg mul_ps(const Reg& a, const Reg& b) { return _mm_mul_ps(a, b); }
    static Reg div_ps(const Reg& a, const Reg& b) { return _mm_div_ps(a, b); }
    static Reg sqrt_ps(const Reg& a) { return _mm_sqrt_ps(a); }
    static Reg rcp_ps(const Reg& a) { return _mm_rcp_ps(a); }
    static Reg rsqrt_ps(const Reg& a) { return _mm_rsqrt_ps(a); }
    static Reg min_ps(const Reg& a, const Reg& b) { return _mm_min_ps(a, b); }
    static Reg max_ps(const Reg& a, const Reg& b) { return _mm_max_ps(a, b); }
};
#endif

#if PXV_SIMD_USE_SSE2
typedef M128Sse2 M128Engine;
#else
typedef M128Portable M128Engine;
#endif

template <class Engine>
class alignas(16) BasicM128 {
public:
    typedef typename Engine::Reg Reg;

    // Leaves the value uninitialised.
    BasicM128() {}
    BasicM128(const PxPacked128& raw) : m_v(Engine::FromRaw(raw)) {}  // NOLINT: like the type
    ~BasicM128() {}

    BasicM128& operator=(const PxPacked128& raw) {
        m_v = Engine::FromRaw(raw);
        return *this;
    }
    // The float in all four lanes.
    BasicM128& operator=(const float& f) { return set1_ps(f); }
    // Four floats from 16-byte aligned memory.
    BasicM128& operator=(const float* p) { return load_ps(p); }

    BasicM128& setzero_ps() {
        m_v = Engine::Make(0.0f, 0.0f, 0.0f, 0.0f);
        return *this;
    }
    // Lane 0 = f, lanes 1-3 = 0.
    BasicM128& set_ss(const float& f) {
        m_v = Engine::Make(f, 0.0f, 0.0f, 0.0f);
        return *this;
    }
    BasicM128& set1_ps(const float& f) {
        m_v = Engine::Make(f, f, f, f);
        return *this;
    }
    // Lane 0 = d, ..., lane 3 = a.
    BasicM128& set_ps(const float& a, const float& b, const float& c, const float& d) {
        m_v = Engine::Make(d, c, b, a);
        return *this;
    }
    // Lane 0 = a, ..., lane 3 = d.
    BasicM128& setr_ps(const float& a, const float& b, const float& c, const float& d) {
        m_v = Engine::Make(a, b, c, d);
        return *this;
    }
    BasicM128& load_ss(const float* p) {
        m_v = Engine::load_ss(p);
        return *this;
    }
    BasicM128& load1_ps(const float* p) {
        m_v = Engine::load1_ps(p);
        return *this;
    }
    BasicM128& load_ps(const float* p) {
        m_v = Engine::load_ps(p);
        return *this;
    }
    BasicM128& loadu_ps(const float* p) {
        m_v = Engine::loadu_ps(p);
        return *this;
    }
    // Reversed: lane 0 = p[3], ..., lane 3 = p[0] (aligned source).
    BasicM128& loadr_ps(const float* p) {
        m_v = Engine::loadr_ps(p);
        return *this;
    }
    void store_ss(float* p) const { Engine::store_ss(p, m_v); }
    // Lane 0 into p[0..3] (aligned destination).
    void store1_ps(float* p) const { Engine::store1_ps(p, m_v); }
    void store_ps(float* p) const { Engine::store_ps(p, m_v); }
    void storeu_ps(float* p) const { Engine::storeu_ps(p, m_v); }
    // Lane order, unaligned: the same as storeu_ps.
    void storer_ps(float* p) const { Engine::storeu_ps(p, m_v); }
    // Lane 0 from b, lanes 1-3 from a.
    BasicM128& move_ss(const BasicM128& a, const BasicM128& b) {
        m_v = Engine::move_ss(a.m_v, b.m_v);
        return *this;
    }
    operator PxPacked128() const { return Engine::ToRaw(m_v); }  // NOLINT: like the type

    const Reg& Value() const { return m_v; }
    static BasicM128 FromReg(const Reg& r) {
        BasicM128 m;
        m.m_v = r;
        return m;
    }

private:
    Reg m_v;
};

template <class E>
BasicM128<E> operator+(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::add_ps(a.Value(), b.Value()));
}
template <class E>
BasicM128<E> operator-(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::sub_ps(a.Value(), b.Value()));
}
template <class E>
BasicM128<E> operator*(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::mul_ps(a.Value(), b.Value()));
}
template <class E>
BasicM128<E> operator/(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::div_ps(a.Value(), b.Value()));
}
template <class E>
BasicM128<E> sqrtps(const BasicM128<E>& a) {
    return BasicM128<E>::FromReg(E::sqrt_ps(a.Value()));
}
template <class E>
BasicM128<E> rcpps(const BasicM128<E>& a) {
    return BasicM128<E>::FromReg(E::rcp_ps(a.Value()));
}
template <class E>
BasicM128<E> rsqrtps(const BasicM128<E>& a) {
    return BasicM128<E>::FromReg(E::rsqrt_ps(a.Value()));
}
template <class E>
BasicM128<E> minps(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::min_ps(a.Value(), b.Value()));
}
template <class E>
BasicM128<E> maxps(const BasicM128<E>& a, const BasicM128<E>& b) {
    return BasicM128<E>::FromReg(E::max_ps(a.Value(), b.Value()));
}

}  // namespace detail
}  // namespace px

typedef px::detail::BasicM128<px::detail::M128Engine> Cm128;
using px::detail::maxps;
using px::detail::minps;
using px::detail::rcpps;
using px::detail::rsqrtps;
using px::detail::sqrtps;
static_assert(sizeof(Cm128) == 16 && alignof(Cm128) == 16, "Cm128 is four aligned floats");
