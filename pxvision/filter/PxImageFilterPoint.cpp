// CPxImageFilter's point operation BrightContrast, and StdDev / MaxDev, which do nothing.
//
// BrightContrast: gain g = (float)(contrast + 100) * 0.01f; each sample v (the grey byte or
// each of B, G, R) becomes (v - 128) * g + (brightness + 128) in single precision, truncated
// toward zero and limited to 0 .. 255. The result depends on v alone, so a table of the 256
// results computed by that formula gives the same bytes. A 4-byte pixel keeps S's fourth byte.
// Formats other than 8-bit grey and colour: nothing done, completion mark, result 1.
// In place: each pixel reads only itself, so the one pass gives the sequential result.
// Threads: rows on the worker pool when S and D are different images.
#include <algorithm>
#include <cstdint>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/image/PxDispatch.h"

namespace {

// The results of the 256 byte values.
void brightContrastTable(int brightness, int contrast, uint8_t* table) {
    // 64-bit sums so that parameters near the 32-bit limits do not overflow before the
    // conversion to float.
    const float gain = static_cast<float>(int64_t(contrast) + 100) * 0.01f;
    const float offset = static_cast<float>(int64_t(brightness) + 128);
    for (int v = 0; v < 256; ++v) {
        const float out = static_cast<float>(v - 128) * gain + offset;
        // Limiting before the conversion keeps it defined; truncation toward zero of a value
        // in (-1, 0) gives 0 either way.
        table[v] =
            out >= 255.0f ? uint8_t(255) : (out > 0.0f ? static_cast<uint8_t>(out) : uint8_t(0));
    }
}

}  // namespace

int CPxImageFilter::BrightContrast(int brightness, int contrast) {
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) return 0;
    CPxImage& src = *m_pSrcImage;
    const int32_t mark = m_rectAOI.Height();
    const PXT_IDataFormat format = src.GetDataFormat();
    if (format != PXDF_8U && format != PXDF_8U_C3 && format != PXDF_8U_C4)
        return px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne);
    if (!CheckDstFits()) return 0;
    CPxImage& dst = *m_pDstImage;
    uint8_t table[256];
    brightContrastTable(brightness, contrast, table);
    return px::DispatchImage<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, [&](auto tag) {
        constexpr int C = decltype(tag)::kChannels;
        const int dstBytes = dst.GetByteCount();
        return px::detail::FilterRows(src, dst, GetAOISpans(), mark, [&](int y, int x0, int x1) {
            const uint8_t* s = src.GetLineData(y);
            uint8_t* d = dst.GetLineData(y);
            constexpr int kBlock = 256;
            uint8_t res[kBlock * C];
            for (int a = x0; a < x1; a += kBlock) {
                const int count = std::min(kBlock, x1 - a);
                for (int i = 0; i < count * C; ++i) {
                    const uint8_t v = s[ptrdiff_t(a) * C + i];
                    res[i] = (C == 4 && i % 4 == 3) ? v : table[v];
                }
                px::detail::WritePixels<uint8_t, C>(res, count, d + ptrdiff_t(a) * dstBytes,
                                                    dstBytes);
            }
        });
    });
}

int CPxImageFilter::StdDev(int) {
    return 0;
}

int CPxImageFilter::MaxDev(int) {
    return 0;
}
