// Sums of absolute differences of one block against a rectangle of candidate positions: the
// inner loop of the block matcher (PxBMA.cpp). Internal to the detect subsystem.
#pragma once

#include <cstdint>

namespace px {
namespace detail {

// One block of the second image and the first image it is searched in.
struct BmaBlockRef {
    const uint8_t* const* first;   // row table of the first image
    const uint8_t* const* second;  // row table of the second image
    int firstWidth;                // columns of the first image (reads stay below it)
    int x0, y0;                    // the block's top-left corner in the second image
    int bw, bh;                    // block size; bw * bh * 255 fits 32 bits
};

// out[r * stride + c] := sum over i < bw, j < bh of
//   |first[py0 + r + j][px0 + c + i] - second[y0 + j][x0 + i]|
// for r < rows, c < cols. Every candidate's block must lie inside the first image.
void BmaSadTableBaseline(const BmaBlockRef& b, int px0, int py0, int cols, int rows,
                         uint32_t* out, int stride);
// The same sums; mpsadbw for 16 candidates at a time where the block width is a multiple of 4
// and the reads stay inside the row, the baseline elsewhere. Only when px::UseAvx2().
void BmaSadTableAvx2(const BmaBlockRef& b, int px0, int py0, int cols, int rows, uint32_t* out,
                     int stride);

}  // namespace detail
}  // namespace px
