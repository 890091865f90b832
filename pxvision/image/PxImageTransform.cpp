// CPxImageTransform: channel split, bilinear resampling per channel, merge.
#include "pxvision/image/PxImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "pxvision/frame/PxTimeCounter.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/platform/PxMessageBox.h"

namespace {

// Bilinear resampling of one channel of sample type T, interpolated in arithmetic type A (see
// the header for the arithmetic). The column positions are the same in every row, so their
// indices and fractions are computed once. The interpolation along a source row (upper, lower)
// depends only on that row and the output column, so it is done once per source row into a
// row buffer, reused by consecutive output rows that read the same rows; the blend between the
// two buffers is then a plain loop the compiler vectorises. Every value is the one the formula
// gives pixel by pixel.
template <class T, class A>
void resampleBilinear(unsigned char** dstRows, unsigned char** srcRows, CSize size, CRect r) {
    const int w = size.cx, h = size.cy;
    const float stepX = float(r.right - r.left) / float(w);
    const float stepY = float(r.bottom - r.top) / float(h);
    std::vector<int> x0s(static_cast<size_t>(w)), x1s(static_cast<size_t>(w));
    std::vector<A> fxs(static_cast<size_t>(w));
    float x = float(r.left);
    for (int i = 0; i < w; ++i, x += stepX) {
        // The accumulated position can only drift past the last column by rounding.
        const int x0 = std::min(static_cast<int>(x), r.right - 1);
        x0s[size_t(i)] = x0;
        x1s[size_t(i)] = std::min(x0 + 1, r.right - 1);
        fxs[size_t(i)] = A(float(x - std::floor(x)));
    }
    // Two row buffers and the source rows they hold (-1: none).
    std::vector<A> bufA(static_cast<size_t>(w)), bufB(static_cast<size_t>(w));
    A* const rowBuf[2] = {bufA.data(), bufB.data()};
    int rowOf[2] = {-1, -1};
    auto fill = [&](int slot, int sy) {
        rowOf[slot] = sy;
        A* out = rowBuf[slot];
        const T* s = reinterpret_cast<const T*>(srcRows[sy]);
        for (int i = 0; i < w; ++i) {
            const int a = x0s[size_t(i)], b = x1s[size_t(i)];
            if constexpr (std::is_integral_v<T>) {
                // The difference is taken in integers before it is scaled.
                using D = std::conditional_t<(sizeof(T) < 4), int, int64_t>;
                out[i] = A(D(s[b]) - D(s[a])) * fxs[size_t(i)] + A(s[a]);
            } else {
                out[i] = (A(s[b]) - A(s[a])) * fxs[size_t(i)] + A(s[a]);
            }
        }
    };
    auto slotOf = [&](int sy) { return rowOf[0] == sy ? 0 : (rowOf[1] == sy ? 1 : -1); };
    float y = float(r.top);
    for (int j = 0; j < h; ++j, y += stepY) {
        const int y0 = std::min(static_cast<int>(y), r.bottom - 1);
        const int y1 = std::min(y0 + 1, r.bottom - 1);
        const A fy = A(float(y - std::floor(y)));
        // Fill only the rows not held yet, never over the other row this output row needs.
        int s0 = slotOf(y0);
        int s1 = y1 == y0 ? -2 : slotOf(y1);
        if (s0 < 0) {
            s0 = s1 == 0 ? 1 : 0;
            fill(s0, y0);
        }
        if (s1 == -2) {
            s1 = s0;
        } else if (s1 < 0) {
            s1 = 1 - s0;
            fill(s1, y1);
        }
        const A* upper = rowBuf[s0];
        const A* lower = rowBuf[s1];
        T* d = reinterpret_cast<T*>(dstRows[j]);
        for (int i = 0; i < w; ++i) {
            const A v = upper[i] + fy * (lower[i] - upper[i]);
            if constexpr (std::is_integral_v<T>) {
                // A convex combination stays in range; the limits only guard the conversion.
                const A top = A(std::numeric_limits<T>::max());
                d[i] = v <= A(0) ? T(0) : (v >= top ? std::numeric_limits<T>::max() : T(v));
            } else {
                d[i] = T(v);
            }
        }
    }
}

enum class SampleKind { None, U8, U16, U32, F32, F64 };

SampleKind sampleKindOf(const CPxImage& image) {
    switch (image.GetDataFormat()) {
        case PXDF_8U:
        case PXDF_8U_C3:
        case PXDF_8U_C4:
            return SampleKind::U8;
        case PXDF_16U:
        case PXDF_16U_C3:
        case PXDF_16U_C4:
            return SampleKind::U16;
        case PXDF_32:
            return image.GetByteCount() == 4 ? SampleKind::U32 : SampleKind::None;
        case PXDF_32F:
        case PXDF_32F_C3:
        case PXDF_32F_C4:
            return SampleKind::F32;
        case PXDF_64F:
            return SampleKind::F64;
        default:
            return SampleKind::None;
    }
}

}  // namespace

CPxImageTransform::CPxImageTransform()
    : m_pSrcImage(nullptr),
      m_pDstImage(nullptr),
      m_nMarginX(0),
      m_nMarginY(0),
      m_nChannel(0),
      m_nChannelByte(0) {}

CPxImageTransform::~CPxImageTransform() {
    CleanChannel();
}

void CPxImageTransform::SetImage(CPxImage* image) {
    m_pSrcImage = image;
    m_nMarginX = m_nMarginY = 0;
    if (image) {
        m_WorkImage.Create(static_cast<const CPxImage&>(*image));
    } else {
        m_WorkImage.Destroy();
    }
}

