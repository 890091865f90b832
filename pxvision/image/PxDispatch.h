// Format dispatch: the one switch from PXT_IDataFormat to a sample type and a channel count.
// A kernel is written once, as a generic lambda (or functor) taking a format tag, and is
// instantiated only for the formats the operator accepts:
//
//     // Accepts one-channel 8- and 16-bit images; anything else takes the failure path (0).
//     return px::DispatchImage<PXDF_8U, PXDF_16U>(src, 0, [&](auto tag) {
//         using T = typename decltype(tag)::Sample;       // uint8_t or uint16_t
//         constexpr int C = decltype(tag)::kChannels;     // 1
//         ... row kernel over T, C ...
//         return 1;
//     });
//
// With no format list, all twelve formats are accepted. The accepted formats written next to
// the operator are its format table; an unsupported format is handled here, in one place.
//
// Sample types: 8U -> uint8_t, 16U -> uint16_t, 32 -> uint32_t, 64 -> uint64_t, 32F -> float,
// 64F -> double. The integer formats 32 and 64 also hold the packed 24- and 48-bit models
// (PXCM_INT24, PXCM_INT48) whose pixels are 3 and 6 bytes; DispatchImage refuses an image
// whose byte count differs from the tag's pixel size, so a kernel never reads a 24-bit pixel as
// a 32-bit one. Kernels that handle those models check GetColorModel() themselves.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"

