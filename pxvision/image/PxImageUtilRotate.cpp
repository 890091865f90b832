// CPxImageUtil rotations: by right angles (tiled transposition) and by any angle (nearest
// neighbour, with the turned picture as the target's area of interest). Destination rows (for
// the quarter turns, bands of destination rows one tile high) are shared out by
// px::ParallelRows; every destination row is written by one chunk only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The half turn's row reversal has AVX2 versions for 1-, 3- and 4-byte pixels on x86-64,
// chosen by the processor switch (px::UseAvx2).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PXV_SIMD_PORTABLE)
#define PX_HAVE_AVX2_TURNS 1
#include <immintrin.h>
#else
#define PX_HAVE_AVX2_TURNS 0
#endif

#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxImageUtilDetail.h"
#include "pxvision/image/PxParallel.h"

using px::detail::WithPixelSize;

namespace {

// Half away from zero, as an int.
int roundHalfAway(double v) {
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// The quarter turns read the source column by column. Tiles of 32 x 32 pixels keep both the
// rows being read and the rows being written in cache.
constexpr int kTile = 32;

#if defined(__SSE2__)
// The 8 x 8 byte block of the destination at (x, y) of a quarter turn of a one-byte image: eight
// 8-byte source row pieces transposed in registers. For 90 degrees source row H - 1 - x - k
// gives destination column x + k; for 270 degrees source row x + k does, read right to left.
inline void turnBlock8(CPxImage& dst, const CPxImage& src, int x, int y, bool clockwise) {
    const int col = clockwise ? y : src.Width() - 8 - y;
    __m128i r[8];
    for (int k = 0; k < 8; ++k) {
        const int sy = clockwise ? src.Height() - 1 - x - k : x + k;
        r[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.GetLineData(sy) + col));
    }
    const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    // v[j / 2] holds source byte j of every piece: row j of the transposed block.
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2),
                          _mm_unpacklo_epi32(u1, u3), _mm_unpackhi_epi32(u1, u3)};
    for (int j = 0; j < 8; ++j) {
        const __m128i row = (j & 1) ? _mm_srli_si128(v[j >> 1], 8) : v[j >> 1];
        const int dy = clockwise ? y + j : y + 7 - j;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst.GetLineData(dy) + x), row);
    }
}
#endif

// Destination pixels [x0, x1) of row y of a quarter turn: one source column, walked from row to
// row by the rows' distance in memory (rows are evenly spaced). 3-byte pixels go as 4-byte
// copies where the extra byte read is still in the source row and the extra byte written is
// the next destination pixel, written after it (by this piece or by the next tile of the band).
template <class Size>
void turnRowPiece(CPxImage& dst, const CPxImage& src, int x0, int x1, int y, bool clockwise,
                  Size n) {
    const size_t bc = size_t(n);
    if (x0 >= x1) return;  // x0 may be the row's end, with no source row to point at
    const int sx = clockwise ? y : src.Width() - 1 - y;
    const int sy = clockwise ? src.Height() - 1 - x0 : x0;
    const ptrdiff_t rowStep = src.Height() > 1 ? src.GetLineData(1) - src.GetLineData(0) : 0;
    const ptrdiff_t step = clockwise ? -rowStep : rowStep;
    const BYTE* s = src.GetLineData(sy) + size_t(sx) * bc;
    BYTE* d = dst.GetLineData(y) + size_t(x0) * bc;
    int count = x1 - x0;
    if (bc == 3 && sx + 1 < src.Width()) {
        const int wide = std::min(count, dst.Width() - 1 - x0);
        for (int k = 0; k < wide; ++k, d += 3, s += step) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            std::memcpy(d, &v, 4);
        }
        count -= wide;
    }
    for (int k = 0; k < count; ++k, d += bc, s += step) std::memcpy(d, s, bc);
}

#if PX_HAVE_AVX2_TURNS
// Shuffles of the 4 x 4 blocks of 3-byte pixels: m[cw][k][j] moves pixel p(j) of source piece k
// (p(j) = j turning clockwise, 3 - j the other way) to pixel k of destination row j.
struct TurnMasks3 {
    alignas(16) uint8_t m[2][4][4][16];
    TurnMasks3() {
        for (int cw = 0; cw < 2; ++cw)
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j) {
                    uint8_t* mask = m[cw][k][j];
                    std::memset(mask, 0x80, 16);
                    const int p = cw ? j : 3 - j;
                    for (int c = 0; c < 3; ++c) mask[3 * k + c] = uint8_t(3 * p + c);
                }
    }
};
const TurnMasks3 kTurnMasks3;

