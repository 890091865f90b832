// CPxImageFilter's convolutions: Mask (by operation, square kernel, rectangular kernel) and
// MaskInt.
//
// Algorithm: a direct sum over the kernel's taps for every pixel; no separable or transform
// shortcut, since most of the kernels are not separable and the integer results must be exact.
// The sums of a block of a row are formed tap by tap over the block (a vectorisable loop),
// then turned into results by the operation's arithmetic and written by D's own format. Integer
// sums are exact: 32-bit accumulators where the kernel's absolute weight sum times the largest
// sample fits, else 64-bit ones; a kernel that could overflow even those is refused. 8-bit grey
// images take an AVX2 kernel where the processor has it (PxImageFilterMaskAvx2.cpp, same bytes).
//
// Border: neighbours outside the image are clamped to the nearest edge pixel, by a border
// version of the sum for the few columns whose window leaves the image.
// In place (SetSingleImage): rows in order and pixels one at a time, so later pixels see the
// results already written. Threads: rows on the worker pool otherwise; same bytes either way.
#include <memory>

#include "pxvision/filter/PxFilterRows.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/filter/PxImageFilterMask8.h"
#include "pxvision/image/PxDispatch.h"

namespace {

using px::detail::ConvKernel;

constexpr int kRefused = -0x7fffffff;

using Arith = px::detail::MaskArith;

// s / divisor when divisor != 0, then |s + offset|, in double precision.
inline double finishReal(double s, int divisor, int offset) {
    if (divisor != 0) s /= divisor;
    return std::fabs(s + offset);
}

// Convolves channels 0 .. channels-1 of S (C channels of T) into the same channels of D (DC
// channels of DT) over the area: write(d, sum) stores one result. afterBlock(y, a, b) runs after
// the channels of a block are written (the colour path's fourth byte).
template <int C, class T, int DC, class DT, class Acc, class Write, class AfterBlock>
int convolve(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
             const ConvKernel& k, int channels, Write write, AfterBlock afterBlock) {
    const int width = src.Width();
    // In place one pixel at a time, so that each sum reads the results already written.
    const int block = &src == &dst ? 1 : px::detail::kSumBlock;
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        const T* const* rows = px::detail::KernelRows<T>(src, y, k);
        DT* d = px::RowPtr<DT>(dst, y);
        Acc* acc = px::detail::SumBuffer<Acc>(px::detail::kSumBlock);
        for (int a = x0; a < x1; a += block) {
            const int b = std::min(x1, a + block);
            for (int ch = 0; ch < channels; ++ch) {
                px::detail::SumSpan<C>(rows, k, ch, a, b, width, acc);
                for (int x = a; x < b; ++x) write(d + static_cast<ptrdiff_t>(x) * DC + ch, acc[x - a]);
            }
            afterBlock(y, a, b);
        }
    });
}

template <int C, class T, int DC, class DT, class Acc, class Write>
int convolve(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
             const ConvKernel& k, int channels, Write write) {
    return convolve<C, T, DC, DT, Acc>(src, dst, spans, mark, k, channels, write,
                                       [](int, int, int) {});
}

// The largest sample of an unsigned integer type.
template <class T>
constexpr uint64_t maxSample() {
    return std::numeric_limits<T>::max();
}

// Integer convolution of C-channel T samples into DT with arithmetic A, choosing the exact
// accumulator; kRefused when no accumulator is exact. 8-bit grey into 8-bit grey, not in place,
// takes the AVX2 row kernel where it is exact and the processor has it.
template <Arith A, int C, class T, int DC, class DT>
int convolveInt(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
                const ConvKernel& k, int channels, int divisor, int offset) {
    auto write = [divisor, offset](DT* p, auto s) {
        px::detail::StoreInt(p, px::detail::FinishMaskInt<A>(static_cast<int64_t>(s), divisor, offset));
    };
    if constexpr (C == 1 && DC == 1 && std::is_same_v<T, uint8_t> && std::is_same_v<DT, uint8_t>) {
        const px::detail::Mask8Params p{A, divisor, offset};
        if (&src != &dst && px::detail::Mask8Avx2Fits(k, p))
            return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
                px::detail::Mask8RowAvx2(src, dst, y, x0, x1, k, p);
            });
    }
    if (sizeof(T) < 4 && px::detail::SumsFit<int32_t>(k, maxSample<T>()))
        return convolve<C, T, DC, DT, int32_t>(src, dst, spans, mark, k, channels, write);
    if (px::detail::SumsFit<int64_t>(k, maxSample<T>()))
        return convolve<C, T, DC, DT, int64_t>(src, dst, spans, mark, k, channels, write);
    return kRefused;
}

// Floating-point convolution of a one-channel float S into a one-channel D.
template <class DT>
int convolveReal(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
                 const ConvKernel& k, int divisor, int offset) {
    auto write = [divisor, offset](DT* p, double s) {
        px::detail::StoreReal(p, finishReal(s, divisor, offset));
    };
    return convolve<1, float, 1, DT, double>(src, dst, spans, mark, k, 1, write);
}

using GreyTargets = px::Formats<PXDF_8U, PXDF_16U, PXDF_32, PXDF_32F, PXDF_64F>;
using ColourBytes = px::Formats<PXDF_8U_C3, PXDF_8U_C4>;
using IntegerSources = px::Formats<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4, PXDF_16U, PXDF_16U_C3,
                                   PXDF_16U_C4, PXDF_32>;

