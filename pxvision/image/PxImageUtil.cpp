// CPxImageUtil: binding, block copies and layout, channels, model change, inversion, border
// erasing, extended copies and per-channel histograms. Rotation and resizing live in
// PxImageUtilRotate.cpp and PxImageUtilResize.cpp.
#include "pxvision/image/PxImageUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxImageUtilDetail.h"

using px::detail::CopyBlockClipped;
using px::detail::ZeroRowPadding;

// Works on whole pixel rows of an image: copying blocks, splitting pixels into channel images and
// merging them back, changing the colour model, inverting, painting the border, adding margins and
// building histograms. The static methods take their images as arguments, while the others use the
// bound image, whose pointer is never freed here, and return 0 when none is bound. Lists carry
// untyped pointers that the caller must release with the matching Remove method, because clearing
// a list does not delete its elements. GetHistogram ties these together: it splits the bound
// image, counts the channels and may convert to grey as well.
CPxImageUtil::CPxImageUtil() : m_pImage(nullptr), m_nBKColor(px::kDefaultBackgroundColor) {}

CPxImageUtil::CPxImageUtil(CPxImage* image)
    : m_pImage(image), m_nBKColor(px::kDefaultBackgroundColor) {}

CPxImageUtil::~CPxImageUtil() = default;

// ---------------------------------------------------------------------------------------------
// Copies and layout

int CPxImageUtil::CopyImage(CPxImage& target, const CPxImage& origin, const CRect& rect) {
    if (!target.CheckCreated() || !origin.CheckCreated()) return 0;
    // Equal models are required here, whereas the overload with a point compares only the pixel
    // size. The rectangle addresses the same place in both images.
    if (target.GetColorModel() != origin.GetColorModel()) return 0;
    // The extents are widened before subtracting, since right - left of a rectangle with extreme
    // coordinates can exceed the int range. What the clipping leaves out is not reported: the
    // result is 1 even if little or nothing was copied.
    CopyBlockClipped(target, rect.left, rect.top, origin, rect.left, rect.top,
                     (long long)rect.right - rect.left, (long long)rect.bottom - rect.top,
                     size_t(origin.GetByteCount()));
    return 1;
}

int CPxImageUtil::CopyImage(CPxImage& target, const CPxImage& origin, CPoint point, CRect rect) {
    if (!target.CheckCreated() || !origin.CheckCreated()) return 0;
    // Bytes are moved unconverted, so equal pixel sizes are enough. Two different models of four
    // bytes per pixel pass this test, and the target then reads the copied bytes under its own
    // model.
    if (target.GetByteCount() != origin.GetByteCount()) return 0;
    // The top left corner of rect lands on point; the block size comes from rect alone.
    CopyBlockClipped(target, point.x, point.y, origin, rect.left, rect.top,
                     (long long)rect.right - rect.left, (long long)rect.bottom - rect.top,
                     size_t(origin.GetByteCount()));
    return 1;
}

