// Image-level colour conversions, MakeRGBA, the row-level entry points and the RGBA overlay.
//
// Every image-level conversion has the same shape: its accepted source models and the target
// model are data (a row in a table), one prologue checks the source and (re)creates the
// destination, and one row kernel with a fixed pixel step converts each row.
#include "pxvision/image/PxColorConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/image/PxColorKernels.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/image/PxTypedImage.h"

namespace {

using RowKernel = void (*)(uint8_t* dst, const uint8_t* src, int width);

// Work per pixel in the worker pool's units (px::kParallelMinChunkWork), from the one-thread
// times per pixel: the HSI conversions cost about ten (RGB -> HSI) and twenty to eighty
// (HSI -> RGB, table misses on noisy images) times a grey conversion, so they share out
// images that a grey conversion runs alone.
constexpr int64_t kPointWork = 1;
constexpr int64_t kRgbToHsiWork = 8;
constexpr int64_t kHsiToRgbWork = 16;

// What a conversion accepts (one or two source models; PXCM_NONE fills the second place, and
// no created image has that model) and produces; threeOfFour: its kernel writes three bytes of
// each four-byte pixel.
struct Models {
    PXT_ColorModel first, second;
};
struct Conversion {
    Models sources;
    PXT_ColorModel target;
    bool threeOfFour = false;
};

bool accepts(const CPxImage& src, Models models) {
    if (!src.CheckCreated()) return false;
    const PXT_ColorModel m = src.GetColorModel();
    return m != PXCM_NONE && (m == models.first || m == models.second);
}

// The prologue and row loop of every re-creating conversion. `kernel` is called once per row
// as kernel(dst row, src row, width). The destination is created without clearing, so no byte
// the memory held before may survive: each row's padding is zeroed, and the whole row first
// when the kernel writes only three bytes of four, so that the fourth byte is 0 (as ChangeCM
// gives).
template <class Kernel>
int convert(CPxImage& dst, const CPxImage& src, const Conversion& c, Kernel&& kernel,
            int64_t workPerPixel = kPointWork) {
    if (!accepts(src, c.sources)) return 0;
    if (&dst == &src) {
        // Re-creating the destination would free the source: convert into a temporary, then
        // copy it in through the destination's own virtual Create.
        CPxImage result;
        convert(result, src, c, kernel, workPerPixel);
        dst.Create(static_cast<const CPxImage&>(result));
        return 1;
    }
    dst.Create(c.target, src.Width(), src.Height(), src.GetImageInfo());
    const int w = src.Width();
    // Rows are independent, so they are shared out in chunks. Rows are stored bottom-up:
    // walking a chunk from its last row to its first reads and writes memory in ascending
    // order, which the prefetchers follow best.
    const size_t stride = dst.GetDataWidthBytes();
    const size_t from = c.threeOfFour ? 0 : size_t(w) * size_t(dst.GetByteCount());
    px::ParallelRows(0, src.Height(), w * workPerPixel, [&](int y0, int y1) {
        for (int y = y1 - 1; y >= y0; --y) {
            uint8_t* d = dst.GetLineData(y);
            if (stride > from) std::memset(d + from, 0, stride - from);
            kernel(d, src.GetLineData(y), w);
        }
    });
    return 1;
}

template <int Step>
void rgbToGray(uint8_t* d, const uint8_t* s, int w) {
    px::detail::RgbToGrayRow(d, s, w, Step);
}
template <int Step>
void grayToRgb(uint8_t* d, const uint8_t* s, int w) {
    px::detail::GrayToRgbRow(d, s, w, Step);
}
template <int Step>
void rgbToHsi(uint8_t* d, const uint8_t* s, int w) {
    px::detail::RgbToHsiRow(d, s, w, Step);
}
template <int Step>
void hsiToRgb(uint8_t* d, const uint8_t* s, int w) {
    px::detail::HsiToRgbRow(d, s, w, Step);
}

// Grey to RGBA with the fourth byte 0: one 32-bit store per pixel.
void grayToRgba(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) {
        const uint32_t pixel = uint32_t(s[x]) * 0x00010101u;
        std::memcpy(d + 4 * size_t(x), &pixel, 4);
    }
}