// Destination rows y .. y + 3, pixels x0 .. (the returned x) of a quarter turn of 3-byte pixels,
// in 4 x 4 blocks: one 16-byte load from each of four source rows (the block's 12 bytes and 4
// more, inside the row: turnBand checks it) and each destination row's 12 bytes put together by
// four shuffles, stored as 8 + 4 bytes.
__attribute__((target("avx2"))) int turnBlocks3Avx2(CPxImage& dst, const CPxImage& src, int x0,
                                                    int x1, int y, bool clockwise) {
    const int col = clockwise ? y : src.Width() - 4 - y;
    const auto& m = kTurnMasks3.m[clockwise ? 1 : 0];
    BYTE* rows[4];
    for (int j = 0; j < 4; ++j) rows[j] = dst.GetLineData(y + j);
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        __m128i r[4];
        for (int k = 0; k < 4; ++k) {
            const int sy = clockwise ? src.Height() - 1 - x - k : x + k;
            r[k] = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src.GetLineData(sy) + 3 * size_t(col)));
        }
        for (int j = 0; j < 4; ++j) {
            __m128i v =
                _mm_shuffle_epi8(r[0], _mm_load_si128(reinterpret_cast<const __m128i*>(m[0][j])));
            for (int k = 1; k < 4; ++k)
                v = _mm_or_si128(
                    v, _mm_shuffle_epi8(r[k],
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(m[k][j]))));
            BYTE* d = rows[j] + 3 * size_t(x);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
            const int tail = _mm_extract_epi32(v, 2);
            std::memcpy(d + 8, &tail, 4);
        }
    }
    return x;
}
#endif

// The destination rows [ty, ty1) of a quarter turn (see quarterTurn), tile by tile; bc is the
// pixel size (a compile-time constant for the usual sizes, so the pixel copies are fixed-size).
template <class Size>
void turnBand(CPxImage& dst, const CPxImage& src, int ty, int ty1, bool clockwise, Size n,
              bool avx2) {
    const size_t bc = size_t(n);
    const int dw = dst.Width();
    for (int tx = 0; tx < dw; tx += kTile) {
        const int tx1 = std::min(tx + kTile, dw);
        int y = ty;
#if PX_HAVE_AVX2_TURNS
        if (bc == 3 && avx2) {
            // 4 x 4 blocks where the 16-byte loads of source columns col .. col + 5 stay inside
            // the source rows (col = y turning clockwise, Ws - 4 - y the other way).
            for (; y + 4 <= ty1; y += 4) {
                const bool inside = clockwise ? y + 6 <= src.Width() : y >= 2;
                const int x = inside ? turnBlocks3Avx2(dst, src, tx, tx1, y, clockwise) : tx;
                for (int yy = y; yy < y + 4; ++yy) turnRowPiece(dst, src, x, tx1, yy, clockwise, n);
            }
        }
#else
        (void)avx2;
#endif
#if defined(__SSE2__)
        if (bc == 1) {
            // Whole 8 x 8 blocks in registers, the rest pixel by pixel.
            for (; y + 8 <= ty1; y += 8) {
                int x = tx;
                for (; x + 8 <= tx1; x += 8) turnBlock8(dst, src, x, y, clockwise);
                for (int yy = y; yy < y + 8; ++yy) turnRowPiece(dst, src, x, tx1, yy, clockwise, n);
            }
        }
#endif
        for (; y < ty1; ++y) turnRowPiece(dst, src, tx, tx1, y, clockwise, n);
    }
}

// dst (Hs x Ws for a source Ws x Hs) := the source turned by 90 (clockwise) or 270 degrees.
// 90: dst (x, y) := src (y, Hs - 1 - x); 270: dst (x, y) := src (Ws - 1 - y, x). Bands of
// destination rows one tile high are shared out in chunks.
void quarterTurn(CPxImage& dst, const CPxImage& src, bool clockwise) {
    const int dw = dst.Width(), dh = dst.Height();
    const int bands = (dh + kTile - 1) / kTile;
    const bool avx2 = px::UseAvx2();
    WithPixelSize(size_t(src.GetByteCount()), [&](auto n) {
        px::ParallelRows(0, bands, int64_t(kTile) * dw, [&](int band0, int band1) {
            for (int band = band0; band < band1; ++band) {
                const int ty = band * kTile;
                turnBand(dst, src, ty, std::min(ty + kTile, dh), clockwise, n, avx2);
            }
        });
    });
}