int CPxImageUtil::Arrange(CPxImage& target, const CPxImage& origin, CSize size, CPoint targetPt,
                          CPoint originPt) {
    // Source and target must be different objects, because re-creating the target would destroy
    // the pixels still to be copied.
    if (!origin.CheckCreated() || &target == &origin) return 0;
    target.Create(origin.GetColorModel(), size.cx, size.cy, 1);
    // A target that ends up without pixels after Create counts as success with nothing to copy.
    if (!target.CheckCreated()) return 1;
    // The block as large as fits in both: the clipping of CopyBlockClipped does the rest.
    const long long rows = std::min<long long>((long long)origin.Height() - originPt.y,
                                               (long long)size.cy - targetPt.y);
    // With an origin 10 wide, originPt.x = 2, a target 6 wide and targetPt.x = 1, this gives
    // min(8, 5) = 5 columns. A negative offset makes the count larger than the image, which the
    // clipping then cuts down. The 64-bit arithmetic keeps such differences from overflowing.
    const long long cols = std::min<long long>((long long)origin.Width() - originPt.x,
                                               (long long)size.cx - targetPt.x);
    // An offset at or beyond the far edge gives a count of zero or less; the target then keeps the
    // state Create gave it and the call still returns 1.
    if (rows > 0 && cols > 0) {
        CopyBlockClipped(target, targetPt.x, targetPt.y, origin, originPt.x, originPt.y, cols, rows,
                         size_t(origin.GetByteCount()));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Channels

namespace {

// Every channel in one pass over the whole image's rows (each interleaved row read or written
// once instead of once per channel): chRows[c] is the row table of channel image c, a pixel
// is C channels of CB bytes. With both sizes fixed the compiler unrolls and vectorises the
// loops; a one-channel image is a row copy.
template <bool ToChannel, size_t CB, int C>
void moveAllFixed(BYTE* const* const* chRows, BYTE* const* wholeRows, int w, int h) {
    for (int y = 0; y < h; ++y) {
        BYTE* px = wholeRows[y];
        if constexpr (C == 1) {
            if constexpr (ToChannel) {
                std::memcpy(chRows[0][y], px, size_t(w) * CB);
            } else {
                std::memcpy(px, chRows[0][y], size_t(w) * CB);
            }
            continue;
        }
        BYTE* ch[C];
        for (int c = 0; c < C; ++c) ch[c] = chRows[c][y];
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < C; ++c) {
                BYTE* one = ch[c] + size_t(x) * CB;
                BYTE* mixed = px + (size_t(x) * C + size_t(c)) * CB;
                if constexpr (ToChannel) {
                    std::memcpy(one, mixed, CB);
                } else {
                    std::memcpy(mixed, one, CB);
                }
            }
        }
    }
}

// The channels of `whole` (the interleaved image, pixels of `channels` equal channels) to or
// from the channel images' rows: by the whole image's format tag where its channels are these
// channels; other layouts (the packed 24- and 48-bit integers as one channel, two 8-bit
// channels merged into a 16-bit pixel) with the sizes taken at run time.
template <bool ToChannel>
void moveAll(BYTE* const* const* chRows, const CPxImage& whole, int channels) {
    BYTE* const* rows = const_cast<BYTE* const*>(whole.Get2DData());
    const int w = whole.Width(), h = whole.Height();
    const bool moved = px::DispatchImage(whole, false, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::kChannels;
        if (C != channels) return false;
        moveAllFixed<ToChannel, sizeof(T), C>(chRows, rows, w, h);
        return true;
    });
    if (moved) return;
    const size_t cb = size_t(whole.GetByteCount()) / size_t(channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                BYTE* one = chRows[c][y] + size_t(x) * cb;
                BYTE* mixed = rows[y] + (size_t(x) * size_t(channels) + size_t(c)) * cb;
                if constexpr (ToChannel) {
                    std::memcpy(one, mixed, cb);
                } else {
                    std::memcpy(mixed, one, cb);
                }
            }
        }
    }
}

// A new channel image whose pixels are about to be written in full: not cleared, but its row
// padding zeroed, so that it is fully defined as a cleared image would be.
CPxImage* newChannelImage(PXT_ColorModel model, int w, int h) {
    std::unique_ptr<CPxImage> ch(new CPxImage(model, w, h, 0));
    ZeroRowPadding(*ch);
    return ch.release();
}

}  // namespace

int CPxImageUtil::SplitChannel(CPtrArray& list, const CPxImage& image) {
    list.RemoveAll();
    const int channels = image.CheckCreated() ? image.GetChannelCount() : 0;
    if (channels == 0) return 1;
    const PXT_ColorModel model = PXF_GetColorModel(image.GetChannelBit());
    if (model == PXCM_NONE || PXF_GetByteCount(model) != image.GetChannelByte()) return 0;
    std::vector<BYTE* const*> chRows(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        CPxImage* ch = newChannelImage(model, image.Width(), image.Height());
        list.Add(ch);
        chRows[size_t(c)] = ch->Get2DData();
    }
    moveAll<true>(chRows.data(), image, channels);
    return 1;
}