void rgbToRgba(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x, d += 4, s += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
}

void rgbaToRgb(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x, d += 3, s += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

// RGB sources include the packed 24-bit integer model, RGBA sources the packed 32-bit one.
constexpr Models kRgbSources = {PXCM_RGB24, PXCM_INT24};
constexpr Models kRgbaSources = {PXCM_RGBA32, PXCM_INT32};
constexpr Models kGraySource = {PXCM_GRAY8, PXCM_NONE};
constexpr Models kIndexSources = {PXCM_INDEX8, PXCM_GRAY8};

// The 8/16-bit pair writes into an existing destination of the target model at least as large
// as the source.
bool fitsInto(const CPxImage& dst, PXT_ColorModel model, const CPxImage& src) {
    return dst.CheckCreated() && dst.GetColorModel() == model && dst.Width() >= src.Width() &&
           dst.Height() >= src.Height();
}

// Bytes a row of `width` pixels of `step` bytes spans when three bytes of each are used.
size_t pixelRowBytes(int width, int step) {
    return (size_t(width) - 1) * size_t(step) + 3;
}

// True when the caller's row tables let the rows run in any order: the destination rows
// (dstBytes each) do not overlap one another, and no source row (srcBytes each) overlaps the
// destination row of another index. A row converted in place (dst[y] = src[y]) is fine.
bool rowsIndependent(unsigned char** dst, const unsigned char* const* src, int height,
                     size_t dstBytes, size_t srcBytes) {
    struct Span {
        uintptr_t begin, end;
        int row;
    };
    std::vector<Span> d(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        if (!dst[y] || !src[y]) return false;
        const uintptr_t b = reinterpret_cast<uintptr_t>(dst[y]);
        d[size_t(y)] = {b, b + dstBytes, y};
    }
    std::sort(d.begin(), d.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < d.size(); ++i) {
        if (d[i].begin < d[i - 1].end) return false;
    }
    // Disjoint and sorted: the ends ascend too, so the rows a source row meets are a run.
    for (int y = 0; y < height; ++y) {
        const uintptr_t b = reinterpret_cast<uintptr_t>(src[y]), e = b + srcBytes;
        auto it =
            std::partition_point(d.begin(), d.end(), [b](const Span& s) { return s.end <= b; });
        for (; it != d.end() && it->begin < e; ++it) {
            if (it->row != y) return false;
        }
    }
    return true;
}

// Runs the row kernel over the tables; 0 (nothing done) for a step that cannot hold the three
// colour bytes, else 1. dstStep and srcStep are the pixel sizes of the two sides (1 or step).
template <class Kernel>
int eachRow(unsigned char** dst, const unsigned char* const* src, int width, int height, int step,
            int dstStep, int srcStep, int64_t workPerPixel, Kernel&& kernel) {
    if (step < 3) return 0;
    if (!dst || !src || width <= 0 || height <= 0) return 1;
    // Rows are independent: visit them in ascending memory order of the destination (a row
    // table of a bottom-up image runs downwards), which the prefetchers follow best.
    auto rows = [&](int y0, int y1) {
        if (y1 - y0 > 1 && dst[y0] > dst[y1 - 1]) {
            for (int y = y1 - 1; y >= y0; --y) kernel(dst[y], src[y], width);
        } else {
            for (int y = y0; y < y1; ++y) kernel(dst[y], src[y], width);
        }
    };
    // The tables are the caller's: rows are shared out only when no row writes what another
    // one reads or writes, so the result is the same as row by row.
    const int64_t workPerRow = width * workPerPixel;
    if (px::detail::ParallelChunkCount(height, workPerRow) > 1 &&
        rowsIndependent(dst, src, height, dstStep == 1 ? size_t(width) : pixelRowBytes(width, step),
                        srcStep == 1 ? size_t(width) : pixelRowBytes(width, step))) {
        px::ParallelRows(0, height, workPerRow, rows);
    } else {
        rows(0, height);
    }
    return 1;
}

}  // namespace

int RGBtoRGBA(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbSources, PXCM_RGBA32}, rgbToRgba);
}

