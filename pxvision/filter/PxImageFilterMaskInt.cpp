// CPxImageFilter::MaskInt: convolution rescaled to the destination's full range.
//
// Two passes over the area: the first forms v = |sum| per channel (the rectangular Mask's sum,
// clamped neighbours) into the 32-bit channel work images and finds the largest v over all
// channels, M; the second writes v * 255 / M (1-byte samples) or v * 65535 / M (2-byte samples)
// with 64-bit products, v itself into 4-byte samples, 0 everywhere when M is 0. The largest v
// is found per row and then over the rows, so it does not depend on how rows are shared out.
// The first pass writes only the work images, so S and D may be one image. The row total and
// the stop request are left as the dispatcher set them; the completion mark is written once,
// after the second pass (a stop during the first pass ends the second at once).
#include "pxvision/filter/PxFilterRows.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxDispatch.h"

namespace {

using px::detail::ConvKernel;

constexpr int kRefused = -0x7fffffff;

// Pass 1 for C-channel T samples: channel image c := min(|sum|, 2^32 - 1); rowMax[y] := the
// largest value of row y.
template <int C, class T>
bool sumsIntoChannels(CPxImage& src, const px::AOISpans& spans, const ConvKernel& k, int channels,
                      CPxDWImage* chImages, std::vector<uint32_t>& rowMax, px::RowOrder order) {
    using Acc = int64_t;
    const int width = src.Width();
    return px::ForEachSpanRow(
        src.GetImageInfo(), spans,
        [&](int y, int x0, int x1) {
            const T* const* rows = px::detail::KernelRows<T>(src, y, k);
            Acc* acc = px::detail::SumBuffer<Acc>(px::detail::kSumBlock);
            uint32_t best = rowMax[y];
            for (int a = x0; a < x1; a += px::detail::kSumBlock) {
                const int b = std::min(x1, a + px::detail::kSumBlock);
                for (int ch = 0; ch < channels; ++ch) {
                    px::detail::SumSpan<C>(rows, k, ch, a, b, width, acc);
                    auto* out = reinterpret_cast<uint32_t*>(chImages[ch].GetLineData(y));
                    for (int x = a; x < b; ++x) {
                        const uint64_t v = static_cast<uint64_t>(std::llabs(acc[x - a]));
                        out[x] = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
                        best = std::max(best, out[x]);
                    }
                }
            }
            rowMax[y] = best;
        },
        order, px::kRowsOnly);
}

// One channel value v of the largest M into a D sample.
template <class DT>
inline void storeScaled(DT* p, uint32_t v, uint32_t m) {
    if constexpr (std::is_floating_point_v<DT>) {
        *p = static_cast<DT>(v);
    } else if constexpr (sizeof(DT) == 1 || sizeof(DT) == 2) {
        const uint64_t full = std::numeric_limits<DT>::max();
        *p = m == 0 ? DT(0) : static_cast<DT>(uint64_t(v) * full / m);
    } else if constexpr (sizeof(DT) == 4) {
        *p = static_cast<DT>(v);
    }
}

template <int C, class T, class DT>
int maskInt(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark,
            const ConvKernel& k, int channels, CPxDWImage* chImages) {
    if (!px::detail::SumsFit<int64_t>(k, std::numeric_limits<T>::max())) return kRefused;
    std::vector<uint32_t> rowMax(static_cast<size_t>(src.Height()), 0);
    sumsIntoChannels<C, T>(src, spans, k, channels, chImages, rowMax,
                           px::RowOrderFor(&src, &dst));
    const uint32_t m = *std::max_element(rowMax.begin(), rowMax.end());
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        DT* d = px::RowPtr<DT>(dst, y);
        for (int ch = 0; ch < channels; ++ch) {
            const auto* v = reinterpret_cast<const uint32_t*>(chImages[ch].GetLineData(y));
            for (int x = x0; x < x1; ++x) storeScaled(d + static_cast<ptrdiff_t>(x) * C + ch, v[x], m);
        }
    });
}

using IntegerSources = px::Formats<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4, PXDF_16U, PXDF_16U_C3,
                                   PXDF_16U_C4, PXDF_32>;

}  // namespace

int CPxImageFilter::MaskInt(int* kernel, int width, int height, int /*divisor*/, int /*offset*/) {
    ConvKernel k;
    if (!CheckDstFits() || !px::detail::PrepareKernel(kernel, width, height, k)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    if (src.GetChannelCount() != dst.GetChannelCount()) return 0;
    const int channels = std::min(src.GetChannelCount(), 3);
    const px::AOISpans& spans = GetAOISpans();
    const int32_t mark = m_rectAOI.Height();
    const int r = px::DispatchImage2<IntegerSources, px::Formats<>>(
        src, dst, kRefused, [&](auto st, auto dt) {
            constexpr int C = decltype(st)::kChannels;
            if constexpr (C != decltype(dt)::kChannels) {
                return kRefused;
            } else {
                if (!CreateChImage(channels)) return kRefused;
                return maskInt<C, typename decltype(st)::Sample, typename decltype(dt)::Sample>(
                    src, dst, spans, mark, k, channels, m_pChImage.get());
            }
        });
    return r == kRefused ? 0 : r;
}
