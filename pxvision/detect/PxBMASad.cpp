// The plain sums of absolute differences of the block matcher (see PxBMASad.h): one candidate
// at a time, a block row at a time, in 32 bits (the caller keeps bw * bh * 255 below 2^32).
#include "pxvision/detect/PxBMASad.h"

namespace px {
namespace detail {

namespace {

uint32_t rowSad(const uint8_t* a, const uint8_t* b, int n) {
    uint32_t s = 0;
    for (int i = 0; i < n; ++i) s += uint32_t(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    return s;
}

}  // namespace

void BmaSadTableBaseline(const BmaBlockRef& b, int px0, int py0, int cols, int rows,
                         uint32_t* out, int stride) {
    for (int r = 0; r < rows; ++r) {
        uint32_t* o = out + int64_t(r) * stride;
        for (int c = 0; c < cols; ++c) o[c] = 0;
        for (int j = 0; j < b.bh; ++j) {
            const uint8_t* blockRow = b.second[b.y0 + j] + b.x0;
            const uint8_t* firstRow = b.first[py0 + r + j] + px0;
            for (int c = 0; c < cols; ++c) o[c] += rowSad(firstRow + c, blockRow, b.bw);
        }
    }
}

}  // namespace detail
}  // namespace px