int CPxImageUtil::MergeChannel(CPxImage& target, CPtrArray& list) {
    const CPxImage* first = static_cast<const CPxImage*>(list.GetAt(0));
    const int n = list.GetSize();
    if (!first || !first->CheckCreated()) return 0;
    bool aliased = false;
    for (int k = 0; k < n; ++k) {
        const CPxImage* ch = static_cast<const CPxImage*>(list.GetAt(k));
        if (!ch || ch->Width() != first->Width() || ch->Height() != first->Height() ||
            ch->GetByteCount() != first->GetByteCount()) {
            return 0;
        }
        aliased = aliased || ch == &target;
    }
    const PXT_ColorModel model = PXF_GetColorModel(n * first->GetBitCount());
    // The target's pixel must be exactly the n channel pixels side by side.
    if (model == PXCM_NONE || PXF_GetByteCount(model) != n * first->GetByteCount()) return 0;
    if (aliased) {
        // Re-creating the target would free one of the channels: merge into a temporary.
        CPxImage merged;
        const int ok = MergeChannel(merged, list);
        if (ok) target.Create(static_cast<const CPxImage&>(merged));
        return ok;
    }
    target.Create(model, first->Width(), first->Height(), 1);
    std::vector<BYTE* const*> chRows(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        chRows[size_t(k)] = static_cast<CPxImage*>(list.GetAt(k))->Get2DData();
    moveAll<false>(chRows.data(), target, n);
    return 1;
}

// The elements are untyped, so the cast decides which destructor runs: pass only lists of images
// here, and lists of histograms to RemoveHistogram. Emptying the list afterwards keeps a second
// call from deleting them again.
int CPxImageUtil::RemoveChannel(CPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<CPxImage*>(list.GetAt(i));
    list.RemoveAll();
    return 1;
}

int CPxImageUtil::RemoveHistogram(CPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<CPxHistogram*>(list.GetAt(i));
    list.RemoveAll();
    return 1;
}

int CPxImageUtil::SplitChannel(CPtrArray& list) {
    if (!m_pImage) return 0;
    return SplitChannel(list, *m_pImage);
}

int CPxImageUtil::MergeChannel(CPtrArray& list) {
    if (!m_pImage) return 0;
    return MergeChannel(*m_pImage, list);
}

// ---------------------------------------------------------------------------------------------
// Colour model change

namespace {

// Names the conversion routine for a pair of models. None means the pair is not supported; Copy
// means equal models.
enum class Conv {
    None,
    Copy,
    GtoRGB,
    GtoRGBA,
    G8toG16,
    RGBtoG,
    RGBtoRGBA,
    RGBAtoG,
    RGBA2RGB,
    G16toG8
};

// The conversion table: origin model x target model.
Conv conversionFor(PXT_ColorModel from, PXT_ColorModel to) {
    switch (from) {
        case PXCM_GRAY8:
            switch (to) {
                case PXCM_GRAY8:
                    return Conv::Copy;
                case PXCM_RGB24:
                    return Conv::GtoRGB;
                case PXCM_RGBA32:
                    return Conv::GtoRGBA;
                case PXCM_GRAY16:
                    return Conv::G8toG16;
                default:
                    return Conv::None;
            }
        case PXCM_RGB24:
            switch (to) {
                case PXCM_GRAY8:
                    return Conv::RGBtoG;
                case PXCM_RGB24:
                    return Conv::Copy;
                case PXCM_RGBA32:
                    return Conv::RGBtoRGBA;
                default:
                    return Conv::None;
            }
        case PXCM_RGBA32:
            switch (to) {
                case PXCM_GRAY8:
                    return Conv::RGBAtoG;
                case PXCM_RGB24:
                    return Conv::RGBA2RGB;
                case PXCM_RGBA32:
                    return Conv::Copy;
                default:
                    return Conv::None;
            }
        case PXCM_GRAY16:
            switch (to) {
                case PXCM_GRAY8:
                    return Conv::G16toG8;
                case PXCM_GRAY16:
                    return Conv::Copy;
                default:
                    return Conv::None;  // grey 16 -> colour: no conversion takes it
            }
        default:
            return Conv::None;
    }
}

}  // namespace

int CPxImageUtil::ChangeCM(CPxImage& target, PXT_ColorModel model, const CPxImage& origin) {
    if (!origin.CheckCreated()) return 0;
    const Conv conv = conversionFor(origin.GetColorModel(), model);
    // Unsupported pairs are turned away before the target is created or changed.
    if (conv == Conv::None) return 0;
    // In-place change: equal models need no work, otherwise the pixels are first copied, as
    // re-creating the target would destroy its own source. The repeated call sees two distinct
    // objects and so does not come back here.
    if (&target == &origin) {
        if (conv == Conv::Copy) return 1;
        const CPxImage copy(origin);
        return ChangeCM(target, model, copy);
    }
    // A target that already has the wanted model is not re-created here, so its buffer goes to the
    // conversion as it is.
    if (!(target.CheckCreated() && target.GetColorModel() == model)) {
        target.Create(model, origin.Width(), origin.Height(), 1);
    }
    switch (conv) {
        case Conv::Copy:
            target.Create(origin);
            return 1;
        case Conv::GtoRGB:
            return GtoRGB(target, origin);
        case Conv::GtoRGBA: {
            const int ok = GtoRGBA(target, origin);
            // The conversion leaves the fourth byte unwritten: alpha 0, as on a cleared image.
            for (int y = 0; ok && y < target.Height(); ++y) {
                BYTE* row = target.GetLineData(y);
                for (int x = 0; x < target.Width(); ++x) row[4 * x + 3] = 0;
            }
            return ok;
        }
        case Conv::G8toG16:
            return G8toG16(target, origin);
        // The four conversions from a colour source end with a fixed 1, while the converting
        // branches for grey sources pass on the result of the routine they call.
        case Conv::RGBtoG:
            RGBtoG(target, origin);
            return 1;
        case Conv::RGBtoRGBA:
            RGBtoRGBA(target, origin);
            return 1;
        case Conv::RGBAtoG:
            RGBAtoG(target, origin);
            return 1;
        case Conv::RGBA2RGB:
            RGBA2RGB(target, origin);
            return 1;
        case Conv::G16toG8:
            return G16toG8(target, origin, 1);
        case Conv::None:
            break;
    }
    return 0;
}

int CPxImageUtil::ChangeCM(CPxImage& target, PXT_ColorModel model) {
    if (!m_pImage) return 0;
    return ChangeCM(target, model, *m_pImage);
}

// ---------------------------------------------------------------------------------------------
// Inversion, border erasing

// Inversion is the model of an operator: the prologue checks the model and the target, the
// format table is the dispatch list (8-bit grey into the target, 8-bit colour in place), the
// kernel is a template on the channel count over one span, and the shared loop walks the
// spans of the area of interest (from the region: no mask) with the progress protocol, rows
// shared out over the pool. Every pixel reads and writes only itself, so the rows may run in
// any order, in place too, and the bytes are the same on every thread count.

namespace {

// 255 - v for the pixels x0 .. x1-1: the one byte of grey (s into d), or the blue, green and
// red bytes of colour in place (d == s; a fourth byte is left alone). 255 - v is ~v.
template <int C>
void invertSpan(const BYTE* s, BYTE* d, int x0, int x1) {
    if constexpr (C == 1 || C == 3) {
        for (ptrdiff_t i = ptrdiff_t(x0) * C; i < ptrdiff_t(x1) * C; ++i) d[i] = BYTE(~s[i]);
    } else {
        for (int x = x0; x < x1; ++x) {
            uint32_t v;
            std::memcpy(&v, s + 4 * ptrdiff_t(x), 4);
            v ^= 0x00FFFFFFu;  // bytes 0, 1, 2 of the little-endian pixel
            std::memcpy(d + 4 * ptrdiff_t(x), &v, 4);
        }
    }
}

}  // namespace

int CPxImageUtil::Invert(CPxImage& target) {
    if (!m_pImage || !m_pImage->CheckCreated()) return 0;
    CPxImage& src = *m_pImage;
    const PXT_ColorModel model = src.GetColorModel();
    if (model != PXCM_GRAY8 && model != PXCM_RGB24 && model != PXCM_RGBA32) return 0;
    if (model == PXCM_GRAY8 && (!target.CheckCreated() || target.GetByteCount() != 1 ||
                                target.Width() < src.Width() || target.Height() < src.Height())) {
        return 0;
    }
    const px::AOISpans spans = px::AOISpans::FromInfo(src.GetImageInfo());
    return px::DispatchImage<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, [&](auto tag) {
        constexpr int C = decltype(tag)::kChannels;
        CPxImage& out = C == 1 ? target : src;
        const bool complete =
            px::ForEachSpanRow(src.GetImageInfo(), spans, [&](int y, int x0, int x1) {
                invertSpan<C>(src.GetLineData(y), out.GetLineData(y), x0, x1);
            });
        return complete ? 1 : 0;
    });
}