#if PX_HAVE_AVX2_TURNS
// The first pixels of a reversed row, d[x] := s[w - 1 - x] for x below the returned count, 32
// pixels of a byte (one in-lane byte reversal and a swap of the lanes) or eight of four bytes
// (one dword permutation) per step; loads and stores stay inside the rows.
__attribute__((target("avx2"))) int reverseBytesAvx2(BYTE* d, const BYTE* s, int w) {
    const __m256i rev = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                         15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + w - x - 32));
        const __m256i r = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, rev), 0x4E);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), r);
    }
    return x;
}

__attribute__((target("avx2"))) int reverseDwordsAvx2(BYTE* d, const BYTE* s, int w) {
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * size_t(w - x - 8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * size_t(x)),
                            _mm256_permutevar8x32_epi32(v, rev));
    }
    return x;
}

// 3-byte pixels, five per step: the 16 bytes that end with the last of the five source pixels
// (one byte before them, then their 15) are reordered so that the 15 come first, reversed pixel
// by pixel, and stored as 16 bytes whose last one the next step overwrites. Stops while both
// the load (one byte before the five) and the store (one byte after) stay inside the rows.
__attribute__((target("avx2"))) int reverseTriplesAvx2(BYTE* d, const BYTE* s, int w) {
    const __m128i rev = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    int x = 0;
    for (; x + 6 <= w; x += 5) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(w - x - 5) - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * size_t(x)), _mm_shuffle_epi8(v, rev));
    }
    return x;
}
#endif

// The first pixels of row d := row s reversed by a vector kernel, for the pixel sizes that have
// one; the count done (0 without).
int reverseRowVector(BYTE* d, const BYTE* s, int w, size_t bc) {
#if PX_HAVE_AVX2_TURNS
    if (!px::UseAvx2()) return 0;
    if (bc == 1) return reverseBytesAvx2(d, s, w);
    if (bc == 3) return reverseTriplesAvx2(d, s, w);
    if (bc == 4) return reverseDwordsAvx2(d, s, w);
#else
    (void)d, (void)s, (void)w, (void)bc;
#endif
    return 0;
}

// dst (same size) := src turned by 180 degrees: row y is source row h - 1 - y reversed.
void halfTurn(CPxImage& dst, const CPxImage& src) {
    const int w = src.Width(), h = src.Height();
    WithPixelSize(size_t(src.GetByteCount()), [&](auto n) {
        const size_t bc = size_t(n);
        px::ParallelRows(0, h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                BYTE* d = dst.GetLineData(y);
                const BYTE* s = src.GetLineData(h - 1 - y);
                for (int x = reverseRowVector(d, s, w, bc); x < w; ++x)
                    std::memcpy(d + size_t(x) * bc, s + size_t(w - 1 - x) * bc, bc);
            }
        });
    });
}

// The bytes after the pixels of each row of dst (same size and model as src) as a copy of src
// would have them: src's own, as far as both rows reach.
void copyRowPadding(CPxImage& dst, const CPxImage& src) {
    if (!dst.CheckCreated() || !src.CheckCreated()) return;
    const size_t used = size_t(src.Width()) * size_t(src.GetByteCount());
    const size_t end = std::min<size_t>(dst.GetDataWidthBytes(), src.GetDataWidthBytes());
    if (end <= used) return;
    for (int y = 0; y < src.Height(); ++y)
        std::memcpy(dst.GetLineData(y) + used, src.GetLineData(y) + used, end - used);
}

