// The plain sums of absolute differences of the block matcher (see PxBMASad.h), in 32 bits (the
// caller keeps bw * bh * 255 below 2^32).
#include "pxvision/detect/PxBMASad.h"

namespace px {
namespace detail {

namespace {

constexpr int kChunk = 64;        // candidates summed together in 16-bit lanes
constexpr int kMax16Pixels = 257;  // block pixels whose differences fit a 16-bit lane

// Adds block rows [j0, j1), columns [i0, i1) of candidates px0 .. px0 + n - 1 (n <= kChunk) of
// candidate row py into acc; the caller keeps (j1 - j0) * (i1 - i0) <= kMax16Pixels.
void addPart16(const BmaBlockRef& b, int px0, int py, int n, int j0, int j1, int i0, int i1,
               uint16_t* __restrict acc) {
    for (int j = j0; j < j1; ++j) {
        const uint8_t* blockRow = b.second[b.y0 + j] + b.x0;
        const uint8_t* firstRow = b.first[py + j] + px0;
        for (int i = i0; i < i1; ++i) {
            const uint8_t v = blockRow[i];
            const uint8_t* __restrict f = firstRow + i;
            for (int c = 0; c < n; ++c) {
                const uint8_t d = uint8_t(f[c] > v ? f[c] - v : v - f[c]);
                acc[c] = uint16_t(acc[c] + d);
            }
        }
    }
}

}  // namespace

// The candidates innermost: one block pixel against a run of consecutive first-image pixels,
// byte differences added in 16-bit lanes, which the compiler turns into vector code on any
// target. The block is cut into parts of at most 257 pixels (whole rows where they are that
// narrow), each part's 16-bit sums widened to 32 bits.
void BmaSadTableBaseline(const BmaBlockRef& b, int px0, int py0, int cols, int rows,
                         uint32_t* out, int stride) {
    const int partCols = b.bw < kMax16Pixels ? b.bw : kMax16Pixels;
    const int partRows = b.bw < kMax16Pixels ? kMax16Pixels / b.bw : 1;
    for (int r = 0; r < rows; ++r) {
        uint32_t* o = out + int64_t(r) * stride;
        for (int c0 = 0; c0 < cols; c0 += kChunk) {
            const int n = cols - c0 < kChunk ? cols - c0 : kChunk;
            uint32_t sum[kChunk] = {};
            for (int j0 = 0; j0 < b.bh; j0 += partRows) {
                const int j1 = j0 + partRows < b.bh ? j0 + partRows : b.bh;
                for (int i0 = 0; i0 < b.bw; i0 += partCols) {
                    const int i1 = i0 + partCols < b.bw ? i0 + partCols : b.bw;
                    uint16_t acc[kChunk] = {};
                    addPart16(b, px0 + c0, py0 + r, n, j0, j1, i0, i1, acc);
                    for (int c = 0; c < n; ++c) sum[c] += acc[c];
                }
            }
            for (int c = 0; c < n; ++c) o[c0 + c] = sum[c];
        }
    }
}

}  // namespace detail
}  // namespace px