int RGBA2RGB(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbaSources, PXCM_RGB24}, rgbaToRgb);
}

int RGBtoG(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbSources, PXCM_GRAY8}, rgbToGray<3>);
}

int RGBAtoG(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbaSources, PXCM_GRAY8}, rgbToGray<4>);
}

int GtoRGB(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kGraySource, PXCM_RGB24}, grayToRgb<3>);
}

int GtoRGBA(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kGraySource, PXCM_RGBA32}, grayToRgba);
}

int Index2RGBA(CPxImage& dst, const CPxImage& src) {
    if (!accepts(src, kIndexSources) || !src.GetPalette()) return 0;
    // The palette is read before the destination is (re)created.
    uint32_t lut[256];
    std::memcpy(lut, src.GetPalette(), sizeof lut);
    return convert(dst, src, {kIndexSources, PXCM_RGBA32},
                   [&lut](uint8_t* d, const uint8_t* s, int w) {
                       for (int x = 0; x < w; ++x) std::memcpy(d + 4 * x, &lut[s[x]], 4);
                   });
}

int G8toG16(CPxImage& dst, const CPxImage& src) {
    if (!accepts(src, kGraySource) || !fitsInto(dst, PXCM_GRAY16, src)) return 0;
    const int w = src.Width();
    px::ParallelRows(0, src.Height(), w, [&](int y0, int y1) {
        for (int y = y1 - 1; y >= y0; --y) {  // bottom-up rows: ascending memory
            const uint8_t* s = src.GetLineData(y);
            uint16_t* d = reinterpret_cast<uint16_t*>(dst.GetLineData(y));
            for (int x = 0; x < w; ++x) d[x] = s[x];
        }
    });
    return 1;
}

int G16toG8(CPxImage& dst, const CPxImage& src, int scale) {
    if (!accepts(src, {PXCM_GRAY16, PXCM_NONE}) || !fitsInto(dst, PXCM_GRAY8, src)) return 0;
    // One table for all 65536 values: min(v, 255), or v x 255 / M limited to 255.
    std::vector<uint8_t> lut(65536);
    const uint32_t m = scale ? px::detail::AoiMax16(src) : 0;
    for (uint32_t v = 0; v < 65536; ++v) {
        uint32_t out;
        if (!scale)
            out = v;
        else if (m == 0)
            out = v ? 255 : 0;
        else
            out = v * 255u / m;
        lut[v] = static_cast<uint8_t>(std::min<uint32_t>(out, 255));
    }
    const int w = src.Width();
    px::ParallelRows(0, src.Height(), w, [&](int y0, int y1) {
        for (int y = y1 - 1; y >= y0; --y) {  // bottom-up rows: ascending memory
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src.GetLineData(y));
            uint8_t* d = dst.GetLineData(y);
            for (int x = 0; x < w; ++x) d[x] = lut[s[x]];
        }
    });
    return 1;
}

int RGBtoHSI(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbSources, PXCM_HSI24}, rgbToHsi<3>, kRgbToHsiWork);
}

int RGBA2HSIA(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {kRgbaSources, PXCM_HSIA32, true}, rgbToHsi<4>, kRgbToHsiWork);
}

int HSItoRGB(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {{PXCM_HSI24, PXCM_NONE}, PXCM_RGB24}, hsiToRgb<3>, kHsiToRgbWork);
}

int HSIA2RGBA(CPxImage& dst, const CPxImage& src) {
    return convert(dst, src, {{PXCM_HSIA32, PXCM_NONE}, PXCM_RGBA32, true}, hsiToRgb<4>,
                   kHsiToRgbWork);
}

int MakeRGBA(CPxImage& dst, const CPxImage& src) {
    switch (src.GetColorModel()) {
        case PXCM_INDEX8:
            Index2RGBA(dst, src);
            return 1;
        case PXCM_GRAY8:
            GtoRGBA(dst, src);
            return 1;
        case PXCM_RGB24:
            RGBtoRGBA(dst, src);
            return 1;
        case PXCM_RGBA32:
        case PXCM_INT32:
            if (&dst != &src) dst = src;
            return 1;
        case PXCM_HSIA32:
            HSIA2RGBA(dst, src);
            return 1;
        default:
            return 0;
    }
}