int CPxImageUtil::EraseBorder(int n) {
    if (!m_pImage) return 0;
    CPxImage& img = *m_pImage;
    // No border to paint or no pixels counts as success; 0 is returned only when no image is
    // bound.
    if (n <= 0 || !img.CheckCreated()) return 1;
    // The pixel value of the background colour in this model.
    const int red = int(m_nBKColor & 0xFF), green = int((m_nBKColor >> 8) & 0xFF);
    const int blue = int((m_nBKColor >> 16) & 0xFF);
    // The weights add up to 1024, and the shift by 10 divides by it, so white stays 255. Pure red
    // gives 306 * 255 = 78030, shifted to 76.
    const int luma = (306 * red + 601 * green + 117 * blue) >> 10;
    const size_t bc = size_t(img.GetByteCount());
    // Models without a case below keep this zero value, so their border is filled with zero bytes.
    std::vector<BYTE> value(bc, 0);
    switch (img.GetColorModel()) {
        case PXCM_GRAY8:
            value[0] = BYTE(luma);
            break;
        case PXCM_GRAY16: {
            // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 * 257 = 65535.
            const uint16_t v = uint16_t(luma * 257);
            std::memcpy(value.data(), &v, 2);
            break;
        }
        case PXCM_RGB24:
        case PXCM_RGBA32:
            // Colour pixels are stored blue first, while the background colour holds red in its
            // lowest byte.
            value[0] = BYTE(blue);
            value[1] = BYTE(green);
            value[2] = BYTE(red);
            if (bc == 4) value[3] = 255;
            break;
        default:
            break;
    }
    const int w = img.Width(), h = img.Height();
    // A border wider than the image is limited to it, which keeps the fills inside the rows; the
    // whole image is then painted.
    const int rows = std::min(n, h), cols = std::min(n, w);
    auto fill = [&](int y, int x0, int x1) {
        BYTE* row = img.GetLineData(y);
        for (int x = x0; x < x1; ++x) std::memcpy(row + size_t(x) * bc, value.data(), bc);
    };
    for (int y = 0; y < h; ++y) {
        if (y < rows || y >= h - rows) {
            fill(y, 0, w);
        } else {
            fill(y, 0, cols);
            // The maximum keeps the right strip from overlapping the left one. With w = 10 and
            // cols = 3 it fills 7 to 9; with w = 5 it starts at 3 instead of 2.
            fill(y, std::max(cols, w - cols), w);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Extended copy

int CPxImageUtil::GetDeltaImage(CPxImage& target, int bx, int by) {
    if (!m_pImage || !m_pImage->CheckCreated()) return 0;
    if (&target == m_pImage) {
        CPxImage copy(*m_pImage);
        CPxImageUtil util(*this);
        util.SetImage(&copy);
        return util.GetDeltaImage(target, bx, by);
    }
    const CPxImage& src = *m_pImage;
    const int W = src.Width(), H = src.Height();
    if (bx < 0 || by < 0 || bx > W || by > H) return 0;
    target.Create(src.GetColorModel(), W + 2 * bx, H + 2 * by, src.GetImageInfo());
    if (!target.CheckCreated()) return 0;
    ZeroRowPadding(target);  // every pixel is written below
    const size_t bc = size_t(src.GetByteCount());
    // The central band: left margin, the row, right margin.
    for (int y = 0; y < H; ++y) {
        const BYTE* s = src.GetLineData(y);
        BYTE* d = target.GetLineData(by + y);
        std::memcpy(d, s, size_t(bx) * bc);
        std::memcpy(d + size_t(bx) * bc, s, size_t(W) * bc);
        std::memcpy(d + size_t(bx + W) * bc, s + size_t(W - bx) * bc, size_t(bx) * bc);
    }
    // Top and bottom margins: corner pixels, then the repeated rows.
    auto margin = [&](int ty, int sy, const BYTE* left, const BYTE* right) {
        BYTE* d = target.GetLineData(ty);
        for (int x = 0; x < bx; ++x) {
            std::memcpy(d + size_t(x) * bc, left, bc);
            std::memcpy(d + size_t(bx + W + x) * bc, right, bc);
        }
        std::memcpy(d + size_t(bx) * bc, src.GetLineData(sy), size_t(W) * bc);
    };
    for (int i = 0; i < by; ++i) {
        margin(i, i, src.GetAt(0, 0), src.GetAt(W - 1, 0));
        margin(by + H + i, H - by + i, src.GetAt(0, H - 1), src.GetAt(W - 1, H - 1));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Histograms

int CPxImageUtil::GetHistogram(CPtrArray& list, int withGrey) {
    // Drops the pointers without deleting, so histograms from an earlier call must be released
    // with RemoveHistogram first.
    list.RemoveAll();
    if (!m_pImage) return 0;
    CPtrArray channels;
    // An image that is not created passes with no channels: the result is then 1 with an empty
    // list, or 0 if grey is wanted, because the conversion refuses it.
    if (!SplitChannel(channels, *m_pImage)) return 0;
    for (int c = 0; c < channels.GetSize(); ++c) {
        CPxImage* ch = static_cast<CPxImage*>(channels.GetAt(c));
        ch->SetImageInfo(m_pImage->GetImageInfo());  // count the bound image's area
        std::unique_ptr<CPxHistogram> h(new CPxHistogram(0));
        h->SetImage(*ch);
        list.Add(h.release());
    }
    // The channel images were needed only for counting; the histograms in list belong to the
    // caller.
    RemoveChannel(channels);
    if (withGrey) {
        CPxImage grey;
        if (!ChangeCM(grey, PXCM_GRAY8, *m_pImage)) {
            // A model that cannot be converted to 8-bit grey fails the whole call, so the channel
            // histograms already added are freed as well.
            RemoveHistogram(list);
            return 0;
        }
        // Not every conversion carries the area over (16 -> 8 bits writes into a plain image).
        grey.SetImageInfo(m_pImage->GetImageInfo());
        std::unique_ptr<CPxHistogram> h(new CPxHistogram(0));
        h->SetImage(grey);
        // Grey goes to the front and moves the others up by one: channel c is at index c + 1 with
        // grey, and at c without.
        list.InsertAt(0, h.release());
    }
    return 1;
}