// Area of interest := the union of the rows' runs [x0[y], x1[y]) x [y, y + 1) (what a mask
// that is 1 exactly on them gives); the whole image when every run is empty.
void setAOIFromRuns(CPxImageInfo& info, const std::vector<int>& x0, const std::vector<int>& x1) {
    std::vector<RECT> rects;
    for (size_t y = 0; y < x0.size(); ++y) {
        if (x0[y] < x1[y]) rects.push_back(RECT{x0[y], LONG(y), x1[y], LONG(y + 1)});
    }
    if (rects.empty()) {
        info.InitAOI();
        return;
    }
    std::vector<unsigned char> data(32 + 16 * rects.size());
    const RGNDATAHEADER header{32, RDH_RECTANGLES, DWORD(rects.size()), 0, RECT{0, 0, 0, 0}};
    std::memcpy(data.data(), &header, 32);
    std::memcpy(data.data() + 32, rects.data(), 16 * rects.size());
    CRgn rgn;
    rgn.CreateFromData(nullptr, int(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    info.SetAOIRgn(&rgn);
}

}  // namespace

int CPxImageUtil::Rotate(CPxImage& target, int degrees) {
    if (!m_pImage) return 0;
    if (&target == m_pImage) {
        return px::detail::OnOwnCopy(
            *this, *m_pImage, [&](CPxImageUtil& util) { return util.Rotate(target, degrees); });
    }
    const CPxImage& src = *m_pImage;
    const bool quarter = degrees == 90 || degrees == 270;
    if (quarter && src.Width() != src.Height()) {
        // Not square: the turned picture is H x W, its area the whole image.
        target.Create(src.GetColorModel(), src.Height(), src.Width(), 1);
    } else {
        // The layout, model and area of interest of a copy of the source, without its pixels:
        // the turns below overwrite every one of them (where degrees is no turn the target
        // is the copy).
        if (degrees == 90 || degrees == 180 || degrees == 270) {
            target.Create(src.GetColorModel(), src.Width(), src.Height(), src.GetImageInfo());
            copyRowPadding(target, src);
        } else {
            target.Create(src);
        }
    }
    if (!src.CheckCreated()) return degrees == 90 || degrees == 180 || degrees == 270 ? 1 : 0;
    switch (degrees) {
        case 90:
            quarterTurn(target, src, true);
            return 1;
        case 270:
            quarterTurn(target, src, false);
            return 1;
        case 180:
            halfTurn(target, src);
            return 1;
        default:
            return 0;
    }
}

int CPxImageUtil::Rotate(CPxImage& target, float degrees) {
    if (!m_pImage || !std::isfinite(degrees)) return 0;
    if (&target == m_pImage) {
        return px::detail::OnOwnCopy(
            *this, *m_pImage, [&](CPxImageUtil& util) { return util.Rotate(target, degrees); });
    }
    const CPxImage& src = *m_pImage;
    if (degrees == 0.0f) {
        target.Create(src);
        return 1;
    }
    // Into 0 <= a < 360 by whole turns, in single precision as the angle is given; huge angles
    // are first brought near the range exactly, so the loops are short.
    float a = degrees;
    if (std::fabs(a) > 36000.0f) a = static_cast<float>(std::fmod(double(a), 360.0));
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    // The angle in radians as PXF_Deg2Rad gives it: a single-precision value.
    const float theta = static_cast<float>(double(a) * 3.141592653589793 * 0.005555555555555556);
    const float c = static_cast<float>(std::cos(double(theta)));
    const float s = static_cast<float>(std::sin(double(theta)));
    const float s2 = static_cast<float>(std::cos(double(1.5707964f - theta)));

    const int W = src.Width(), H = src.Height();
    const int cx = roundHalfAway(W / 2.0), cy = roundHalfAway(H / 2.0);
    const double nw = W * std::fabs(double(c)) + H * std::fabs(double(s2));
    const double nh = W * std::fabs(double(s2)) + H * std::fabs(double(c));
    const int W2 = static_cast<int>(nw), H2 = static_cast<int>(nh);
    const int dx = roundHalfAway((W2 - W) / 2.0), dy = roundHalfAway((H2 - H) / 2.0);

    // Not cleared here: each chunk clears its own rows before writing
    // them, so the clearing, and the first touch of the new memory, run in parallel too.
    target.Create(src.GetColorModel(), W2, H2, 0);
    if (!target.CheckCreated()) return 1;
    // The run [runX0[Y], runX1[Y]) of target row Y that lands inside the source (empty when
    // equal): each row written by the chunk that turns it, then the area of interest built
    // from the runs, one rectangle per row.
    std::vector<int> runX0(size_t(H2), 0), runX1(size_t(H2), 0);
    const size_t targetStride = target.GetDataWidthBytes();

    // Source position of a target pixel, exactly as the interface defines it: the product
    // s x yr rounded to single precision once per row, the rest in double, truncated.
    const double dc = c, ds = s;
    auto inside = [&](int X, double rowX, double rowY) {
        const int xr = X - dx - cx;
        const int sx = static_cast<int>(dc * xr + cx + rowX);
        const int sy = static_cast<int>(rowY - ds * xr + cy);
        return sx >= 0 && sx < W && sy >= 0 && sy < H;
    };
    WithPixelSize(size_t(src.GetByteCount()), [&](auto n) {
        const size_t bc = size_t(n);
        px::ParallelRows(0, H2, W2, [&](int Y0, int Y1) {
            // A target row crosses the source along a slanted line, touching a source row every
            // pixel or so: rows are taken in bands, and each band in columns of kTileW pixels,
            // so that the source pixels read stay in the caches (and their pages in the TLB)
            // across neighbouring target rows. Every pixel is computed as it would be alone.
            constexpr int kBand = 32, kTileW = 64;
            double runRowX[kBand], runRowY[kBand];
            const double cxd = cx, cyd = cy;
            const int xOrigin = dx + cx;
            for (int B0 = Y0; B0 < Y1; B0 += kBand) {
                const int B1 = std::min(B0 + kBand, Y1);
                int minX = W2, maxX = 0;
                for (int Y = B0; Y < B1; ++Y) {
                    const int i = Y - B0;
                    const int yr = Y - dy - cy;
                    // s x yr, single precision
                    const double rowX = static_cast<float>(s * float(yr));
                    const double rowY = dc * yr;  // c x yr
                    runRowX[i] = rowX;
                    runRowY[i] = rowY;
                    // Both source coordinates are monotone in X, so the pixels that land inside
                    // the source form one run. Estimate it from the real-valued lines
                    // (widened), then trim each end with the exact test.
                    double lo = 0, hi = W2;
                    auto bound = [&](double slope, double offset, double limit) {
                        // offset + slope x xr must lie in (-1, limit) for the truncation to
                        // land inside.
                        if (slope == 0.0) {
                            if (!(offset > -1.0 && offset < limit)) hi = lo;
                            return;
                        }
                        double x0 = (-1.0 - offset) / slope, x1 = (limit - offset) / slope;
                        if (x0 > x1) std::swap(x0, x1);
                        lo = std::max(lo, x0 + dx + cx - 2.0);
                        hi = std::min(hi, x1 + dx + cx + 2.0);
                    };
                    bound(dc, cx + rowX, W);
                    bound(-ds, rowY + cy, H);
                    if (!(lo < hi)) continue;
                    int X0 = static_cast<int>(std::max(0.0, std::floor(lo)));
                    int X1 = static_cast<int>(std::min(double(W2), std::ceil(hi)));
                    while (X0 < X1 && !inside(X0, rowX, rowY)) ++X0;
                    while (X1 > X0 && !inside(X1 - 1, rowX, rowY)) --X1;
                    if (X0 >= X1) continue;
                    runX0[size_t(Y)] = X0;
                    runX1[size_t(Y)] = X1;
                    minX = std::min(minX, X0);
                    maxX = std::max(maxX, X1);
                }
                // Zero outside the runs (the bytes after the pixels included); the runs are
                // all written below.
                for (int Y = B0; Y < B1; ++Y) {
                    BYTE* d = target.GetLineData(Y);
                    const size_t from = size_t(runX0[size_t(Y)]) * bc;
                    const size_t to = size_t(runX1[size_t(Y)]) * bc;
                    std::memset(d, 0, from);
                    std::memset(d + to, 0, targetStride - to);
                }
                for (int tx = minX; tx < maxX; tx += kTileW) {
                    const int tx1 = std::min(tx + kTileW, maxX);
                    for (int Y = B0; Y < B1; ++Y) {
                        const int i = Y - B0;
                        const int xa = std::max(runX0[size_t(Y)], tx);
                        const int xb = std::min(runX1[size_t(Y)], tx1);
                        if (xa >= xb) continue;
                        const double rowX = runRowX[i], rowY = runRowY[i];
                        BYTE* d = target.GetLineData(Y);
                        for (int X = xa; X < xb; ++X) {
                            const int xr = X - xOrigin;
                            const int sx = static_cast<int>(dc * xr + cxd + rowX);
                            const int sy = static_cast<int>(rowY - ds * xr + cyd);
                            std::memcpy(d + size_t(X) * bc, src.GetLineData(sy) + size_t(sx) * bc,
                                        bc);
                        }
                    }
                }
            }
        });
    });
    setAOIFromRuns(target.GetImageInfo(), runX0, runX1);
    return 1;
}