int RGBtoG(unsigned char** dst, const unsigned char* const* src, int width, int height,
           int bytesPerPixel) {
    return eachRow(dst, src, width, height, bytesPerPixel, 1, bytesPerPixel, kPointWork,
                   [bytesPerPixel](uint8_t* d, const uint8_t* s, int w) {
                       px::detail::RgbToGrayRow(d, s, w, bytesPerPixel);
                   });
}

int GtoRGB(unsigned char** dst, const unsigned char* const* src, int width, int height,
           int bytesPerPixel) {
    return eachRow(dst, src, width, height, bytesPerPixel, bytesPerPixel, 1, kPointWork,
                   [bytesPerPixel](uint8_t* d, const uint8_t* s, int w) {
                       px::detail::GrayToRgbRow(d, s, w, bytesPerPixel);
                   });
}

int RGBtoHSI(unsigned char** dst, const unsigned char* const* src, int width, int height,
             int bytesPerPixel) {
    return eachRow(dst, src, width, height, bytesPerPixel, bytesPerPixel, bytesPerPixel,
                   kRgbToHsiWork, [bytesPerPixel](uint8_t* d, const uint8_t* s, int w) {
                       px::detail::RgbToHsiRow(d, s, w, bytesPerPixel);
                   });
}

int HSItoRGB(unsigned char** dst, const unsigned char* const* src, int width, int height,
             int bytesPerPixel) {
    return eachRow(dst, src, width, height, bytesPerPixel, bytesPerPixel, bytesPerPixel,
                   kHsiToRgbWork, [bytesPerPixel](uint8_t* d, const uint8_t* s, int w) {
                       px::detail::HsiToRgbRow(d, s, w, bytesPerPixel);
                   });
}

int PXF_Overlay(CPxImage& dst, CRect& dstRect, const CPxImage& src, CRect& srcRect, float factor) {
    if (dst.GetColorModel() != PXCM_RGBA32 || src.GetColorModel() != PXCM_RGBA32) return 0;
    if (!dst.CheckCreated() || !src.CheckCreated()) return 1;
    if (&dst == &src) {
        const CPxImage copy(src);
        return PXF_Overlay(dst, dstRect, copy, srcRect, factor);
    }
    // Source columns sx in [srcRect.left, srcRect.right) land at dx = sx + ox; keep those with
    // both positions inside their images.
    const int64_t ox = int64_t(dstRect.left) - srcRect.left;
    const int64_t oy = int64_t(dstRect.top) - srcRect.top;
    const int64_t sx0 = std::max<int64_t>({srcRect.left, 0, -ox});
    const int64_t sx1 = std::min<int64_t>({srcRect.right, src.Width(), dst.Width() - ox});
    const int64_t sy0 = std::max<int64_t>({srcRect.top, 0, -oy});
    const int64_t sy1 = std::min<int64_t>({srcRect.bottom, src.Height(), dst.Height() - oy});
    if (sx1 <= sx0) return 1;
    if (sy1 <= sy0) return 1;
    const bool blend = factor == 0.5f;
    const int64_t n = sx1 - sx0;
    // Each source row lands on its own destination row: rows are shared out in chunks.
    px::ParallelRows(int(sy0), int(sy1), n, [&](int y0, int y1) {
        for (int sy = y1 - 1; sy >= y0; --sy) {  // bottom-up rows: ascending memory
            const uint8_t* s = src.GetLineData(sy) + 4 * sx0;
            uint8_t* d = dst.GetLineData(int(sy + oy)) + 4 * (sx0 + ox);
            if (!blend) {
                std::memcpy(d, s, static_cast<size_t>(4 * n));
                continue;
            }
            for (int64_t i = 0; i < n; ++i, s += 4, d += 4) {
                d[0] = static_cast<uint8_t>(s[0] / 2 + d[0] / 2);
                d[1] = static_cast<uint8_t>(s[1] / 2 + d[1] / 2);
                d[2] = static_cast<uint8_t>(s[2] / 2 + d[2] / 2);
            }
        }
    });
    return 1;
}
