// The convolution's integer arithmetic and its AVX2 row kernel for 8-bit grey images into 8-bit
// grey images (library-internal, namespace px::detail). The AVX2 kernel forms the sums of 16
// pixels at once in 16-bit lanes, which is exact when 255 times the kernel's absolute weight sum
// fits 16 bits (every 3 x 3 and 5 x 5 built-in kernel does), and divides exactly by a shift
// (positive powers of two) or in single precision (|sum| + |divisor| below 2^24, so the
// truncated float quotient is the integer quotient). It gives the same bytes as the baseline.
#pragma once

#include <cstdint>

#include "pxvision/filter/PxFilterRows.h"

namespace px {
namespace detail {

// The two integer arithmetics of the convolution.
enum class MaskArith {
    kSquare,   // v = |s / divisor + offset| (|s + offset| without divisor)
    kGeneric,  // v = |s| / divisor + offset (|s| + offset without divisor)
};

template <MaskArith A>
inline int64_t FinishMaskInt(int64_t s, int divisor, int offset) {
    if constexpr (A == MaskArith::kSquare) {
        int64_t v = divisor != 0 ? s / divisor : s;
        v += offset;
        return v < 0 ? -v : v;
    } else {
        int64_t v = s < 0 ? -s : s;
        if (divisor != 0) v /= divisor;
        return v + offset;
    }
}

struct Mask8Params {
    MaskArith arith;
    int divisor;
    int offset;
};

// True when the AVX2 row kernel computes this kernel exactly (and the processor has AVX2).
bool Mask8Avx2Fits(const ConvKernel& k, const Mask8Params& p);
// D row y := the convolution of S over the span [x0, x1) (border columns clamped), 8-bit grey
// into 8-bit grey, S and D different images. Only after Mask8Avx2Fits.
void Mask8RowAvx2(const CPxImage& src, CPxImage& dst, int y, int x0, int x1, const ConvKernel& k,
                  const Mask8Params& p);

}  // namespace detail
}  // namespace px