namespace px {

// A data format as types: the sample type, channels per pixel, bytes per pixel.
template <PXT_IDataFormat F, class T, int C>
struct FormatTag {
    using Sample = T;
    static constexpr PXT_IDataFormat kFormat = F;
    static constexpr int kChannels = C;
    static constexpr int kPixelBytes = static_cast<int>(sizeof(T)) * C;
};

template <PXT_IDataFormat F>
struct FormatOf;  // FormatOf<PXDF_8U>::type is FormatTag<PXDF_8U, uint8_t, 1>, and so on.
#define PX_FORMAT_TAG(F, T, C)           \
    template <>                          \
    struct FormatOf<F> {                 \
        using type = FormatTag<F, T, C>; \
    }
PX_FORMAT_TAG(PXDF_8U, uint8_t, 1);
PX_FORMAT_TAG(PXDF_8U_C3, uint8_t, 3);
PX_FORMAT_TAG(PXDF_8U_C4, uint8_t, 4);
PX_FORMAT_TAG(PXDF_16U, uint16_t, 1);
PX_FORMAT_TAG(PXDF_16U_C3, uint16_t, 3);
PX_FORMAT_TAG(PXDF_16U_C4, uint16_t, 4);
PX_FORMAT_TAG(PXDF_32, uint32_t, 1);
PX_FORMAT_TAG(PXDF_64, uint64_t, 1);
PX_FORMAT_TAG(PXDF_32F, float, 1);
PX_FORMAT_TAG(PXDF_32F_C3, float, 3);
PX_FORMAT_TAG(PXDF_32F_C4, float, 4);
PX_FORMAT_TAG(PXDF_64F, double, 1);
#undef PX_FORMAT_TAG

template <PXT_IDataFormat F>
using FormatTagOf = typename FormatOf<F>::type;

namespace detail {

template <class R, class F, PXT_IDataFormat First, PXT_IDataFormat... Rest>
R dispatchList(PXT_IDataFormat format, R unsupported, F&& f,
               std::integer_sequence<PXT_IDataFormat, First, Rest...>) {
    if (format == First) return static_cast<R>(f(FormatTagOf<First>{}));
    if constexpr (sizeof...(Rest) == 0) {
        return unsupported;
    } else {
        return dispatchList<R>(format, unsupported, std::forward<F>(f),
                               std::integer_sequence<PXT_IDataFormat, Rest...>{});
    }
}

using AllFormats = std::integer_sequence<PXT_IDataFormat, PXDF_8U, PXDF_8U_C3, PXDF_8U_C4, PXDF_16U,
                                         PXDF_16U_C3, PXDF_16U_C4, PXDF_32, PXDF_64, PXDF_32F,
                                         PXDF_32F_C3, PXDF_32F_C4, PXDF_64F>;

}  // namespace detail

// Calls f(FormatTag) for the tag of `format` when it is one of Accepted... (all twelve when the
// list is empty) and returns its result converted to R; returns `unsupported` otherwise.
template <PXT_IDataFormat... Accepted, class R, class F>
R DispatchFormat(PXT_IDataFormat format, R unsupported, F&& f) {
    if constexpr (sizeof...(Accepted) == 0) {
        return detail::dispatchList<R>(format, unsupported, std::forward<F>(f),
                                       detail::AllFormats{});
    } else {
        return detail::dispatchList<R>(format, unsupported, std::forward<F>(f),
                                       std::integer_sequence<PXT_IDataFormat, Accepted...>{});
    }
}

// As DispatchFormat on image.GetDataFormat(), but also `unsupported` for an image that is not
// created or whose bytes per pixel differ from the tag's (the packed 24- and 48-bit models).
template <PXT_IDataFormat... Accepted, class R, class F>
R DispatchImage(const CPxImage& image, R unsupported, F&& f) {
    if (!image.CheckCreated()) return unsupported;
    const int byteCount = image.GetByteCount();
    return DispatchFormat<Accepted...>(image.GetDataFormat(), unsupported, [&](auto tag) -> R {
        if (byteCount != decltype(tag)::kPixelBytes) return unsupported;
        return static_cast<R>(f(tag));
    });
}

// A format list as a type, for operators whose table names source and destination formats
// separately: px::Formats<PXDF_8U, PXDF_16U>. An empty list accepts all twelve formats.
template <PXT_IDataFormat... F>
struct Formats {};

namespace detail {
template <class List>
struct DispatchWith;
template <PXT_IDataFormat... F>
struct DispatchWith<Formats<F...>> {
    template <class R, class Fn>
    static R run(const CPxImage& image, R unsupported, Fn&& f) {
        return DispatchImage<F...>(image, unsupported, std::forward<Fn>(f));
    }
};
}  // namespace detail

// Two-image dispatch: f(srcTag, dstTag) for a source whose format is in SrcList and a
// destination whose format is in DstList (each checked as DispatchImage does); `unsupported`
// otherwise. Used where the destination is written by its own format (the convolution writes
// an 8-bit sum into an 8-, 16-, 32-bit or floating-point destination).
template <class SrcList, class DstList, class R, class F>
R DispatchImage2(const CPxImage& src, const CPxImage& dst, R unsupported, F&& f) {
    return detail::DispatchWith<SrcList>::run(src, unsupported, [&](auto srcTag) -> R {
        return detail::DispatchWith<DstList>::run(
            dst, unsupported, [&](auto dstTag) -> R { return static_cast<R>(f(srcTag, dstTag)); });
    });
}

// The two outcomes of an operator that refuses a data format, as its format table states:
//   kZeroBeforeRows  result 0, returned before the row loop; the row position is not touched;
//   kMarkAndOne      nothing is processed, the completion mark is written and the result is 1
//                    (so a monitor waiting for the mark ends as after a normal run).
enum class Refusal { kZeroBeforeRows, kMarkAndOne };

// Takes the refusal outcome on the source's info: the mark (normally the AOI rectangle's
// height) is written for kMarkAndOne. Returns the operator's result, 0 or 1.
inline int Refuse(CPxImageInfo& info, int32_t mark, Refusal outcome) {
    if (outcome == Refusal::kZeroBeforeRows) return 0;
    info.SetRowPos(mark);
    return 1;
}

// An operator's whole format table in one call: f(tag) for an accepted source format (its
// result returned), else the refusal outcome on the source's own info with `mark`.
//
//     return px::DispatchOrRefuse<PXDF_8U, PXDF_16U>(*m_pSrcImage, m_rectAOI.Height(),
//                                                   px::Refusal::kMarkAndOne, [&](auto tag) {
//         ... return 1;
//     });
template <PXT_IDataFormat... Accepted, class F>
int DispatchOrRefuse(CPxImage& src, int32_t mark, Refusal outcome, F&& f) {
    constexpr int kRefused = -0x7fffffff;
    const int r = DispatchImage<Accepted...>(src, kRefused, std::forward<F>(f));
    return r == kRefused ? Refuse(src.GetImageInfo(), mark, outcome) : r;
}

// Typed row pointer: row y of image as T* (no checks; the caller dispatched on the format).
template <class T>
T* RowPtr(CPxImage& image, int y) {
    return reinterpret_cast<T*>(image.GetLineData(y));
}
template <class T>
const T* RowPtr(const CPxImage& image, int y) {
    return reinterpret_cast<const T*>(image.GetLineData(y));
}

}  // namespace px