void CPxImageTransform::SetDstImage(CPxImage* image) {
    m_pDstImage = image ? image : m_pSrcImage;
}

void CPxImageTransform::InitChannel() {
    CleanChannel();
    m_nChannel = m_WorkImage.GetChannelCount();
    m_nChannelByte = m_WorkImage.GetChannelByte();
    CPxImageUtil::SplitChannel(m_SrcChannels, m_WorkImage);
    if (m_pDstImage) CPxImageUtil::SplitChannel(m_DstChannels, *m_pDstImage);
}

int CPxImageTransform::ChannelToImage(CPxImage* image, CPtrArray* list) {
    if (!image || !list || list->GetSize() == 0) return 0;
    return CPxImageUtil::MergeChannel(*image, *list);
}

void CPxImageTransform::CleanChannel() {
    CPxImageUtil::RemoveChannel(m_SrcChannels);
    CPxImageUtil::RemoveChannel(m_DstChannels);
}

int CPxImageTransform::_Resize8(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint8_t, float>(dst, src, size, rect);
    return 1;
}

int CPxImageTransform::_Resize16(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint16_t, float>(dst, src, size, rect);
    return 1;
}

int CPxImageTransform::_Resize32(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint32_t, double>(dst, src, size, rect);
    return 1;
}

int CPxImageTransform::_Resize32f(unsigned char** dst, unsigned char** src, CSize size,
                                  CRect rect) {
    resampleBilinear<float, float>(dst, src, size, rect);
    return 1;
}

int CPxImageTransform::Resize(CSize size, CRect rect, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    const CPxImage& work = m_WorkImage;
    if (rect.top == rect.bottom) {
        rect = CRect(m_nMarginX, m_nMarginY, work.Width() - m_nMarginX, work.Height() - m_nMarginY);
    }
    if (rect.Height() <= 0 || rect.Width() <= 0 || rect.left < 0 || rect.top < 0 ||
        rect.right > work.Width() || rect.bottom > work.Height()) {
        return 0;
    }
    if (size.cx <= 0 || size.cy <= 0) return 0;
    const SampleKind kind = sampleKindOf(work);
    if (kind == SampleKind::None) return 0;

    SetDstImage(target);
    CPxImage& dst = *m_pDstImage;
    const PXT_ColorModel model = work.GetColorModel();
    dst.Create(model, size.cx, size.cy, 1);
    if (!dst.CheckCreated()) return 0;

    CPxTimeCounter counter;
    counter.Begin();
    // A one-channel image is its own channel: its rows are resampled in place of the split
    // copies (the same bytes), which saves two copies of the image.
    const bool single = work.GetChannelCount() == 1;
    if (single) {
        CleanChannel();
        m_nChannel = 1;
        m_nChannelByte = work.GetChannelByte();
    } else {
        InitChannel();
    }
    for (int i = 0; i < m_nChannel; ++i) {
        unsigned char** d = single ? dst.Get2DData() : GetDstChannel(i)->Get2DData();
        unsigned char** s = single ? m_WorkImage.Get2DData() : GetSrcChannel(i)->Get2DData();
        switch (kind) {
            case SampleKind::U8:
                _Resize8(d, s, size, rect);
                break;
            case SampleKind::U16:
                _Resize16(d, s, size, rect);
                break;
            case SampleKind::U32:
                _Resize32(d, s, size, rect);
                break;
            case SampleKind::F32:
                _Resize32f(d, s, size, rect);
                break;
            case SampleKind::F64:
                resampleBilinear<double, double>(d, s, size, rect);
                break;
            case SampleKind::None:
                break;
        }
    }
    const double seconds = counter.End();
    char text[64];
    std::snprintf(text, sizeof text, "Resize : %f", seconds);
    AfxMessageBox(text);

    if (!single) ChannelToImage(&dst, &m_DstChannels);
    CleanChannel();
    if (dst.GetColorModel() != model) {
        // The merge names the model by its bit count alone (three 8-bit channels are RGB);
        // give the result the source's model back. The byte layout is the same.
        const CPxImage merged(dst);
        dst.Create(model, size.cx, size.cy, static_cast<const void*>(nullptr));
        const size_t row = std::min<size_t>(merged.GetDataWidthBytes(), dst.GetDataWidthBytes());
        for (int y = 0; y < dst.Height(); ++y) {
            std::memcpy(dst.GetLineData(y), merged.GetLineData(y), row);
        }
    }
    return 1;
}

int CPxImageTransform::Resize(double factor, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated() || !(factor > 0.0)) return 0;
    const double w = factor * m_WorkImage.Width(), h = factor * m_WorkImage.Height();
    if (w >= 2147483647.0 || h >= 2147483647.0) return 0;
    return Resize(CSize(static_cast<int>(w), static_cast<int>(h)), CRect(0, 0, 0, 0), target);
}

int CPxImageTransform::Rotate(int degrees, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    SetDstImage(target);
    CPxImageUtil util(&m_WorkImage);
    return util.Rotate(*m_pDstImage, degrees);
}

int CPxImageTransform::Invert(CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    const PXT_ColorModel model = m_WorkImage.GetColorModel();
    if (model != PXCM_GRAY8 && model != PXCM_RGB24 && model != PXCM_RGBA32) return 0;
    SetDstImage(target);
    CPxImage& dst = *m_pDstImage;
    dst.Create(static_cast<const CPxImage&>(m_WorkImage));
    if (model == PXCM_GRAY8) {
        CPxImageUtil util(&m_WorkImage);
        return util.Invert(dst);
    }
    CPxImageUtil util(&dst);  // colour: the bound image is inverted in place
    return util.Invert(dst);
}