// The float path shared by both Mask overloads: kRefused unless S is 32-bit float grey and D
// one of the grey targets.
int maskReal(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
             const ConvKernel& k, int divisor, int offset) {
    return px::DispatchImage2<px::Formats<PXDF_32F>, GreyTargets>(
        src, dst, kRefused, [&](auto, auto dt) {
            using DT = typename decltype(dt)::Sample;
            return convolveReal<DT>(src, dst, spans, mark, k, divisor, offset);
        });
}

// maskReal with the outcome of the square overload's float path: a D of another format is not
// written, the mark is set and the result is 1.
int maskRealOrMark(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
                   const ConvKernel& k, int divisor, int offset) {
    const int r = maskReal(src, dst, spans, mark, k, divisor, offset);
    return r == kRefused ? px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne) : r;
}

// The colour path of the square Mask: bytes 0, 1, 2 with the square arithmetic, limited to
// 255; a 4-byte D's fourth byte gets S's fourth byte, or 0 from a 3-byte S.
int maskColour(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
               const ConvKernel& k, int divisor, int offset) {
    return px::DispatchImage2<ColourBytes, ColourBytes>(src, dst, kRefused, [&](auto st, auto dt) {
        constexpr int C = decltype(st)::kChannels, DC = decltype(dt)::kChannels;
        auto fourth = [&](int y, int a, int b) {
            if constexpr (DC == 4) {
                const uint8_t* s = src.GetLineData(y);
                uint8_t* d = dst.GetLineData(y);
                for (int x = a; x < b; ++x) d[x * 4 + 3] = C == 4 ? s[x * 4 + 3] : 0;
            }
        };
        auto write = [divisor, offset](uint8_t* p, auto s) {
            px::detail::StoreInt(p, px::detail::FinishMaskInt<Arith::kSquare>(s, divisor, offset));
        };
        if (px::detail::SumsFit<int32_t>(k, 255))
            return convolve<C, uint8_t, DC, uint8_t, int32_t>(src, dst, spans, mark, k, 3, write,
                                                             fourth);
        if (px::detail::SumsFit<int64_t>(k, 255))
            return convolve<C, uint8_t, DC, uint8_t, int64_t>(src, dst, spans, mark, k, 3, write,
                                                             fourth);
        return kRefused;
    });
}

// kRefused -> 0: the result of a path that found no exact way or no accepted format.
int orZero(int r) {
    return r == kRefused ? 0 : r;
}

}  // namespace

int CPxImageFilter::Mask(PXT_ImageProcessor op) {
    int* kernel = nullptr;
    int divisor = 0, offset = 0, width = 0, height = 0, owned = 0;
    if (!CPxConvolutionMask::GetMask(op, kernel, divisor, offset, width, height, owned, m_nFirst,
                                     m_nSecond))
        return 0;
    std::unique_ptr<int[]> generated(owned ? kernel : nullptr);
    return Mask(kernel, width, height, divisor, offset);
}

int CPxImageFilter::Mask(int* kernel, int size, int divisor, int offset) {
    ConvKernel k;
    if (!CheckDstFits() || !px::detail::PrepareKernel(kernel, size, size, k)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const px::AOISpans& spans = GetAOISpans();
    const int32_t mark = m_rectAOI.Height();
    switch (src.GetDataFormat()) {
        case PXDF_8U: {
            if (!px::detail::SumsFit<int64_t>(k, 255)) return 0;
            // D of another format is not written: nothing to do but the mark.
            const int r = px::DispatchImage<PXDF_8U, PXDF_16U, PXDF_32, PXDF_32F, PXDF_64F>(
                dst, kRefused, [&](auto dt) {
                    using DT = typename decltype(dt)::Sample;
                    return convolveInt<Arith::kSquare, 1, uint8_t, 1, DT>(src, dst, spans, mark, k,
                                                                         1, divisor, offset);
                });
            return r == kRefused ? px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne)
                                 : r;
        }
        case PXDF_8U_C3:
        case PXDF_8U_C4: return orZero(maskColour(src, dst, spans, mark, k, divisor, offset));
        case PXDF_32F: return maskRealOrMark(src, dst, spans, mark, k, divisor, offset);
        default: return px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne);
    }
}

int CPxImageFilter::Mask(int* kernel, int width, int height, int divisor, int offset) {
    ConvKernel k;
    if (!CheckDstFits() || !px::detail::PrepareKernel(kernel, width, height, k)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    if (src.GetChannelCount() != dst.GetChannelCount()) return 0;
    const px::AOISpans& spans = GetAOISpans();
    const int32_t mark = m_rectAOI.Height();
    if (src.GetDataFormat() == PXDF_32F)
        return maskRealOrMark(src, dst, spans, mark, k, divisor, offset);
    const int channels = std::min(src.GetChannelCount(), 3);
    return orZero(px::DispatchImage2<IntegerSources, px::Formats<>>(
        src, dst, kRefused, [&](auto st, auto dt) {
            constexpr int C = decltype(st)::kChannels, DC = decltype(dt)::kChannels;
            using T = typename decltype(st)::Sample;
            using DT = typename decltype(dt)::Sample;
            if constexpr (C != DC) {
                return kRefused;
            } else {
                return convolveInt<Arith::kGeneric, C, T, DC, DT>(src, dst, spans, mark, k,
                                                                  channels, divisor, offset);
            }
        }));
}
