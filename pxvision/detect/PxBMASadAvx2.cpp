// AVX2 sums of absolute differences of the block matcher (see PxBMASad.h).
//
// mpsadbw compares one 4-byte group of the block with the 8 four-byte windows starting at 8
// consecutive bytes of its 128-bit lane, so one instruction over two lanes loaded at p and
// p + 8 gives 4 columns of the block at the 16 candidates p .. p + 15. A block row is bw / 4
// such instructions; the 16-bit sums are widened to 32 bits before they could pass 65535
// (every bw * 255 per block row). Candidates whose reads would pass the end of the row (the
// last ~bw + 20 columns of the first image) go through the baseline loop.
#include <immintrin.h>

#include <cstring>
#include <vector>

#include "pxvision/detect/PxBMASad.h"

#if defined(__x86_64__) || defined(__i386__)

namespace px {
namespace detail {

namespace {

constexpr int kGroup = 16;  // candidates per step

// The 16 sums of the candidates p .. p + 15 of candidate row py into out[0 .. n).
__attribute__((target("avx2"))) void sadGroup(const BmaBlockRef& b, const int32_t* blockDwords,
                                              int groups, int rowsPerFlush, int p, int py,
                                              uint32_t* out, int n) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int j0 = 0; j0 < b.bh; j0 += rowsPerFlush) {
        const int j1 = j0 + rowsPerFlush < b.bh ? j0 + rowsPerFlush : b.bh;
        __m256i acc = _mm256_setzero_si256();
        for (int j = j0; j < j1; ++j) {
            const uint8_t* row = b.first[py + j] + p;
            const int32_t* bd = blockDwords + j * groups;
            for (int g = 0; g < groups; ++g) {
                const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * g));
                const __m128i a1 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * g + 8));
                const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(a0), a1, 1);
                acc = _mm256_add_epi16(acc, _mm256_mpsadbw_epu8(a, _mm256_set1_epi32(bd[g]), 0));
            }
        }
        lo = _mm256_add_epi32(lo, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(acc)));
        hi = _mm256_add_epi32(hi, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(acc, 1)));
    }
    if (n == kGroup) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), hi);
        return;
    }
    alignas(32) uint32_t tmp[kGroup];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(tmp + 8), hi);
    std::memcpy(out, tmp, sizeof(uint32_t) * size_t(n));
}

}  // namespace

void BmaSadTableAvx2(const BmaBlockRef& b, int px0, int py0, int cols, int rows, uint32_t* out,
                     int stride) {
    int fastCols = 0;
    if (b.bw % 4 == 0 && b.bw <= 256) {
        // Group starts p with p + 4 * (bw / 4 - 1) + 8 + 16 <= firstWidth.
        const int lastStart = b.firstWidth - b.bw - 20;
        if (lastStart >= px0) {
            const int groupsFit = (lastStart - px0) / kGroup + 1;
            const int64_t covered = int64_t(groupsFit) * kGroup;
            fastCols = covered < cols ? static_cast<int>(covered) : cols;
        }
    }
    if (fastCols > 0) {
        const int groups = b.bw / 4;
        std::vector<int32_t> blockDwords(size_t(groups) * size_t(b.bh));
        for (int j = 0; j < b.bh; ++j)
            std::memcpy(&blockDwords[size_t(j) * size_t(groups)], b.second[b.y0 + j] + b.x0,
                        size_t(b.bw));
        const int rowsPerFlush = 65535 / (b.bw * 255);
        for (int r = 0; r < rows; ++r) {
            uint32_t* o = out + int64_t(r) * stride;
            for (int c = 0; c < fastCols; c += kGroup) {
                const int n = fastCols - c < kGroup ? fastCols - c : kGroup;
                sadGroup(b, blockDwords.data(), groups, rowsPerFlush, px0 + c, py0 + r, o + c, n);
            }
        }
    }
    if (fastCols < cols)
        BmaSadTableBaseline(b, px0 + fastCols, py0, cols - fastCols, rows, out + fastCols,
                            stride);
}

}  // namespace detail
}  // namespace px

#else

namespace px {
namespace detail {
void BmaSadTableAvx2(const BmaBlockRef& b, int px0, int py0, int cols, int rows, uint32_t* out,
                     int stride) {
    BmaSadTableBaseline(b, px0, py0, cols, rows, out, stride);
}
}  // namespace detail
}  // namespace px

#endif
